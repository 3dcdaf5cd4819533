#pragma once

// Unit conversions of the soundfont player. Generator values stay in SF2
// units (cents, timecents, centibels) and are turned into hertz, seconds and
// gain factors through small tables, so no exp or log runs per frame.

#include <cstdint>

namespace zul::soundfont::internal {

struct conversion_tables_t {
    float pitch[1200];  // 8.175799 * 2^(i/1200): one octave of cents above MIDI key 0
    float gain[200];    // 10^(i/200): one decade of centibels
    float convex[129];  // 1 + (5/24) * log10(i^2/16384), entry 0 = 0
    float octave[100];  // 2^(k - 50)
    float decade[20];   // 10^(k - 15)
};

// Built once per process, on first use, thread-safe.
const conversion_tables_t& conversion_tables();

// The tables cover -60000..59999 cents and -3000..999 centibels; arguments
// outside are clamped into range so that the lookup stays inside the tables
// (key-scaled envelope times and stacked pitch modulation reach past them).
inline constexpr int32_t min_cents = -60000;
inline constexpr int32_t max_cents = 59999;
inline constexpr int32_t min_centibels = -3000;
inline constexpr int32_t max_centibels = 999;

// Absolute cents to hertz: cent 6900 is 440 Hz.
inline float cents_to_hz(const conversion_tables_t& tables, int32_t cents)
{
    int32_t index = (cents < min_cents ? min_cents : (cents > max_cents ? max_cents : cents)) - min_cents;
    return tables.pitch[index % 1200] * tables.octave[index / 1200];
}
float cents_to_hz(int32_t cents);
// Timecents to seconds: 2^(t/1200).
float timecents_to_seconds(int32_t timecents);
// Centibels to an amplitude ratio, 10^(b/200); the value is truncated toward
// zero first. Positive centibels are gain, negative attenuation.
float centibels_to_ratio(float centibels);

// Parabolic approximation of sin(pi u / 2) for 0 <= u <= 1, exact at 0, 0.5
// and 1.
inline float approx_sin_quarter(float u)
{
    float d = u - 0.5f;
    return 0.70710677f - 0.8284271f * d * d + d;
}

// The convex curve at t (0..1), to the nearest 1/128.
float convex_curve(const conversion_tables_t& tables, float t);

// Float to int, truncating toward zero, with the value clamped first so that
// out-of-range inputs cannot reach an undefined conversion; NaN counts as 0.
inline int32_t clamp_to_int(float value, int32_t low, int32_t high)
{
    if (value != value)
        value = 0.0f;
    if (value <= static_cast<float>(low))
        return low;
    if (value >= static_cast<float>(high))
        return high;
    return static_cast<int32_t>(value);
}

inline float centibels_to_ratio(const conversion_tables_t& tables, float centibels)
{
    int32_t index = clamp_to_int(centibels, min_centibels, max_centibels) - min_centibels;
    return tables.gain[index % 200] * tables.decade[index / 200];
}

// Saturating store into the player's 16-bit generator arrays.
inline int16_t saturate_i16(int32_t value)
{
    return static_cast<int16_t>(value < -32768 ? -32768 : (value > 32767 ? 32767 : value));
}

} // namespace zul::soundfont::internal
