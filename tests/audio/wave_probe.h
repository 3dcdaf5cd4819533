#pragma once

// Measuring what a generator plays: a mixer whose clock stands at 0, so each
// pull applies everything queued before it from its first frame, and the
// pitch of a pulse wave from its rising edges.

#include "lib/audio_clock.h"
#include "audio/audio_system.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace wave_probe {

// 1,000 ticks per output frame.
struct still_clock_t final : audio_clock_t {
    uint64_t now() override { return 0; }
    uint64_t ticks_per_second() override { return 44100000; }
};

// Interleaved stereo frames, pulled in buffers of the host's usual size.
inline std::vector<float> pull(audio_system_t& mixer, uint32_t frames)
{
    std::vector<float> out(2 * static_cast<size_t>(frames));
    for (uint32_t done = 0; done < frames;) {
        const uint32_t n = std::min(1024u, frames - done);
        mixer.pull(out.data() + 2 * static_cast<size_t>(done), n);
        done += n;
    }
    return out;
}

// Frequency in Hz at 44,100 frames a second from the rising edges of one
// side (0 left, 1 right) through `threshold`; one-sided waves of either
// sign are measured by their magnitude. 0 without two edges.
inline double frequency(const std::vector<float>& frames, int side, float threshold)
{
    int64_t first = -1, last = -1, edges = 0;
    bool high = std::fabs(frames[side]) > threshold;
    for (size_t k = 1; 2 * k < frames.size(); ++k) {
        const bool now = std::fabs(frames[2 * k + side]) > threshold;
        if (now && !high) {
            if (first < 0)
                first = static_cast<int64_t>(k);
            last = static_cast<int64_t>(k);
            ++edges;
        }
        high = now;
    }
    if (edges < 2)
        return 0.0;
    return static_cast<double>(edges - 1) * audio_system_t::output_rate / static_cast<double>(last - first);
}

inline float peak(const std::vector<float>& frames, int side)
{
    float top = 0.0f;
    for (size_t k = side; k < frames.size(); k += 2)
        top = std::max(top, std::fabs(frames[k]));
    return top;
}

} // namespace wave_probe
