/*
 * Joins the parser, which runs on incoming byte streams, to the chosen back end. Parsed messages
 * go through the event queue and return in process_event, or the back end takes them early through
 * try_immediate.
 */
#include "audio/midi_generator.h"

#include "audio/audio_event.h"
#include "audio/audio_system.h"
#include "lib/exception.h"

midi_generator_t::midi_generator_t(audio_system_t* owner, bool mt32, const std::string& configured,
                                   const midi_backend_candidates_t& candidates)
    : audio_generator_t(owner, mt32 ? "MT-32" : "GMIDI"),
      parser([this](uint64_t word, std::vector<uint8_t>&& payload) {
          if (payload.empty())
              queue_event(word);
          else
              queue_event_data(word, payload.data(), uint32_t(payload.size()));
      }),
      mt32(mt32)
{
    midi_backend_choice_t choice = choose_midi_backend(mt32, configured, candidates);
    // Nothing is registered yet, so a failed choice can throw without having to undo anything.
    if (!choice.backend)
        throw zul::string_exception_t(choice.fatal);
    backend = std::move(choice.backend);
    warning = std::move(choice.warning);
    name += "/";
    name += backend->name.c_str();
    // Comes last, so that the mixer learns of the generator once its back end is in place.
    if (mixer)
        mixer->add_generator(this);
}

midi_generator_t::~midi_generator_t()
{
    // Must happen here, as the back end is destroyed right after this body.
    if (mixer)
        mixer->remove_generator(this);
}

bool midi_generator_t::parse_stream(midi_stream_t& stream)
{
    const std::lock_guard<std::recursive_mutex> held(lock);
    return parser.parse_stream(stream, backend->mode);
}

void midi_generator_t::all_notes_off()
{
    parser.all_notes_off(backend->mode);
}

void midi_generator_t::generate_frames(float* out, uint32_t frames, float gain)
{
    backend->generate(out, frames, gain);
}

void midi_generator_t::process_event(uint64_t word, std::vector<uint8_t>& payload)
{
    // Clears bit 7 of the data bytes and keeps the status whole, so back ends can index 128-entry
    // tables with them.
    backend->message(uint32_t(word) & 0x7F7F7FFF, payload);
}

bool midi_generator_t::try_immediate(audio_event_t& event)
{
    return backend->immediate(event);
}
