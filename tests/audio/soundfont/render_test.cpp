/*
 * Plays single notes from small in-memory fonts and measures what comes out: pitch by a frequency
 * scan, level by peaks, and the life of a voice by its `position` and `active` fields. Most tests
 * change one generator or sample field of `sine_font`, load it into a `loaded_player_t`, send a
 * note-on and render. Rendering is what moves a voice on, so state is read after a render of a
 * chosen length. Times in frames assume 22,050 frames a second.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "audio/soundfont/conversions.h"
#include "tests/audio/soundfont/player_fixture.h"

namespace {

using namespace sf2_test;
using namespace zul::soundfont::internal;

// Goertzel's recurrence: the power at one frequency from two running state values, without a full
// transform. The result isn't normalised and grows with the number of samples, so compare only
// powers taken from the same vector.
float goertzel_power(const std::vector<float>& samples, float frequency)
{
    const float coefficient = 2.0f * std::cos(2.0f * float(M_PI) * frequency / output_rate);
    float s1 = 0.0f, s2 = 0.0f;
    for (float sample : samples) {
        float s0 = sample + coefficient * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    return s1 * s1 + s2 * s2 - coefficient * s1 * s2;
}

// The strongest frequency between `low` and `high`, to the nearest hertz.
float dominant_frequency(const std::vector<float>& samples, float low, float high)
{
    // The comparison below is strict, so silence or an empty vector returns `low`, and of two
    // equal peaks the lower frequency wins.
    float best = low, best_power = 0.0f;
    for (float frequency = low; frequency <= high; frequency += 1.0f) {
        float power = goertzel_power(samples, frequency);
        if (power > best_power)
            best = frequency, best_power = power;
    }
    return best;
}

// Plays one held note on a fresh player and keeps the left side only, so the result has one value
// per frame.
std::vector<float> play(const font_t& font, uint8_t key, uint32_t frames, uint8_t channel = 0)
{
    loaded_player_t loaded(font);
    loaded.note_on(channel, key);
    return side(loaded.render(channel, frames), 0);
}

TEST(render, pitch_follows_key_and_correction)
{
    // Key 69 is the sample's root and sounds at 440 Hz; key 81 is twelve semitones up and doubles
    // it. 11025 frames are half a second, enough to tell apart tones about 2 Hz from each other.
    EXPECT_NEAR(dominant_frequency(play(sine_font(), 69, 11025), 300, 1000), 440.0f, 2.0f);
    EXPECT_NEAR(dominant_frequency(play(sine_font(), 81, 11025), 600, 1200), 880.0f, 2.0f);
    font_t corrected = sine_font();
    // The correction is in cents: 50 of them raise 440 Hz to 440 * 2^(50/1200), about 452.9 Hz,
    // well outside the 2 Hz tolerance of the uncorrected pitch.
    corrected.samples[0].correction = 50;
    EXPECT_NEAR(dominant_frequency(play(corrected, 69, 11025), 300, 1000), 440.0f * std::exp2(50 / 1200.0f), 2.0f);
}

TEST(render, attack_peaks_after_its_time)
{
    // 1200 log2(0.1) timecents: a 0.1 s attack, then full level.
    font_t font = sine_font({{34, uint16_t(int16_t(std::lround(1200 * std::log2(0.1))))}});
    std::vector<float> left = play(font, 69, 6615);
    // A 440 Hz period is about 50 frames, so each window holds two full periods and its peak
    // follows the envelope rather than the phase of the sine.
    const uint32_t window = 110;  // 5 ms
    float full = peak(left);
    uint32_t first_full = 0;
    for (uint32_t start = 0; start + window <= left.size(); start += window) {
        if (peak({left.begin() + start, left.begin() + start + window}) >= 0.98f * full) {
            first_full = start;
            break;
        }
    }
    EXPECT_NEAR(first_full / output_rate, 0.1f, 0.01f);
}

TEST(render, release_and_sustain_end_the_voice)
{
    // -12000 timecents are 2^-10 s, about 0.98 ms, so the 23 frames rendered after the note-off
    // (1.04 ms) just cover the release.
    loaded_player_t fast(sine_font({{38, uint16_t(-12000)}}));
    fast.note_on(0, 69);
    fast.render(0, 2205);
    // Taken while the note is still listed: the channel's list is empty by the time `active` is
    // read.
    player_instrument_t& voice = fast.voice(0);
    fast.note_off(0, 69);
    fast.render(0, 23);  // about 1 ms
    EXPECT_EQ(voice.active, 0);
    EXPECT_TRUE(fast.channel(0).notes.empty());

    // 1000 cB of sustain is silence: the voice ends after its decay, key held.
    loaded_player_t decaying(sine_font({{36, uint16_t(-3986)}, {37, 1000}}));
    // -3986 timecents are a 0.1 s decay and 4410 frames are 0.2 s. The voice stops by itself, but
    // its note stays listed because no note-off came.
    decaying.note_on(0, 69);
    decaying.render(0, 4410);
    EXPECT_EQ(decaying.voice(0).active, 0);
    EXPECT_EQ(decaying.channel(0).notes.size(), 1u);
}

TEST(render, pan)
{
    // Pan runs from -500 to 500 in tenths of a percent, so this is hard left and the right side
    // must be exactly zero.
    loaded_player_t left_only(sine_font({{17, uint16_t(-500)}}));
    left_only.note_on(0, 69);
    std::vector<float> hard = left_only.render(0, 2205);
    EXPECT_EQ(peak(side(hard, 1)), 0.0f);
    EXPECT_GT(peak(side(hard, 0)), 0.1f);

    loaded_player_t centred(sine_font());
    centred.note_on(0, 69);
    std::vector<float> centre = centred.render(0, 2205);
    // Frames are interleaved left, right. In the centre both sides carry the same value, sqrt(1/2)
    // of the hard-left level, which keeps the total power equal.
    for (size_t i = 0; i < centre.size(); i += 2) {
        ASSERT_EQ(centre[i], centre[i + 1]);
        ASSERT_NEAR(centre[i], hard[i] * 0.70710677f, 1e-6f);
    }
}

TEST(render, low_bytes_of_24_bit_samples_are_added)
{
    font_t font = sine_font();
    // With all 16-bit words at zero, only the low bytes can make sound. The first play has no sm24
    // chunk and proves the silence; the second adds 127 out of 2^23 to each word.
    font.words.assign(font.words.size(), 0);
    EXPECT_EQ(peak(play(font, 69, 512)), 0.0f);
    font.low_bytes.assign(font.words.size(), 0x7F);
    float level = peak(play(font, 69, 512));
    // The constant passes the low-pass at its DC gain 1/sqrt(q), then the
    // centre pan.
    float expected = 127.0f / 8388608.0f * 0.70710677f / std::sqrt(centibels_to_ratio(-30.0f));
    EXPECT_NEAR(level, expected, expected * 0.01f);
}

TEST(render, the_four_16_bit_instances_agree_without_modulation)
{
    loaded_player_t loaded(sine_font({{8, 6000}, {9, 100}}));
    loaded.note_on(0, 64);
    // Copied before any render. Each instance below starts from its own copy, since generating
    // moves the voice on, and the outputs must then match bit for bit.
    const player_instrument_t started = loaded.voice(0);
    constexpr auto cubic = interpolation_type_t::cubic_bspline;
    const player_instrument_t::generate_t instances[] = {
        &player_instrument_t::generate_internal<true, true, cubic, false>,
        &player_instrument_t::generate_internal<true, false, cubic, false>,
        &player_instrument_t::generate_internal<false, true, cubic, false>,
        &player_instrument_t::generate_internal<false, false, cubic, false>,
    };
    std::vector<float> reference;
    for (auto instance : instances) {
        player_instrument_t voice = started;
        std::vector<float> out(2 * 1000, 0.0f);
        (voice.*instance)(loaded.reader, output_rate, 1000, out.data(), 1.0f);
        if (reference.empty())
            reference = out;
        EXPECT_EQ(out, reference);
    }
    EXPECT_GT(peak(reference), 0.1f);
}

TEST(render, sample_step)
{
    font_t font = sine_font();
    font.samples[0].sample_rate = 44100;
    // The step is sample rate over output rate times the pitch ratio: 44100 / 22050 = 2 words a
    // frame at the root key, and twice that an octave up.
    for (auto [key, step] : {std::pair{69, 2.0}, {81, 4.0}}) {
        loaded_player_t loaded(font);
        loaded.note_on(0, uint8_t(key));
        double before = loaded.voice(0).position;
        loaded.render(0, 1);
        EXPECT_NEAR(loaded.voice(0).position - before, step, 1e-5);
    }
}

TEST(render, inaudible_voices_still_advance_and_end_with_their_sample)
{
    font_t font = sine_font({{48, 2400}, {54, 0}});
    loaded_player_t loaded(font);
    loaded.note_on(0, 69);
    // Each frame moves the position by 28160 / 22050, about 1.28 words. Ten frames are silent but
    // leave the start; 110 frames cover some 140 words, more than the 72 the sample has.
    std::vector<float> out = loaded.render(0, 10);
    EXPECT_EQ(peak(out), 0.0f);
    EXPECT_GT(loaded.voice(0).position, double(sine_start));
    loaded.render(0, 100);
    EXPECT_EQ(loaded.voice(0).active, 0);
}

// Each of these hung, read outside a table or the sample data, or kept a
// voice alive for hours before it was mended.
TEST(render, extreme_values_stay_bounded)
{
    {
        SCOPED_TRACE("pitch at its limits, modulated by LFOs and envelope");
        font_t font = sine_font({{52, 12700}, {51, 120}, {5, 12000}, {6, 12000}, {7, 12000}});
        loaded_player_t loaded(font);
        loaded.note_on(0, 127);
        std::vector<float> out = loaded.render(0, 4410);
        for (float sample : out)
            ASSERT_TRUE(std::isfinite(sample));
    }
    {
        SCOPED_TRACE("a loop whose start is its end plays through to the end");
        font_t font = sine_font();
        // The loop mode of `sine_font` stays on, so the voice can end only if the empty loop is
        // passed over; 200 frames cover about 255 words.
        font.samples[0].loop_start = font.samples[0].loop_end;
        loaded_player_t loaded(font);
        loaded.note_on(0, 69);
        loaded.render(0, 200);
        EXPECT_EQ(loaded.voice(0).active, 0);
    }
    {
        SCOPED_TRACE("a start offset before the data starts at its first word");
        font_t font = sine_font({{0, uint16_t(-32768)}});
        font.samples[0].start = 0;
        loaded_player_t loaded(font);
        loaded.note_on(0, 69);
        EXPECT_EQ(loaded.voice(0).position, 0.0);
        EXPECT_GT(peak(loaded.render(0, 20)), 0.0f);
    }
    {
        SCOPED_TRACE("a position far past a short loop wraps in one step");
        loaded_player_t loaded(sine_font());
        loaded.note_on(0, 69);
        player_instrument_t& voice = loaded.voice(0);
        // The loop is now words 10 to 12, and `loop_back` is its length as a negative step. From
        // 3.0e9, stepping back 2 words at a time would take about 1.5 billion turns.
        voice.loop_end = 12.0;
        voice.loop_back = -2.0;
        voice.position = 3.0e9;
        loaded.render(0, 1);
        EXPECT_GE(voice.position, 10.0);
        EXPECT_LT(voice.position, 12.0);
    }
}

} // namespace
