#include "audio/audio_generator.h"

#include "audio/audio_system.h"
#include "cpu/guarded_access.h"
#include "cpu/i386.h"

#include <algorithm>
#include <bit>
#include <cstring>

uint64_t audio_generator_t::stamp()
{
    const uint64_t now = mixer ? mixer->time_source->now() : 0;
    last_event_time.store(now, std::memory_order_relaxed);
    return now;
}

void audio_generator_t::enqueue(audio_event_t&& event, uint64_t now)
{
    std::lock_guard guard(lock);
    if (!audio_event_t::is_control(event.word) && try_immediate(event))
        return;
    held_bytes += charge(event);
    events.push_back(std::move(event));
    settle(now);
}

audio_generator_t::setting_t audio_generator_t::setting_of(uint64_t word) const
{
    if (!audio_event_t::is_control(word))
        return setting(word);
    if ((word & 0xF) == audio_event_t::control_volume)
        return {volume_kind, volume_kind};
    return {};
}

uint64_t audio_generator_t::settle_age() const { return 2 * mixer->resync_window; }

void audio_generator_t::settle(uint64_t now)
{
    if (!mixer || now < settle_age())
        return;
    if (unheard() != unheard_t::fold)
        return apply_unheard(now);
    // `events` is open to all: a caller that emptied it took the run along.
    if (settled_end > events.size()) {
        settled_begin = settled_end = settled_voided = 0;
        settled_kinds = {};
    }
    const uint64_t start = mixer->next_start.load(std::memory_order_acquire);
    if (start != settled_under) {
        // The run was folded for a jump the mixer has made since.
        settled_begin = settled_end;
        settled_voided = 0;
        settled_kinds = {};
        settled_under = start;
    }
    const uint64_t aged = now - settle_age();
    while (settled_end < events.size()) {
        const uint64_t reach = std::max(settled_reach, events[settled_end].time);
        if (reach > aged)
            return;
        settled_reach = reach;
        if (reach > start + mixer->resync_window) {
            fold();
            continue;
        }
        // The next render may still apply it at a frame of its own.
        settled_begin = ++settled_end;
        settled_voided = 0;
        settled_kinds = {};
    }
}

void audio_generator_t::fold()
{
    const setting_t added = setting_of(events[settled_end].word);
    uint32_t wanted = 0;
    for (int bit = 0; bit < 8; ++bit)
        if (added.replaces >> bit & 1)
            wanted += settled_kinds[bit];
    // The run's events void one another as they come, so the few wanted
    // lie near its end.
    for (size_t k = settled_end; wanted && k-- > settled_begin;) {
        audio_event_t& earlier = events[k];
        const uint8_t kind = setting_of(earlier.word).kind;
        if (kind & added.kept_by)
            break;
        if (!(kind & added.replaces))
            continue;
        // Void now, taken out with the others: the run lies between the
        // events due before it and the recent ones, so an erase there
        // moves one of them.
        held_bytes -= earlier.payload.size();
        std::vector<uint8_t>().swap(earlier.payload);
        earlier.word = voided_word;
        --settled_kinds[std::countr_zero(kind)];
        --wanted;
        ++settled_voided;
    }
    if (added.kind)
        ++settled_kinds[std::countr_zero(added.kind)];
    ++settled_end;
    // Once they outnumber what an erase moves besides them.
    const size_t live = settled_end - settled_begin - settled_voided;
    if (settled_voided == 0 || 2 * settled_voided < std::min(settled_begin + live, events.size() - settled_end))
        return;
    const auto end = events.begin() + static_cast<std::ptrdiff_t>(settled_end);
    const auto kept = std::remove_if(events.begin() + static_cast<std::ptrdiff_t>(settled_begin), end,
                                     [](const audio_event_t& event) { return event.word == voided_word; });
    const size_t removed = static_cast<size_t>(end - kept);
    held_bytes -= removed * record_charge;
    events.erase(kept, end);
    settled_end -= removed;
    settled_voided = 0;
}

