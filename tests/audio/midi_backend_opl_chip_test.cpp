#include "audio/midi_backend_opl_chip.h"

#include <gtest/gtest.h>

#include <cmath>

#include "audio/audio_system.h"

namespace {

// Power of one frequency in the left channel (Goertzel).
double power_at(const std::vector<float>& stereo, double frequency)
{
    const double k = 2.0 * std::cos(2.0 * M_PI * frequency / audio_system_t::output_rate);
    double s1 = 0.0, s2 = 0.0;
    for (size_t i = 0; i < stereo.size(); i += 2) {
        const double s = stereo[i] + k * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    return s1 * s1 + s2 * s2 - k * s1 * s2;
}

TEST(midi_opl_chip, key_69_sounds_at_440_hz)
{
    audio_system_t mixer;
    midi_opl_backend_t backend(nullptr, false, midi_opl_chip_factory(mixer));
    std::vector<uint8_t> none;
    std::vector<float> out(2 * 8820, 0.0f);
    backend.generate(out.data(), 8820, 1.0f);
    for (float sample : out)
        ASSERT_EQ(sample, 0.0f);

    backend.message(0x7F4590, none);
    backend.generate(out.data(), 8820, 1.0f);  // a fifth of a second
    // The strongest frequency near 440 Hz lies within half a percent of it.
    double best = 0.0, best_power = 0.0;
    for (double f = 400.0; f <= 480.0; f += 0.5) {
        const double p = power_at(out, f);
        if (p > best_power) {
            best_power = p;
            best = f;
        }
    }
    EXPECT_NEAR(best, 440.0, 2.2);
    EXPECT_GT(power_at(out, 440.0), 100.0 * power_at(out, 466.16));
}

} // namespace
