#include "audio/cdda_generator.h"

#include "audio/audio_system.h"

#include <cstdio>

cdda_generator_t::cdda_generator_t(audio_system_t& owner, std::unique_ptr<cdda_backend_t> source,
                                   const char* source_name)
    : audio_generator_t(&owner, "CDDA"), backend(std::move(source))
{
    name += "/";
    name += source_name;
    owner.add_generator(this);
}

cdda_generator_t::cdda_generator_t(audio_system_t& owner, cdda_source_t source)
    : cdda_generator_t(owner, std::move(source.backend), source.name.c_str())
{
}

cdda_generator_t::~cdda_generator_t() { mixer->remove_generator(this); }

void cdda_generator_t::process_event(uint64_t word, std::vector<uint8_t>&) { backend->process_event(word); }

// The levels are read only while playing. A play sets the whole of the
// playing, a stop or a resume only whether it goes on, which is also all
// that `is_playing` and `play_position` read of the queue.
audio_generator_t::setting_t cdda_generator_t::setting(uint64_t word) const
{
    enum : uint8_t { levels = 1, play = 2, state = 4 };
    switch (word & 0xF) {
    case cdda_backend_t::ev_play: return {play, play | state};
    case cdda_backend_t::ev_stop:
    case cdda_backend_t::ev_resume: return {state, state};
    case cdda_backend_t::ev_volume: return {levels, levels};
    default: return {};
    }
}

void cdda_generator_t::generate_frames(float* out, uint32_t frames, float gain)
{
    backend->render(out, frames, gain);
    update_status();
}

bool cdda_generator_t::is_playing()
{
    bool playing = backend->playing;
    std::lock_guard guard(lock);
    for (const audio_event_t& event : events) {
        if (audio_event_t::is_control(event.word))
            continue;
        const uint8_t type = event.word & 0xF;
        if (type == cdda_backend_t::ev_stop)
            playing = false;
        else if (type == cdda_backend_t::ev_play || type == cdda_backend_t::ev_resume)
            playing = true;
    }
    return playing;
}

uint32_t cdda_generator_t::play_position()
{
    uint32_t position = backend->position;
    std::lock_guard guard(lock);
    for (const audio_event_t& event : events)
        if (!audio_event_t::is_control(event.word) && (event.word & 0xF) == cdda_backend_t::ev_play)
            position = static_cast<uint32_t>(event.word >> 8) & 0xFFFFFF;
    return position;
}

void cdda_generator_t::update_status()
{
    // Drop the status of the previous call.
    const size_t dash = name.rfind('-');
    if (dash != std::string::npos) {
        name.resize(dash);
        const char* blanks = " \r\n\t";
        name.erase(name.find_last_not_of(blanks) + 1);
        name.erase(0, name.find_first_not_of(blanks));
    }
    if (!is_playing())
        return;
    const int32_t p = static_cast<int32_t>(play_position());
    // A disc change replaces the list on the emulation thread.
    std::lock_guard guard(backend->lock);
    const std::vector<cdda_backend_t::track_t>& tracks = backend->tracks;
    // A list left empty by a failed reload has no track to show.
    if (tracks.empty())
        return;
    size_t n = 1;
    if (tracks.size() >= 2) {
        n = tracks.size();
        for (size_t k = 1; k < tracks.size(); ++k)
            if (static_cast<int32_t>(tracks[k].start) > p) {
                n = k;
                break;
            }
    }
    const int32_t r = p - static_cast<int32_t>(tracks[n - 1].start);
    const int32_t abs = p + 150;
    char text[64];
    std::snprintf(text, sizeof text, " - %02d %d:%02d, abs %d:%02d", static_cast<int>(n), r / 4500, (r / 75) % 60,
                  abs / 4500, (abs / 75) % 60);
    name += text;
    last_event_time.store(mixer->time_source->now(), std::memory_order_relaxed);
}