void audio_generator_t::apply_unheard(uint64_t now)
{
    const uint64_t aged = now - settle_age();
    if (events.empty() || events.front().time > aged)
        return;
    const uint64_t start = mixer->next_start.load(std::memory_order_acquire);
    if (start + mixer->resync_window >= aged)
        return;
    // The render runs outside this generator's lock, so only the mixer's
    // keeps it off the state; it is taken the other way round there.
    std::unique_lock rendering(mixer->lock, std::try_to_lock);
    if (!rendering.owns_lock())
        return;
    while (!events.empty() && events.front().time <= aged) {
        audio_event_t event = std::move(events.front());
        events.pop_front();
        if (unheard() == unheard_t::render)
            pass_unheard(event.time, start);
        apply(event);
    }
}

void audio_generator_t::pass_unheard(uint64_t time, uint64_t start)
{
    const uint64_t ticks = mixer->ticks_per_frame;
    unheard_time = std::max(unheard_time, start);
    if (!ticks || time <= unheard_time)
        return;
    // A mixer would apply the event before its first frame at or after it.
    const uint64_t frames = (time - unheard_time + ticks - 1) / ticks;
    unheard_time += frames * ticks;
    const float gain = volume * mixer->master_volume.load(std::memory_order_relaxed);
    for (uint64_t left = std::min(frames, settle_age() / ticks); left;) {
        const uint32_t piece = static_cast<uint32_t>(std::min<uint64_t>(left, unheard_piece));
        unheard_frames.assign(2 * size_t{piece}, 0.0f);
        generate_frames(unheard_frames.data(), piece, gain);
        left -= piece;
    }
}

void audio_generator_t::apply(audio_event_t& event)
{
    if (!audio_event_t::is_control(event.word))
        process_event(event.word, event.payload);
    else if ((event.word & 0xF) == audio_event_t::control_volume) {
        const uint32_t bits = static_cast<uint32_t>(event.word >> 8);
        std::memcpy(&volume, &bits, sizeof volume);
    }
    // A payload the generator took is its own to account for.
    held_bytes -= charge(event);
}

void audio_generator_t::forget_front()
{
    if (settled_end == 0)
        return;
    if (settled_begin != 0)
        --settled_begin;
    else if (events.front().word == voided_word)
        --settled_voided;
    else if (const uint8_t kind = setting_of(events.front().word).kind)
        --settled_kinds[std::countr_zero(kind)];
    --settled_end;
}

void audio_generator_t::queue_event(uint64_t word)
{
    const uint64_t now = stamp();
    enqueue(audio_event_t(now, word), now);
}

void audio_generator_t::queue_event_data(uint64_t word, const uint8_t* data, uint32_t length)
{
    std::vector<uint8_t> payload(data, data + length);
    const uint64_t now = stamp();
    enqueue(audio_event_t(now, word, std::move(payload)), now);
}

void audio_generator_t::queue_event_guest(uint64_t word, i386::i386_t* cpu, uint32_t linear, uint32_t length,
                                          uint64_t time_limit)
{
    if (length && cpu->flat)
        i386::check_guarded(*cpu, linear, length, false);
    std::vector<uint8_t> payload(length);
    if (length)
        cpu->memory_read_block(payload.data(), linear, length, false);
    const uint64_t now = stamp();
    enqueue(audio_event_t(std::min(now, time_limit), word, std::move(payload)), now);
}

void audio_generator_t::queue_event_vector(uint64_t word, std::deque<uint8_t>& bytes)
{
    const uint64_t now = stamp();
    enqueue(audio_event_t(now, word, bytes), now);
}

void audio_generator_t::render(float* out, uint32_t frames, uint64_t start, uint64_t ticks_per_frame,
                               float master_gain)
{
    uint64_t t = start;
    const uint64_t end = start + frames * ticks_per_frame;
    uint32_t remaining = frames;
    while (remaining) {
        uint32_t run = remaining;
        {
            std::lock_guard guard(lock);
            while (!events.empty() && events.front().time <= t) {
                forget_front();
                audio_event_t event = std::move(events.front());
                events.pop_front();
                apply(event);
            }
            // The front is later than t, so the run is at least one frame.
            if (!events.empty() && events.front().time < end && ticks_per_frame) {
                const uint64_t wait = (events.front().time - t + ticks_per_frame - 1) / ticks_per_frame;
                run = static_cast<uint32_t>(std::min<uint64_t>(run, wait));
            }
        }
        generate_frames(out, run, volume * master_gain);
        out += 2 * static_cast<size_t>(run);
        t += run * ticks_per_frame;
        remaining -= run;
    }
}
