/*
 * Steps envelopes and LFOs through linear segments. begin() enters the delay, and advance() adds
 * time and carries what is left past a segment's end into the next one. The envelope's times and
 * sustain must be set before begin(), since a zero delay enters later stages at once.
 */
#include "audio/soundfont/envelope.h"

namespace zul::soundfont::internal {

namespace {
constexpr float forever = 1e10f;

float inverse(float length)
{
    return length > 0.0f ? 1.0f / length : 0.0f;
}
} // namespace

void envelope_t::begin(float delay_seconds)
{
    stage = delay;
    time = 0.0f;
    length = delay_seconds;
    rate = inverse(length);
    start = 0.0f;
    slope = 0.0f;
    if (!(delay_seconds > 0.0f))
        advance(0.0f);
}

void envelope_t::enter(int32_t next)
{
    stage = next > finished ? finished : next;
    switch (stage) {
    case attack_stage: start = 0.0f, slope = 1.0f, length = attack; break;
    case hold_stage: start = 1.0f, slope = 0.0f, length = hold; break;
    case decay_stage: start = 1.0f, slope = -sustain, length = decay; break;
    case sustain_stage: start = 1.0f - sustain, slope = 0.0f, length = forever; break;
    case release_stage: start = 1.0f - sustain, slope = -(1.0f - sustain), length = (1.0f - sustain) * release; break;
    default: start = 0.0f, slope = 0.0f, length = forever; break;
    }
}

// Every pass of the loop moves to a later stage until one of the two
// 10^10-second stages, so a long step cannot spin here.
void envelope_t::advance(float delta)
{
    time += delta;
    while (time >= length) {
        time -= length;
        enter(stage + 1);
    }
    rate = inverse(length);
}

void envelope_t::begin_release(const conversion_tables_t& tables)
{
    // The release starts from 1 - sustain, so the level reached is stored that way: at level 0.25,
    // sustain becomes 0.75 and the fall lasts a quarter of `release`. In the sustain stage the
    // field already fits.
    if (stage != sustain_stage)
        sustain = 1.0f - level(tables);
    stage = sustain_stage;
    // With length equal to time, advance(0) ends the segment with nothing left over and enters the
    // release stage.
    length = time;
    advance(0.0f);
}

void lfo_t::begin(float delay_seconds, float frequency_hz)
{
    stage = 0;
    time = 0.0f;
    length = delay_seconds;
    rate = inverse(length);
    half_period = 0.5f / frequency_hz;
    start = 0.0f;
    slope = 0.0f;
    if (!(delay_seconds > 0.0f))
        advance(0.0f);
}

void lfo_t::advance(float delta)
{
    time += delta;
    while (time >= length) {
        time -= length;
        // The first rise covers only 0 to 1, half the later swings, so it takes half as long: at 5
        // Hz 0.05 s, then 0.1 s each.
        if (stage == 0) {
            stage = 1, length = half_period * 0.5f, start = 0.0f, slope = 1.0f;
        } else if (stage == 1) {
            stage = 2, length = half_period, start = 1.0f, slope = -2.0f;
        } else {
            stage = 1, length = half_period, start = -1.0f, slope = 2.0f;
        }
    }
    rate = inverse(length);
}

} // namespace zul::soundfont::internal
