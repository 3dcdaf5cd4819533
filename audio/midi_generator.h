#pragma once

// The audio generator through which all MIDI of a machine travels: the
// parser cuts messages off the guest's byte streams, the MT-32 model applies
// when the back end needs it, and the chosen back end plays them, at once on
// the emulation thread (host back ends) or at their frame on the audio
// thread.

#include <memory>
#include <string>

#include "audio/audio_generator.h"
#include "audio/midi_backend_choice.h"
#include "audio/midi_parser.h"

class midi_generator_t : public audio_generator_t {
public:
    // Chooses the back end from `configured` (the game's stored MIDI
    // configuration) and the candidates, then registers with `owner` when
    // there is one. Throws `zul::string_exception_t` with the text naming
    // every candidate's error when none can be built. The caller shows
    // `warning` when it is set and stores the back end's name.
    midi_generator_t(audio_system_t* owner, bool mt32, const std::string& configured,
                     const midi_backend_candidates_t& candidates);
    ~midi_generator_t() override;

    // Queues at most one message from the front of `stream`, under the
    // generator's lock (emulation thread); true when one was queued, so a
    // caller holding several messages loops.
    bool parse_stream(midi_stream_t& stream);
    // All Notes Off and All Sound Off on every channel.
    void all_notes_off();

    void generate_frames(float* out, uint32_t frames, float gain) override;
    void process_event(uint64_t word, std::vector<uint8_t>& payload) override;
    bool try_immediate(audio_event_t& event) override;
    // A synthesiser frees the notes it releases only as it renders them.
    unheard_t unheard() const override { return unheard_t::render; }

    std::unique_ptr<midi_backend_t> backend;
    midi_parser_t parser;
    bool mt32;
    std::string warning;
};
