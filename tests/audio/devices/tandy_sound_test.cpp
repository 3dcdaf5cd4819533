/*
 * Checks the Tandy sound chip's three tone channels and its noise channel through the bytes a
 * guest writes. Register tests feed bytes straight to the generator and read its fields, while
 * sound tests queue the bytes and pull the mix, whose samples run from 0 downwards. The last test
 * boots a machine and looks only at what the ports queue. Latch and noise state persist between
 * writes, so the order of bytes within a test matters.
 */
#include "audio/devices/tandy_sound.h"

#include "audio/audio_system.h"
#include "tests/audio/wave_probe.h"
#include "tests/machine/devices_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <vector>

namespace {

using wave_probe::frequency;

struct tandy_generator_fixture : ::testing::Test {
    wave_probe::still_clock_t clock;
    audio_system_t mixer{clock};
    tandy_generator_t chip{mixer};

    // Applies the bytes at once without rendering, so fields can be checked straight after; play()
    // queues them instead and they take effect during the pull.
    void write(std::initializer_list<uint8_t> bytes)
    {
        std::vector<uint8_t> none;
        for (uint8_t b : bytes)
            chip.process_event(b, none);
    }
    std::vector<float> play(std::initializer_list<uint8_t> bytes, uint32_t frames)
    {
        for (uint8_t b : bytes)
            chip.queue_event(b);
        return wave_probe::pull(mixer, frames);
    }
    // Renders one frame at a time until the noise register changes.
    uint16_t next_noise_state()
    {
        const uint16_t before = chip.noise_register;
        float frame[2];
        while (chip.noise_register == before)
            chip.generate_frames(frame, 1, 1.0f);
        return chip.noise_register;
    }
};

TEST_F(tandy_generator_fixture, tone_pitch_is_the_divided_clock_over_the_divider)
{
    struct row {
        std::initializer_list<uint8_t> bytes;
        double hz;
    };
    const row rows[] = {
        {{0x90, 0x80, 0x00}, 111860.0 / 1024},  // divider 0: the lowest tone, 109.2 Hz
        {{0x90, 0x8F, 0x3F}, 111860.0 / 1023},
        {{0xB0, 0xA5, 0x0A}, 111860.0 / 0xA5},  // channel 1
        {{0xD0, 0xC3, 0x01}, 111860.0 / 0x13},  // channel 2
    };
    for (const row& r : rows) {
        // A new generator per row starts with its own latch and phase. The fixture's chip is in
        // the mix too, but stays silent because nothing is written to it.
        tandy_generator_t fresh{mixer};
        for (uint8_t b : r.bytes)
            fresh.queue_event(b);
        const std::vector<float> out = wave_probe::pull(mixer, 5 * audio_system_t::output_rate);
        EXPECT_NEAR(frequency(out, 0, 0.1f), r.hz, r.hz * 1e-4) << r.hz;
    }
}

TEST_F(tandy_generator_fixture, attenuation_steps_two_decibels_down_to_off)
{
    // Each entry is about 0.794 times the one before, which is 2 dB: 8191, 6506, 5168. Entry 15
    // breaks the series and is fully off.
    const int table[16] = {8191, 6506, 5168, 4105, 3261, 2590, 2057, 1634, 1298, 1031, 819, 651, 517, 411, 326, 0};
    // Divider 0 gives 109.2 Hz, about 404 frames a cycle, so 1,024 frames show both the low and
    // the high half of the wave.
    write({0x80, 0x00});
    for (uint8_t k = 0; k < 16; ++k) {
        const std::vector<float> out = play({uint8_t(0x90 | k)}, 1024);
        EXPECT_EQ(*std::min_element(out.begin(), out.end()), -table[k] / 32768.0f) << int(k);
        EXPECT_EQ(*std::max_element(out.begin(), out.end()), 0.0f);
    }
}

TEST_F(tandy_generator_fixture, data_bytes_go_to_the_tone_latched_last)
{
    // An attenuation latch does not move the latch: 05h is channel 0's
    // high divider bits, not its volume.
    write({0x90, 0x05});
    EXPECT_EQ(chip.channels[0].volume, 8191);
    EXPECT_EQ(chip.channels[0].divider, 0x050);
    // A3h latches tone 1 with low bits 3, DFh turns channel 2 off without taking the latch, and
    // 01h then supplies tone 1's high bits: 01h << 4 | 3 = 013h.
    write({0xA3, 0xDF, 0x01});
    EXPECT_EQ(chip.channels[1].divider, 0x013);
    EXPECT_EQ(chip.channels[2].volume, 0);
    // After a noise latch data bytes change nothing.
    write({0xE0, 0x3F});
    EXPECT_EQ(chip.channels[1].divider, 0x013);
    EXPECT_EQ(chip.noise_control, 0);
}

TEST_F(tandy_generator_fixture, only_a_change_of_noise_type_resets_the_register)
{
    write({0xE0});  // periodic, as after construction: no reset
    EXPECT_EQ(next_noise_state(), 0x2000);
    write({0xE4});
    EXPECT_EQ(chip.noise_register, 0x4000);
    // The seed 4000h shifts to 2000h, and white noise feeds a one into bit 14, giving 6000h;
    // periodic noise gave 2000h above.
    EXPECT_EQ(next_noise_state(), 0x6000);
    write({0xE4});
    EXPECT_EQ(chip.noise_register, 0x6000);
    write({0xE0});
    EXPECT_EQ(chip.noise_register, 0x4000);
}

TEST_F(tandy_generator_fixture, white_noise_feeds_back_the_inverse_of_bits_0_and_4)
{
    write({0xE4});
    // Zeros in bits 0 and 4 feed ones into bit 14.
    for (uint16_t expected : {0x6000, 0x7000, 0x7800, 0x7C00, 0x7E00})
        EXPECT_EQ(next_noise_state(), expected);
    // Taps 0 and 4 of 15 bits: the longest sequence, 32,767 states.
    int shifts = 5;
    // All ones would feed back a one and never change, so it is the single state outside the
    // cycle: 2^15 - 1 = 32,767. The shift that returns to the seed ends the loop uncounted, hence
    // the + 1 below.
    while (next_noise_state() != 0x4000)
        ASSERT_LT(++shifts, 40000);
    EXPECT_EQ(shifts + 1, 32767);

    // Periodic noise rotates the seed through 15 states.
    write({0xE0});
    shifts = 0;
    while (next_noise_state() != 0x4000)
        ++shifts;
    EXPECT_EQ(shifts + 1, 15);
}

TEST_F(tandy_generator_fixture, noise_rate_three_follows_tone_two)
{
    write({0xC5, 0x02, 0xE3});
    EXPECT_EQ(chip.channels[3].step, chip.channels[2].step);
    // C9h alone changes tone 2's low bits, from divider 25h to 29h, and the noise step must follow
    // with no new noise write.
    write({0xC9});
    EXPECT_EQ(chip.channels[3].step, chip.channels[2].step);
    const uint32_t followed = chip.channels[3].step;
    write({0xE0});  // 6,991 shifts a second
    const uint32_t fixed = chip.channels[3].step;
    EXPECT_NE(fixed, followed);
    write({0xC1});
    EXPECT_EQ(chip.channels[3].step, fixed);
}

TEST_F(tandy_generator_fixture, output_is_subtracted_equally_from_both_sides)
{
    // All four channels at full volume, with tone dividers 11h, 37h and 0Dh plus white noise; one
    // second gives them time to be low together.
    const std::vector<float> out = play({0x90, 0x81, 0x01, 0xB0, 0xA7, 0x03, 0xD0, 0xCD, 0x00, 0xF0, 0xE4}, audio_system_t::output_rate);
    float lowest = 0.0f;
    for (size_t k = 0; k < out.size(); k += 2) {
        ASSERT_EQ(out[k], out[k + 1]);
        ASSERT_LE(out[k], 0.0f);
        lowest = std::min(lowest, out[k]);
    }
    // The sum peaks at 4 x 8191 = 32,764, just inside the 16-bit range.
    EXPECT_FLOAT_EQ(lowest, -4 * 8191 / 32768.0f);
}

// The port of a started Tandy machine.
class tandy_sound_test : public machine_test::devices_fixture_t {};

TEST_F(tandy_sound_test, every_port_queues_its_bytes_low_first)
{
    // Has to be set before boot() builds the machine.
    config.tandy = true;
    system_t& m = boot();
    std::deque<audio_event_t>& events = m.tandy_sound->generator.events;
    m.cpu->port_write<16>(0xC0, 0x1234);
    out(0xC7, 0x9F);
    // The queue is not cleared after boot, so the count also shows that starting the machine
    // queues nothing.
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].word, 0x34u);
    EXPECT_EQ(events[1].word, 0x12u);
    EXPECT_EQ(events[2].word, 0x9Fu);
    EXPECT_EQ(events[2].time, host.time);
    EXPECT_EQ(in(0xC0), 0xFF);
}

} // namespace
