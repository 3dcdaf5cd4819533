#pragma once

// The synthesiser behind the MIDI generator. The generator hands it one MIDI
// message at a time (a short message packed in a word, or a system-exclusive
// message in the payload) and asks it for frames on the audio thread.

#include <cstdint>
#include <vector>

#include "lib/string.h"

class system_t;
struct audio_event_t;

class midi_backend_t {
public:
    // How the synthesiser's instruments relate to the music.
    enum : uint8_t {
        mode_gm = 0,          // General MIDI music on a General MIDI synthesiser
        mode_mt32 = 1,        // an MT-32: MT-32 messages pass unchanged
        mode_mt32_on_gm = 2,  // MT-32 music, programs renumbered to General MIDI
        mode_mt32_font = 3,   // MT-32 music on presets numbered like MT-32 timbres
    };

    midi_backend_t(system_t* machine, uint8_t mode) : system(machine), mode(mode) {}
    midi_backend_t(const midi_backend_t&) = delete;
    midi_backend_t& operator=(const midi_backend_t&) = delete;
    virtual ~midi_backend_t() = default;

    // Adds `frames` interleaved stereo frames at 44,100 Hz, scaled by `gain`.
    virtual void generate(float* out, uint32_t frames, float gain) = 0;
    // `word` holds status | data1 << 8 | data2 << 16, data bytes 7-bit; a
    // system-exclusive message comes whole in `payload`.
    virtual void message(uint32_t word, std::vector<uint8_t>& payload) = 0;
    // Offered every event on the emulation thread as it is queued; true when
    // the back end played it at once.
    virtual bool immediate(audio_event_t&) { return false; }

    system_t* system;
    uint8_t mode;
    // What names this back end in a game's MIDI configuration.
    zul::string_t<char> name;
};
