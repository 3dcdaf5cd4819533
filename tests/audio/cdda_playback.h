#pragma once

// Plays a range of a CD-audio source through its worker and renderer, and
// measures what came out.

#include "audio/cdda_backend.h"

#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace cdda_test {

// Renders one sector at a time while the worker keeps ahead, never draining
// the queue before the range is complete (which would end the play).
// Stereo frames, left first; waits at most about thirty seconds, far beyond
// what even a loaded machine needs.
inline std::vector<float> play(cdda_backend_t& source, uint32_t first, uint32_t end)
{
    constexpr uint32_t frames = cdda_backend_t::sector_frames;
    source.process_event(cdda_backend_t::play_word(first, end));
    const uint32_t count = end - first;
    std::vector<float> out(2 * frames * count, 0.0f);
    uint32_t done = 0;
    for (int waits = 0; done < count && waits < 3000;) {
        bool ready;
        {
            std::lock_guard guard(source.lock);
            ready = source.sectors.size() >= 2 || (!source.sectors.empty() && source.next_sector == end);
        }
        if (!ready) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            ++waits;
            continue;
        }
        source.render(out.data() + 2 * frames * done++, frames, 1.0f);
    }
    return out;
}

// One channel of sectors [first, first + count) of rendered stereo frames.
inline std::vector<float> channel_of(const std::vector<float>& out, int which, uint32_t first, uint32_t count)
{
    std::vector<float> values;
    for (uint32_t f = first * cdda_backend_t::sector_frames; f < (first + count) * cdda_backend_t::sector_frames; ++f)
        values.push_back(out[2 * f + which]);
    return values;
}

// Upward zero crossings per second at 44,100 samples per second.
template <typename T>
double frequency(const std::vector<T>& samples)
{
    int crossings = 0;
    for (size_t k = 1; k < samples.size(); ++k)
        crossings += samples[k - 1] < 0 && samples[k] >= 0;
    return crossings * 44100.0 / static_cast<double>(samples.size());
}

} // namespace cdda_test
