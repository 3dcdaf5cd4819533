/*
 * Fills the shared lookup tables once and converts through them. A value is split into a remainder
 * within one octave or decade and a whole power, so two lookups and a multiplication replace exp2
 * or pow.
 */
#include "audio/soundfont/conversions.h"

#include <cmath>

namespace zul::soundfont::internal {

namespace {

conversion_tables_t build_tables()
{
    conversion_tables_t tables{};
    for (int i = 0; i < 1200; ++i)
        tables.pitch[i] = static_cast<float>(8.175799 * std::exp2(i / 1200.0));
    for (int i = 0; i < 200; ++i)
        tables.gain[i] = static_cast<float>(std::pow(10.0, i / 200.0));
    // Entry 0 is set apart because log10(0) is minus infinity; entry 1 is already about 0.122 and
    // entry 128 exactly 1.
    tables.convex[0] = 0.0f;
    for (int i = 1; i <= 128; ++i)
        tables.convex[i] = static_cast<float>(1.0 + (5.0 / 24.0) * std::log10(i * i / 16384.0));
    // The offset 50 matches min_cents: 6900 cents become index 66900, and pitch[900] = 13.75 times
    // octave[55] = 32 gives 440 Hz.
    for (int k = 0; k < 100; ++k)
        tables.octave[k] = static_cast<float>(std::exp2(k - 50));
    for (int k = 0; k < 20; ++k)
        tables.decade[k] = static_cast<float>(std::pow(10.0, k - 15));
    return tables;
}

} // namespace

const conversion_tables_t& conversion_tables()
{
    static const conversion_tables_t tables = build_tables();
    return tables;
}

float cents_to_hz(int32_t cents)
{
    return cents_to_hz(conversion_tables(), cents);
}

float timecents_to_seconds(int32_t timecents)
{
    // 1/8.175799 as a 32-bit float: the pitch table's base taken out again.
    return cents_to_hz(timecents) * 0.12231220f;
}

float centibels_to_ratio(float centibels)
{
    return centibels_to_ratio(conversion_tables(), centibels);
}

float convex_curve(const conversion_tables_t& tables, float t)
{
    return tables.convex[clamp_to_int(t * 128.0f + 0.5f, 0, 128)];
}

} // namespace zul::soundfont::internal
