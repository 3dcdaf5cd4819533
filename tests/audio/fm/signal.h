#pragma once

// Measurements on rendered chip output.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <numeric>
#include <vector>

namespace vorn_test {

// Frequency from the rising zero crossings around the signal's mean, each
// placed between its two samples by linear interpolation.
inline double measure_frequency(const std::vector<int32_t>& samples, double sample_rate) {
    double mean = std::accumulate(samples.begin(), samples.end(), 0.0) / double(samples.size());
    double first = -1, last = -1;
    int crossings = 0;
    for (size_t i = 1; i < samples.size(); i++) {
        double a = samples[i - 1] - mean, b = samples[i] - mean;
        if (a < 0 && b >= 0) {
            double at = double(i - 1) + a / (a - b);
            if (first < 0)
                first = at;
            last = at;
            crossings++;
        }
    }
    if (crossings < 2)
        return 0;
    return (crossings - 1) * sample_rate / (last - first);
}

// Enough samples for about forty cycles, between 5,000 and one second.
inline uint32_t samples_for(double frequency, uint32_t sample_rate) {
    double samples = 40 * sample_rate / frequency;
    return samples < 5000 ? 5000 : samples > sample_rate ? sample_rate : uint32_t(samples);
}

inline int32_t peak(const std::vector<int32_t>& samples) {
    int32_t result = 0;
    for (int32_t value : samples)
        result = std::max(result, value < 0 ? -value : value);
    return result;
}

} // namespace vorn_test
