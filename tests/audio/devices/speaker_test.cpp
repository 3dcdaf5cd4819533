/*
 * Checks the PC speaker at two levels: the generator alone, and the device behind timer channel 2
 * and port 61h. The generator tests turn a divisor and data bit into an event word, then read the
 * pitch, level or phase that results. The machine tests write the ports and look at the queued
 * words or at the mixed wave. Frequencies are counted at a threshold of 0.125, halfway up a wave
 * that runs from 0 to 0.25.
 */
#include "audio/devices/speaker.h"

#include "audio/audio_system.h"
#include "tests/audio/wave_probe.h"
#include "tests/machine/devices_fixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using wave_probe::frequency;
using wave_probe::peak;

// Members are built in this order because the mixer needs the clock and the speaker needs the
// mixer.
struct speaker_generator_fixture : ::testing::Test {
    wave_probe::still_clock_t clock;
    audio_system_t mixer{clock};
    speaker_generator_t speaker{mixer};

    std::vector<float> play(uint32_t divisor, bool data, uint32_t frames)
    {
        speaker.queue_event(speaker_generator_t::event_word(divisor, data));
        return wave_probe::pull(mixer, frames);
    }
};

TEST_F(speaker_generator_fixture, divisor_sets_the_pitch_of_a_one_sided_wave)
{
    const std::vector<float> out = play(1193, true, 10 * audio_system_t::output_rate);
    // One cycle is 2^31 steps of phase: 2^31 x 1,000.15 / 44,100 = 48703162.
    EXPECT_EQ(speaker.step, 48703162u);
    EXPECT_NEAR(frequency(out, 0, 0.125f), 1193181.0 / 1193, 0.01);  // 1,000.15 Hz
    EXPECT_EQ(frequency(out, 1, 0.125f), frequency(out, 0, 0.125f));
    EXPECT_FLOAT_EQ(*std::max_element(out.begin(), out.end()), 0.25f);
    EXPECT_FLOAT_EQ(*std::min_element(out.begin(), out.end()), 0.0f);
}

TEST_F(speaker_generator_fixture, data_bit_alone_is_a_level_and_off_is_silence)
{
    std::vector<float> out = play(0, true, 2048);
    EXPECT_EQ(*std::min_element(out.begin(), out.end()), 0.25f);
    EXPECT_EQ(*std::max_element(out.begin(), out.end()), 0.25f);
    for (uint32_t divisor : {0u, 1193u, 65536u}) {
        out = play(divisor, false, 2048);
        EXPECT_EQ(peak(out, 0) + peak(out, 1), 0.0f) << divisor;
    }
}

TEST_F(speaker_generator_fixture, a_reload_of_zero_sounds_the_lowest_tone)
{
    const uint64_t word = speaker_generator_t::event_word(65536, true);
    // The low 16 bits match those of divisor 0, which only holds a level, so the word has to tell
    // the two apart elsewhere.
    EXPECT_EQ(word & 0xFFFF, 0u);
    const std::vector<float> out = play(65536, true, 10 * audio_system_t::output_rate);
    EXPECT_NEAR(frequency(out, 0, 0.125f), 1193181.0 / 65536, 0.01);  // 18.2 Hz
}

TEST_F(speaker_generator_fixture, a_pitch_change_keeps_the_phase)
{
    // Playing first moves the phase off its start, so a reset on the new divisor would show.
    play(1193, true, 100);
    const uint32_t phase = speaker.phase;
    std::vector<uint8_t> none;
    speaker.process_event(speaker_generator_t::event_word(2386, true), none);
    EXPECT_EQ(speaker.phase, phase);
    EXPECT_EQ(speaker.step, 48703162u / 2);
}

// Through the timer's channel 2 and port 61h of a started machine.
class speaker_test : public machine_test::devices_fixture_t {
protected:
    std::deque<audio_event_t>& events() { return machine->speaker->generator.events; }
    void reload(uint16_t count)
    {
        // B6h selects channel 2, low byte then high byte, mode 3; 1193 (4A9h) goes out as A9h,
        // then 04h.
        out(0x43, 0xB6);
        out(0x42, uint8_t(count));
        out(0x42, uint8_t(count >> 8));
    }
};

TEST_F(speaker_test, only_changes_queue_events)
{
    system_t& m = boot();
    events().clear();
    reload(1193);
    ASSERT_EQ(events().size(), 1u);
    EXPECT_EQ(events().back().word, 0u);  // gate off: no pitch
    EXPECT_EQ(events().back().time, host.time);
    reload(1193);
    out(0x61, 0x00);
    out(0x61, 0xFC);  // bits 1-0 unchanged
    EXPECT_EQ(events().size(), 1u);
    // Gate and data bits go on together, so the divisor remembered from the reload now appears in
    // the word.
    out(0x61, 0x03);
    ASSERT_EQ(events().size(), 2u);
    EXPECT_EQ(events().back().word, 0x10000u | 1193);
    out(0x61, 0x01);  // only the data bit
    ASSERT_EQ(events().size(), 3u);
    EXPECT_EQ(events().back().word, 1193u);
    EXPECT_EQ(m.speaker->divisor, 1193u);
    EXPECT_EQ(m.speaker->control, 1u);
}

TEST_F(speaker_test, a_reload_of_zero_plays_at_eighteen_hertz)
{
    system_t& m = boot();
    reload(0);
    out(0x61, 0x03);
    EXPECT_EQ(m.speaker->divisor, 65536u);
    // Keep the host clock a buffer ahead of the mixer, as the host does.
    std::vector<float> wave;
    std::vector<float> buffer(2048);
    // 430 pulls of 1,024 frames make just under ten seconds, long enough to measure 18.2 Hz to
    // 0.01.
    for (int k = 0; k < 10 * 44100 / 1024; ++k) {
        host.time += 1024 * machine_test::fake_host_t::tps / audio_system_t::output_rate;
        m.audio->pull(buffer.data(), 1024);
        wave.insert(wave.end(), buffer.begin(), buffer.end());
    }
    EXPECT_NEAR(frequency(wave, 0, 0.125f), 1193181.0 / 65536, 0.01);
}

} // namespace
