#pragma once

// The control units of a voice: six-stage envelopes and triangle LFOs, each a
// chain of linear segments evaluated as start + slope * time * rate.

#include <cstdint>

#include "audio/soundfont/conversions.h"

namespace zul::soundfont::internal {

// Output 0 (silence, or no modulation) to 1 (full).
//
//   stage    segment   start         slope            length
//   0        delay     0             0                delay time
//   1        attack    0             1 (convex)       attack
//   2        hold      1             0                hold
//   3        decay     1             -sustain         decay
//   4        sustain   1 - sustain   0                10^10 s
//   5        release   1 - sustain   -(1 - sustain)   (1 - sustain) * release
//   6        finished  0             0                10^10 s
struct envelope_t {
    enum stage_t : int32_t { delay, attack_stage, hold_stage, decay_stage, sustain_stage, release_stage, finished };

    int32_t stage = delay;
    float time = 0.0f;    // seconds spent in the segment
    float length = 0.0f;  // duration of the segment
    float rate = 0.0f;    // 1 / length, 0 when length is not positive
    float start = 0.0f;
    float slope = 0.0f;
    float sustain = 0.0f;  // fraction of the range the decay falls; from a release, 1 - the level reached
    float attack = 0.0f;
    float hold = 0.0f;
    float decay = 0.0f;  // already scaled by `sustain`
    float release = 0.0f;

    void begin(float delay_seconds);
    float level(const conversion_tables_t& tables) const
    {
        float f = time * rate;
        return start + slope * (stage == attack_stage ? convex_curve(tables, f) : f);
    }
    void advance(float delta);
    // Falls from the level reached, at the speed of a full-range fall in
    // `release` seconds. Only for stages up to sustain.
    void begin_release(const conversion_tables_t& tables);

private:
    void enter(int32_t next);
};

// Output -1 to 1: 0 during the delay, then a triangle rising from 0.
struct lfo_t {
    int32_t stage = 0;
    float time = 0.0f;
    float length = 0.0f;
    float rate = 0.0f;
    float half_period = 0.0f;
    float start = 0.0f;
    float slope = 0.0f;

    void begin(float delay_seconds, float frequency_hz);
    float output() const { return start + slope * time * rate; }
    void advance(float delta);
};

} // namespace zul::soundfont::internal
