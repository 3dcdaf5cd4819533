#pragma once

// General MIDI on the built-in soundfont synthesiser, with an SF2 file the
// user placed among the sound data. The player runs at half the output rate
// and each of its pairs is output twice.

#include <memory>
#include <vector>

#include "audio/midi_backend.h"
#include "audio/soundfont/player.h"
#include "audio/soundfont/reader.h"

class filesystem_base_t;

class midi_sfont_backend_t : public midi_backend_t {
public:
    // `sound_data` holds the sound-data places on C:\; `configured` is the
    // game's stored MIDI configuration, taken when that file exists, else
    // the first "*.sf2" listed. Throws `zul::string_exception_t` when no
    // usable font exists or, outside MT-32 mode, the font is numbered like
    // MT-32 timbres.
    midi_sfont_backend_t(system_t* machine, bool mt32, filesystem_base_t& sound_data, const char* configured);

    void generate(float* out, uint32_t frames, float gain) override;
    void message(uint32_t word, std::vector<uint8_t>& payload) override;

    // True when names of reference instruments sit at their MT-32 program
    // numbers more often than at their General MIDI ones.
    static bool has_mt32_layout(const zul::soundfont::reader_t& font);

    static constexpr float player_rate = 22050.0f;

    // The reader views these bytes, so they live as long as it.
    std::vector<uint8_t> font_data;
    std::unique_ptr<zul::soundfont::reader_t> reader;
    std::unique_ptr<zul::soundfont::player_t> player;
    std::vector<float> scratch;
    // Output frames the last pair still covers (0 or 1), and that pair,
    // already scaled by the gain of the call that rendered it.
    uint32_t held_frames = 0;
    float held_left = 0.0f;
    float held_right = 0.0f;
};
