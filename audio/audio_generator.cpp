#include "audio/audio_generator.h"

#include "audio/audio_system.h"
#include "cpu/guarded_access.h"
#include "cpu/i386.h"

#include <algorithm>
#include <cstring>

uint64_t audio_generator_t::stamp()
{
    const uint64_t now = mixer ? mixer->time_source->now() : 0;
    last_event_time.store(now, std::memory_order_relaxed);
    return now;
}

void audio_generator_t::enqueue(audio_event_t&& event)
{
    std::lock_guard guard(lock);
    if (!audio_event_t::is_control(event.word) && try_immediate(event))
        return;
    held_bytes += charge(event);
    events.push_back(std::move(event));
}

void audio_generator_t::queue_event(uint64_t word) { enqueue(audio_event_t(stamp(), word)); }

void audio_generator_t::queue_event_data(uint64_t word, const uint8_t* data, uint32_t length)
{
    std::vector<uint8_t> payload(data, data + length);
    enqueue(audio_event_t(stamp(), word, std::move(payload)));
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
    enqueue(audio_event_t(std::min(now, time_limit), word, std::move(payload)));
}

void audio_generator_t::queue_event_vector(uint64_t word, std::deque<uint8_t>& bytes)
{
    enqueue(audio_event_t(stamp(), word, bytes));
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
                audio_event_t event = std::move(events.front());
                events.pop_front();
                if (!audio_event_t::is_control(event.word))
                    process_event(event.word, event.payload);
                else if ((event.word & 0xF) == audio_event_t::control_volume) {
                    const uint32_t bits = static_cast<uint32_t>(event.word >> 8);
                    std::memcpy(&volume, &bits, sizeof volume);
                }
                // A payload the generator took is its own to account for.
                held_bytes -= charge(event);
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
