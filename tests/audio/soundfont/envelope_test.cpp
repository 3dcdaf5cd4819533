/*
 * Steps envelopes and a low-frequency oscillator through time by hand and compares stage, level
 * and output with values worked out from their settings. The state carries over from one advance
 * to the next, so the sizes and order of the steps decide what each check sees. Levels are read
 * through the shared conversion tables, which also supply the convex attack curve.
 */
#include "audio/soundfont/envelope.h"

#include <gtest/gtest.h>

namespace {

using namespace zul::soundfont::internal;

envelope_t make_envelope(float delay, float attack, float hold, float sustain, float decay_full, float release)
{
    envelope_t envelope;
    envelope.attack = attack;
    envelope.hold = hold;
    envelope.sustain = sustain;
    // A decay_full of 1 s with a sustain of 0.5 gives a decay of 0.5 s.
    envelope.decay = decay_full * sustain;
    envelope.release = release;
    envelope.begin(delay);
    return envelope;
}

TEST(envelope, stages_follow_each_other)
{
    const conversion_tables_t& tables = conversion_tables();
    envelope_t envelope = make_envelope(0.1f, 0.2f, 0.1f, 0.5f, 1.0f, 2.0f);
    EXPECT_EQ(envelope.level(tables), 0.0f);
    // 0.15 s less the 0.1 s delay leaves 0.05 s, a quarter of the 0.2 s attack.
    envelope.advance(0.15f);  // into the attack: convex from 0 to 1
    EXPECT_EQ(envelope.stage, envelope_t::attack_stage);
    EXPECT_NEAR(envelope.level(tables), convex_curve(tables, 0.25f), 1e-5f);
    // Uses up the last 0.15 s of the attack and 0.05 s of the hold.
    envelope.advance(0.2f);  // hold at full
    EXPECT_EQ(envelope.stage, envelope_t::hold_stage);
    EXPECT_FLOAT_EQ(envelope.level(tables), 1.0f);
    envelope.advance(0.05f + 0.25f);  // half of the 0.5 s decay
    EXPECT_EQ(envelope.stage, envelope_t::decay_stage);
    EXPECT_NEAR(envelope.level(tables), 0.75f, 1e-5f);
    envelope.advance(1.0f);
    EXPECT_EQ(envelope.stage, envelope_t::sustain_stage);
    EXPECT_NEAR(envelope.level(tables), 0.5f, 1e-6f);

    // From the sustain level 0.5 the release takes half the full 2 s.
    envelope.begin_release(tables);
    EXPECT_EQ(envelope.stage, envelope_t::release_stage);
    envelope.advance(0.5f);
    EXPECT_NEAR(envelope.level(tables), 0.25f, 1e-5f);
    // 0.5 s and 0.6 s together pass the 1 s release.
    envelope.advance(0.6f);
    EXPECT_EQ(envelope.stage, envelope_t::finished);
    EXPECT_EQ(envelope.level(tables), 0.0f);
}

TEST(envelope, release_starts_from_the_level_reached)
{
    const conversion_tables_t& tables = conversion_tables();
    envelope_t attacking = make_envelope(0.01f, 1.0f, 0.1f, 0.5f, 1.0f, 1.0f);
    attacking.advance(0.01f + 0.3f);
    float level = attacking.level(tables);
    attacking.begin_release(tables);
    EXPECT_NEAR(attacking.level(tables), level, 1e-6f);
    // The release time is for a fall from full level, so a lower start shortens it in proportion.
    EXPECT_NEAR(attacking.length, level * 1.0f, 1e-6f);

    envelope_t delayed = make_envelope(0.5f, 0.1f, 0.1f, 0.5f, 1.0f, 1.0f);
    delayed.advance(0.1f);
    // Still inside the delay the level is 0, which leaves nothing to fade.
    delayed.begin_release(tables);
    EXPECT_EQ(delayed.stage, envelope_t::finished);
}

TEST(lfo, triangle_after_its_delay)
{
    lfo_t lfo;
    lfo.begin(0.5f, 1.0f);  // 1 Hz: a quarter period is 0.25 s
    EXPECT_EQ(lfo.output(), 0.0f);
    lfo.advance(0.5f + 0.125f);
    EXPECT_NEAR(lfo.output(), 0.5f, 1e-5f);
    lfo.advance(0.125f);
    EXPECT_NEAR(lfo.output(), 1.0f, 1e-5f);
    lfo.advance(0.5f);
    EXPECT_NEAR(lfo.output(), -1.0f, 1e-5f);
    lfo.advance(0.25f);
    EXPECT_NEAR(lfo.output(), 0.0f, 1e-5f);
    lfo.advance(10.0f);  // whole periods later, the same phase
    EXPECT_NEAR(lfo.output(), 0.0f, 1e-4f);
}

} // namespace
