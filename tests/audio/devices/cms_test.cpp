/*
 * Checks the SAA1099 generator by the samples it renders, and the card's ports by the state they
 * leave behind. The generator tests queue register writes as event words, pull frames through a
 * mixer on a still clock and compare levels or pitch; some build a fresh chip on the same mixer so
 * that each row starts from reset state. The port tests boot a machine with the card and look at
 * the latches and event queues, without rendering a frame.
 */
#include "audio/devices/cms.h"

#include "audio/audio_system.h"
#include "tests/audio/wave_probe.h"
#include "tests/machine/devices_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <initializer_list>
#include <set>
#include <utility>
#include <vector>

namespace {

using wave_probe::frequency;

struct saa1099_fixture : ::testing::Test {
    // The order of these members matters: the mixer is built on the clock and the chip on the
    // mixer, and they are destroyed in reverse.
    wave_probe::still_clock_t clock;
    audio_system_t mixer{clock};
    saa1099_generator_t chip{mixer};

    // Register and data pairs, applied from the next pull's first frame.
    std::vector<float> play(std::initializer_list<std::pair<uint8_t, uint8_t>> writes, uint32_t frames)
    {
        // Registers keep their values between calls, so a test's later calls pass only what
        // changes.
        for (auto [reg, data] : writes)
            chip.queue_event(saa1099_generator_t::event_word(reg, data));
        return wave_probe::pull(mixer, frames);
    }
    // Level k of 15 as a mixer sample: k = 15 gives 3840 / 32768 = 0.1171875. Such values are
    // exact in a float, which lets the tests compare with EXPECT_EQ.
    static float amplitude(int k) { return 256.0f * k / 32768.0f; }
};

TEST_F(saa1099_fixture, frequency_and_octave_set_the_pitch)
{
    struct row {
        uint8_t frequency, octaves;
        double hz;
    };
    // 3,579,545 * 2^octave / (256 * (511 - frequency)).
    const row rows[] = {
        {255, 0x00, 3579545.0 / (256 * 256)},        // 54.6 Hz
        {0, 0x00, 3579545.0 / (256 * 511)},          // 27.4 Hz
        {255, 0xFF, 3579545.0 * 128 / (256 * 256)},  // 6,991 Hz; both octaves 7
    };
    for (const row& r : rows) {
        saa1099_generator_t fresh{mixer};
        // Data 3Fh in register 00h gives the left side the low nibble, 15, and the right side the
        // high nibble, 3.
        for (auto [reg, data] : {std::pair<uint8_t, uint8_t>{0x1C, 0x01}, {0x00, 0x3F}, {0x08, r.frequency},
                                 {0x10, r.octaves}, {0x14, 0x01}})
            fresh.queue_event(saa1099_generator_t::event_word(reg, data));
        const std::vector<float> out = wave_probe::pull(mixer, 5 * audio_system_t::output_rate);
        EXPECT_NEAR(frequency(out, 0, amplitude(1)), r.hz, r.hz * 1e-4) << r.hz;
        EXPECT_EQ(wave_probe::peak(out, 0), amplitude(15));
        EXPECT_EQ(wave_probe::peak(out, 1), amplitude(3));
        // Register 10h holds two octaves: the low nibble is for channel 0, the high one for
        // channel 1. FFh gives 7 for both.
        EXPECT_EQ(fresh.channels[1].octave, r.octaves >> 4 & 7);
    }
}

TEST_F(saa1099_fixture, silent_until_sound_is_enabled)
{
    std::vector<float> out = play({{0x00, 0xFF}, {0x08, 0x80}, {0x14, 0x01}}, 4096);
    EXPECT_EQ(wave_probe::peak(out, 0), 0.0f);
    // A disabled chip takes register writes but does not advance its oscillators; enabling it
    // below is enough to make the earlier settings sound.
    EXPECT_EQ(chip.channels[0].phase, 0u);
    out = play({{0x1C, 0x01}}, 4096);
    EXPECT_EQ(wave_probe::peak(out, 0), amplitude(15));
}

TEST_F(saa1099_fixture, noise_with_the_tone_gives_zero_one_or_two_amplitudes)
{
    auto levels = [](const std::vector<float>& out) {
        std::set<float> seen;
        for (size_t k = 0; k < out.size(); k += 2)
            seen.insert(out[k]);
        return seen;
    };
    // Before register 16h the noise stands still with bit 0 set.
    std::vector<float> out = play({{0x1C, 0x01}, {0x00, 0x11}, {0x08, 0xFF}, {0x10, 0x07}, {0x15, 0x01}}, 4096);
    EXPECT_EQ(levels(out), std::set<float>{amplitude(1)});
    // The tone is about 6,991 Hz, some six frames a period, so 4,096 frames are sure to catch both
    // of its halves. With the noise bit fixed they give 0 and 2, never 1.
    out = play({{0x14, 0x01}}, 4096);
    EXPECT_EQ(levels(out), (std::set<float>{0.0f, amplitude(2)}));
    out = play({{0x16, 0x00}}, 4096);
    EXPECT_EQ(levels(out), (std::set<float>{0.0f, amplitude(1), amplitude(2)}));
}

TEST_F(saa1099_fixture, envelopes_step_once_per_period_of_channel_1)
{
    struct row {
        uint8_t control;
        std::function<int(int)> level;  // in sixteenths, per period k of channel 1
    };
    const row rows[] = {
        {0x84, [](int k) { return k < 16 ? 15 - k : 0; }},  // single decay, then silent
        {0x86, [](int k) { return 15 - k % 16; }},          // repetitive decay
        {0xA4, [](int) { return 15; }},                     // external clock: no steps here
        // Three-bit resolution starts one step back: past the end of the shape.
        {0x94, [](int) { return 0; }},
        {0x96, [](int k) { return k == 0 ? 0 : 15 - (k - 1) % 16; }},
    };
    // About 1,611.65 output frames, one cycle of the lowest pitch, 27.4 Hz.
    const double period = 44100.0 * 256 * 511 / 3579545;  // frequency 0, octave 0
    for (const row& r : rows) {
        SCOPED_TRACE(r.control);
        saa1099_generator_t fresh{mixer};
        // Channel 2 at a steady full level (noise that never shifts),
        // channel 1 silent but clocking the envelope.
        for (auto [reg, data] : {std::pair<uint8_t, uint8_t>{0x1C, 0x01}, {0x02, 0xFF}, {0x15, 0x04}, {0x09, 0x00},
                                 {0x18, r.control}})
            fresh.queue_event(saa1099_generator_t::event_word(reg, data));
        const std::vector<float> out = wave_probe::pull(mixer, static_cast<uint32_t>(34 * period));
        // 33 periods cover two full runs of the 16-step shape and the start of a third, so both
        // the repeat and the lasting silence of a single decay are seen.
        for (int k = 0; k < 33; ++k) {
            // The middle of a period is some 800 frames away from the nearest step, so rounding of
            // the period cannot pick the wrong level.
            const size_t middle = static_cast<size_t>((k + 0.5) * period);
            // The envelope scales in sixteenths: its top level 15 gives 15/16 of the channel's
            // amplitude, not all of it.
            ASSERT_EQ(out[2 * middle], amplitude(15) * r.level(k) / 16) << "period " << k;
            ASSERT_EQ(out[2 * middle + 1], out[2 * middle]);
        }
    }
}

TEST_F(saa1099_fixture, sync_restarts_the_oscillators_but_not_the_envelopes)
{
    play({{0x1C, 0x01}, {0x08, 0x40}, {0x09, 0x10}, {0x16, 0x01}, {0x18, 0x86}}, 3000);
    const uint32_t position = chip.envelopes[0].position, shift = chip.noise[0].shift;
    // Both phases have to be nonzero before the sync, or finding zero after it would prove
    // nothing.
    ASSERT_NE(chip.channels[0].phase, 0u);
    ASSERT_NE(chip.noise[0].phase, 0u);
    std::vector<uint8_t> none;
    // Applied directly rather than queued, so no frame is rendered between the sync and the
    // checks, and any change is due to the write. Bit 0 keeps the sound enabled; bit 1 is the
    // sync.
    chip.process_event(saa1099_generator_t::event_word(0x1C, 0x03), none);
    for (const saa1099_generator_t::channel_t& channel : chip.channels)
        EXPECT_EQ(channel.phase, 0u);
    EXPECT_EQ(chip.noise[0].phase, 0u);
    EXPECT_EQ(chip.noise[0].shift, shift);
    EXPECT_EQ(chip.envelopes[0].position, position);
}

// The card's ports on a started machine.
class cms_test : public machine_test::devices_fixture_t {
protected:
    system_t& boot_with_card()
    {
        config.audiohw = system_config_t::audio_cms;
        return boot();
    }
};

TEST_F(cms_test, found_through_227h_and_22ah)
{
    system_t& m = boot_with_card();
    out(0x227, 0x55);
    EXPECT_EQ(in(0x22A), 0x55);
    // Wide reads repeat the byte of 22Ah and are not split over the neighbouring ports: 22Bh on
    // its own reads FFh.
    EXPECT_EQ(in16(0x22A), 0x5555);
    EXPECT_EQ(m.cpu->port_read<32>(0x22A), 0x55555555u);
    for (uint32_t port = 0x220; port < 0x230; ++port)
        if (port != 0x22A)
            EXPECT_EQ(in(port), 0xFF) << std::hex << port;
}

TEST_F(cms_test, data_ports_write_the_register_latched_beside_them)
{
    system_t& m = boot_with_card();
    out(0x221, 0x1C);
    out(0x220, 0x01);
    out(0x223, 0x18);
    out(0x222, 0x84);
    for (int k = 0; k < 2; ++k) {
        const std::deque<audio_event_t>& events = m.cms->chips[k].events;
        // Writing the register number only sets the latch; the data write queues the one event,
        // with data in the high byte and register in the low: 01h to 1Ch is 011Ch.
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].word, k ? 0x8418u : 0x011Cu);
        EXPECT_EQ(events[0].time, host.time);
    }
    // The word is split, 55h to 221h and 01h to 222h, and each latch is indexed by its port's
    // distance from 220h.
    out16(0x221, 0x0155);
    EXPECT_EQ(m.cms->latch[1], 0x55);
    EXPECT_EQ(m.cms->latch[2], 0x01);
    // Both chips play in the mix, chip 0 first.
    std::vector<audio_generator_t*> order;
    // The mix may hold other generators, so only the card's two are collected, in mix order; a
    // null pointer ends the walk.
    for (uint32_t n = 0; audio_generator_t* g = m.audio->generator_at(n); ++n)
        if (g == &m.cms->chips[0] || g == &m.cms->chips[1])
            order.push_back(g);
    EXPECT_EQ(order, (std::vector<audio_generator_t*>{&m.cms->chips[0], &m.cms->chips[1]}));
    EXPECT_EQ(m.cms->chips[1].name, "SAA1099");
}

} // namespace
