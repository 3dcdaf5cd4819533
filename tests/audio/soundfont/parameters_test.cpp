#include <gtest/gtest.h>

#include <cmath>

#include "audio/soundfont/conversions.h"
#include "audio/soundfont/modulator_pool.h"
#include "tests/audio/soundfont/player_fixture.h"

namespace {

using namespace sf2_test;
using namespace zul::soundfont::internal;

TEST(parameters, unit_conversions)
{
    EXPECT_NEAR(cents_to_hz(6900), 440.0f, 0.001f);
    EXPECT_NEAR(cents_to_hz(0), 8.175799f, 1e-5f);
    EXPECT_NEAR(cents_to_hz(-1), 8.175799f * std::exp2(-1 / 1200.0f), 1e-5f);
    EXPECT_NEAR(timecents_to_seconds(0), 1.0f, 1e-6f);
    EXPECT_NEAR(timecents_to_seconds(-12000), 1.0f / 1024, 1e-8f);
    EXPECT_NEAR(centibels_to_ratio(-200), 0.1f, 1e-7f);
    EXPECT_NEAR(centibels_to_ratio(-1000), 1e-5f, 1e-11f);
    EXPECT_NEAR(centibels_to_ratio(-200.9f), 0.1f, 1e-7f);  // truncated toward zero
    EXPECT_FLOAT_EQ(approx_sin_quarter(1.0f), 1.0f);

    // Outside the tables' domains the arguments are clamped into them.
    EXPECT_EQ(cents_to_hz(85400), cents_to_hz(59999));
    EXPECT_EQ(cents_to_hz(-90000), cents_to_hz(-60000));
    EXPECT_EQ(timecents_to_seconds(85400), timecents_to_seconds(59999));
    EXPECT_EQ(centibels_to_ratio(40000.0f), centibels_to_ratio(999.0f));
    EXPECT_EQ(centibels_to_ratio(-1e30f), centibels_to_ratio(-3000.0f));
    EXPECT_EQ(centibels_to_ratio(NAN), 1.0f);
}

int16_t modulation(const font_t& font, uint8_t generator, uint8_t key = 60, uint8_t velocity = 127,
                   std::vector<std::pair<uint8_t, uint8_t>> controls = {})
{
    loaded_player_t loaded(font);
    for (auto [controller, value] : controls)
        loaded.control(0, controller, value);
    loaded.note_on(0, key, velocity);
    return loaded.voice(0).params.modulator_values[generator];
}

TEST(parameters, default_modulators)
{
    font_t font = sine_font();
    EXPECT_EQ(modulation(font, 48, 60, 127), 0);
    EXPECT_EQ(modulation(font, 48, 60, 64), 117);
    EXPECT_EQ(modulation(font, 48, 60, 1), 722);
    EXPECT_EQ(modulation(font, 48, 60, 127, {{7, 0}}), 842);
    EXPECT_EQ(modulation(font, 52, 60, 127), 0);

    loaded_player_t loaded(font);
    loaded.note_on(0, 60);
    loaded.player.dispatch(0xE0, 127, 127);
    EXPECT_EQ(loaded.voice(0).params.modulator_values[52], 198);
    loaded.player.dispatch(0xE0, 0, 64);
    EXPECT_EQ(loaded.voice(0).params.modulator_values[52], 0);
}

TEST(parameters, identical_modulators_replace_within_their_level_only)
{
    const sf2_test::modulator_t velocity_to_attenuation{0x0502, 48, 480};
    font_t instrument = sine_font();
    instrument.instruments[0].zones[0].modulators = {velocity_to_attenuation};
    EXPECT_EQ(modulation(instrument, 48, 60, 64), 58);

    font_t preset = sine_font();
    preset.presets[0].zones[0].modulators = {velocity_to_attenuation};
    EXPECT_EQ(modulation(preset, 48, 60, 64), 176);
}

TEST(parameters, links_feed_their_targets)
{
    // Modulator 0 adds 64 (a constant source) into the link input of
    // modulator 1, which scales its source by 100/128 into the pan.
    font_t font = sine_font();
    font.instruments[0].zones[0].modulators = {{0x0000, 0x8001, 64}, {0x007F, 17, 100}};
    EXPECT_EQ(modulation(font, 17), 50);

    // Listed the other way round, the ordering still evaluates the feeder first.
    font.instruments[0].zones[0].modulators = {{0x007F, 17, 100}, {0x0000, 0x8000, 64}};
    EXPECT_EQ(modulation(font, 17), 50);

    // A cycle cannot be ordered; building the pool must still end.
    font.instruments[0].zones[0].modulators = {{0x007F, 0x8001, 100}, {0x007F, 0x8000, 100}};
    EXPECT_EQ(modulation(font, 17), 0);
}

TEST(parameters, generator_sums)
{
    // Attenuation from the zones acts at 0.4 of its stated centibels.
    font_t attenuation = sine_font({{48, 50}}, {{48, 100}});
    loaded_player_t scaled(attenuation);
    scaled.note_on(0, 60);
    EXPECT_EQ(scaled.voice(0).params.zone_values[48], 60);

    // A global instrument zone supplies what the zone leaves out; the preset
    // zone adds on top; a preset cannot set instrument-only generators.
    font_t global = sine_font({}, {{8, uint16_t(-1000)}, {54, 0}});
    global.instruments[0].zones.insert(global.instruments[0].zones.begin(), sf2_test::zone_t{{{8, 8000}}, {}});
    loaded_player_t summed(global);
    summed.note_on(0, 60);
    EXPECT_EQ(summed.voice(0).params.value(8), 7000);
    EXPECT_EQ(summed.voice(0).sample_mode, 1);

    font_t plain = sine_font();
    loaded_player_t defaults(plain);
    defaults.note_on(0, 60);
    EXPECT_EQ(defaults.voice(0).params.value(8), 13500);
    EXPECT_EQ(defaults.voice(0).params.value(59), 6000);
}

// Each of these wrapped or read past a table before it was mended.
TEST(parameters, out_of_range_values_saturate)
{
    // 6000 + 40 x 1200 cents does not fit 16 bits: the pitch saturates high.
    font_t tuning = sine_font({{56, 1200}});
    loaded_player_t tuned(tuning);
    tuned.note_on(0, 100);
    EXPECT_EQ(tuned.voice(0).params.value(59), 12700);

    // Two modulators summing past 32767 centibels must stay silent.
    font_t loud = sine_font();
    loud.instruments[0].zones[0].modulators = {{0x0000, 48, 20000}, {0x0000, 48, 20000, 0x0002}};
    loaded_player_t saturated(loud);
    saturated.note_on(0, 60, 127);
    EXPECT_EQ(saturated.voice(0).params.modulator_values[48], 32767);
    EXPECT_EQ(saturated.voice(0).params.value(48), 1440);

    // A key-scaled hold of 5000 + 1200 x 67 timecents is past the table.
    font_t hold = sine_font({{35, 5000}, {39, uint16_t(-1200)}});
    loaded_player_t held(hold);
    held.note_on(0, 127);
    EXPECT_EQ(held.voice(0).vol_env.hold, timecents_to_seconds(59999));
}

TEST(parameters, source_curves)
{
    struct case_t {
        uint32_t curve;
        float value;
        float result;
    };
    const case_t cases[] = {
        {0, 64, 0.5f},      {1, 127, 0.0f},      {2, 0, -1.0f},       {3, 0, 63.0f / 64},
        {4, 127, 1.0f - convex_curve(conversion_tables(), 1.0f / 128)},
        {8, 128, 1.0f},     {10, 0, -1.0f},      {12, 63, 0.0f},      {13, 63, 1.0f},
        {14, 64, 1.0f},     {15, 64, -1.0f},     {0, 256, 2.0f},
    };
    for (const case_t& test : cases) {
        SCOPED_TRACE(test.curve);
        EXPECT_NEAR(source_transform(test.curve, test.value), test.result, 1e-6f);
    }
}

} // namespace
