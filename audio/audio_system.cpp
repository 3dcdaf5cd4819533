/*
 * Mixes the registered generators into the buffer the host asks for and keeps the audio clock
 * close behind the time source. Registration and rendering take the same lock, so no other thread
 * adds or removes a generator during a mix. Each pull settles the clock for the next buffer,
 * renders this one from the old value, then publishes the new one.
 */
#include "audio/audio_system.h"

#include "audio/audio_generator.h"

#include <algorithm>

void audio_system_t::add_generator(audio_generator_t* generator)
{
    std::lock_guard guard(lock);
    generators.push_back(generator);
}

void audio_system_t::remove_generator(audio_generator_t* generator)
{
    // Waits for a mix on another thread, so afterwards pull no longer calls a generator that was
    // registered once.
    std::lock_guard guard(lock);
    auto found = std::find(generators.begin(), generators.end(), generator);
    if (found != generators.end())
        generators.erase(found);
}

audio_generator_t* audio_system_t::generator_at(uint32_t n)
{
    std::lock_guard guard(lock);
    return n < generators.size() ? generators[n] : nullptr;
}

void audio_system_t::pull(float* output, uint32_t frames)
{
    // On the exact product, so that buffer starts never drift by the
    // truncation of ticks_per_frame.
    const uint64_t advance = static_cast<uint64_t>(frames) * ticks_per_second / output_rate;
    const uint64_t now = time_source->now();
    // Early on a clock that starts at 0 these would wrap: saturate.
    const uint64_t one_frame_back = now > ticks_per_frame ? now - ticks_per_frame : 0;
    const uint64_t window_start = now > resync_window ? now - resync_window : 0;

    const uint64_t start = clock;
    // At 1,000,000 ticks per second, 441 frames advance 10,000 ticks; 441 times the truncated 22
    // would give 9,702.
    clock = start + advance;
    if (clock > now) {
        ++ahead_count;
        ahead_ticks += clock - now;
        clock = one_frame_back;
    }
    if (clock < window_start) {
        // The first pull after construction starts from 0 and is no stall.
        if (clock != advance) {
            ++behind_count;
            // Counts only the lag beyond the window: with a window of 97,020, a clock of 900,000
            // at time 1,000,000 adds 2,980.
            behind_ticks += now - (clock + resync_window);
        }
        clock = one_frame_back;
    }

    const size_t samples = 2 * static_cast<size_t>(frames);
    mix.assign(samples, 0.0f);
    {
        std::lock_guard guard(lock);
        for (audio_generator_t* generator : generators)
            generator->render(mix.data(), frames, start, ticks_per_frame,
                              master_volume.load(std::memory_order_relaxed));
    }
    next_start.store(clock, std::memory_order_release);
    for (size_t k = 0; k < samples; ++k)
        output[k] = std::clamp(mix[k], -1.0f, 1.0f);
}
