#pragma once

// The pitch of a mixed channel: the lag, within a range, at which a window
// of samples best matches itself, as a frequency.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace windows_test {

// 0 when the samples end before the window and its longest lag, or are
// silent there.
inline double strongest_frequency(const std::vector<float>& samples, size_t start, size_t window, size_t min_lag,
                                  size_t max_lag, uint32_t rate)
{
    if (samples.size() < start + window + max_lag)
        return 0.0;
    size_t best_lag = 0;
    double best = 0.0;
    for (size_t lag = min_lag; lag <= max_lag; ++lag) {
        double sum = 0.0;
        for (size_t k = 0; k < window; ++k)
            sum += double(samples[start + k]) * samples[start + k + lag];
        if (sum > best) {
            best = sum;
            best_lag = lag;
        }
    }
    return best_lag ? double(rate) / double(best_lag) : 0.0;
}

} // namespace windows_test
