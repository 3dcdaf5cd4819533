/*
 * Checks pitch, envelopes, SSG-EG, the DAC and the bus, mostly by rendering samples and comparing
 * them with worked numbers. The output tests rest on one formula: the six channel steps are summed
 * and scaled by 8192 / 390, and a silent or panned-off channel still adds 4. The envelope tests
 * look at operator state directly, one rendered sample at a time. Register writes are followed by
 * at least one rendered sample before their effect on an envelope is read. The last tests repeat
 * the DAC checks on two variants with other output formulas.
 */
#include "audio/fm/ym2612.h"

#include "chip_helpers.h"
#include "signal.h"
#include "test_host.h"

#include <gtest/gtest.h>

namespace {

using namespace vorn_test;

constexpr uint32_t CLOCK = 8000000;
template <class chip_t = vorn::ym2612>
using opn2_fixture_base = chip_fixture<chip_t>;
using opn2_fixture = opn2_fixture_base<>;

// 8000000 / 144 is 55555.6, and the fraction is dropped.
TEST_F(opn2_fixture, sample_rate) { EXPECT_EQ(chip.sample_rate(CLOCK), 55555u); }

TEST_F(opn2_fixture, pitch_and_detune) {
    // Key code 18 at block 4: detune columns 0, 3, 6 and 9 steps on 8304.
    struct row_t {
        uint8_t detune;
        int32_t steps;
    };
    // Detune 5 and 7 are the negatives of 1 and 3, as bit 2 is the sign.
    for (row_t row : {row_t{0, 0}, {1, 3}, {2, 6}, {3, 9}, {5, -3}, {7, -9}}) {
        SCOPED_TRACE(int(row.detune));
        chip.reset();
        opn_voice_t voice;
        voice.detune_multiple = uint8_t(row.detune << 4 | 1);
        opn_voice(chip, 0, voice);
        // One step is about 0.053 Hz, so the tolerance of 0.01 Hz tells neighbouring steps apart.
        // With no detune the result is 8304 * 55555 / 2^20 = 439.96 Hz.
        double expected = (8304 + row.steps) * 55555.0 / (1 << 20);
        EXPECT_NEAR(measure_frequency(render_slot(chip, 55555 / 2), 55555), expected, 0.01);
    }
    // This checks only the arithmetic: 1038 / 2^17 is the same ratio as 8304 / 2^20.
    EXPECT_NEAR(1038 * 55555.0 / (1 << 17), 439.96, 0.01);
}

TEST_F(opn2_fixture, pitch_over_blocks_and_multiples) {
    struct row_t {
        uint32_t block, multiple;
        double factor; // multiple 0 is one half
    };
    const row_t rows[] = {
        {0, 1, 1}, {1, 1, 1}, {2, 1, 1}, {3, 1, 1}, {4, 1, 1}, {5, 1, 1},
        {6, 1, 1}, {7, 1, 1}, {4, 0, 0.5}, {5, 3, 3}, {2, 15, 15},
    };
    for (const row_t& row : rows) {
        SCOPED_TRACE(::testing::Message() << "block " << row.block << " multiple " << row.multiple);
        // Block 4 with multiple 1 gives 600 * 16 * 55555 / 2^21 = 254.3 Hz. The rows run from 15.9
        // Hz to about 2035 Hz, which is why the tolerance below is relative.
        double expected = 600 * double(1 << row.block) * row.factor * 55555 / (1 << 21);
        chip.reset();
        opn_voice_t voice;
        voice.fnum = 600;
        voice.block = row.block;
        voice.detune_multiple = uint8_t(row.multiple);
        opn_voice(chip, 0, voice);
        double measured = measure_frequency(render_slot(chip, samples_for(expected, 55555)), 55555);
        EXPECT_NEAR(measured, expected, expected * 2e-4);
    }
}

// Six silent channels add 4 each: 24 * 8192 / 390 = 504.
TEST_F(opn2_fixture, silence_sits_at_504) {
    for (const auto& record : render(chip, 100)) {
        ASSERT_EQ(record.data[0], 504);
        ASSERT_EQ(record.data[1], 504);
    }
}

TEST_F(opn2_fixture, dac_replaces_channel_6) {
    struct row_t {
        uint8_t high, low, pan;
        int32_t left, right; // (5 * 4 + step(value)) * 8192 / 390
    };
    // The value is the high byte doubled, plus bit 3 of the low byte, minus 256. Its step is value
    // + 4 from zero up and value - 3 below zero. So 255 gives (20 + 259) * 8192 / 390 = 5860, and
    // -256 gives (20 - 259) * 8192 / 390 = -5020.
    const row_t rows[] = {
        {0x80, 0x00, 0xC0, 504, 504},     // value 0
        {0x00, 0x00, 0xC0, -5020, -5020}, // value -256
        {0xFF, 0x08, 0xC0, 5860, 5860},   // value 255
        {0xFF, 0x00, 0xC0, 5839, 5839},   // value 254
        {0x00, 0x00, 0x80, -5020, 504},   // right side panned off adds 4
    };
    for (const row_t& row : rows) {
        SCOPED_TRACE(::testing::Message() << int(row.high) << " " << int(row.low) << " " << int(row.pan));
        chip.reset();
        write_register(chip, 0x1B6, row.pan);
        write_register(chip, 0x2B, 0x80);
        write_register(chip, 0x2A, row.high);
        write_register(chip, 0x2C, row.low);
        auto record = render(chip, 1)[0];
        EXPECT_EQ(record.data[0], row.left);
        EXPECT_EQ(record.data[1], row.right);
    }
}

TEST_F(opn2_fixture, dac_mutes_channel_6_while_its_envelope_runs) {
    opn_voice(chip, 5, {});
    render(chip, 10);
    EXPECT_GT(peak(render_slot(chip, 200)), 2000);
    write_register(chip, 0x2B, 0x80);
    // 80h is DAC value 0, so channel 6 adds the same 4 as a silent channel and the sum stays at
    // 504.
    write_register(chip, 0x2A, 0x80);
    for (const auto& record : render(chip, 200))
        ASSERT_EQ(record.data[0], 504);
    // Operator 23 is the last one of channel 6. Its envelope keeps running behind the DAC, so the
    // voice is heard again below without a new key-on.
    EXPECT_EQ(chip.engine().debug_operator(23)->state(), vorn::EG_SUSTAIN);
    write_register(chip, 0x2B, 0x00);
    EXPECT_GT(peak(render_slot(chip, 200)), 2000);
}

TEST_F(opn2_fixture, a_side_panned_off_still_adds_4) {
    opn_voice_t voice;
    voice.pan = 0x80;
    opn_voice(chip, 0, voice);
    std::vector<vorn::ym2612::output_data> records = render(chip, 500);
    int32_t left_peak = 0;
    for (const auto& record : records) {
        left_peak = std::max(left_peak, record.data[0]);
        ASSERT_EQ(record.data[1], 504);
    }
    EXPECT_GT(left_peak, 5000);
}

// Algorithm 7 with all four operators in phase clamps every channel to
// +256 and -257 at the peaks.
TEST_F(opn2_fixture, six_extreme_channels_reach_plus_and_minus_32768) {
    opn_voice_t voice;
    voice.loud = 0xF;
    for (uint32_t channel = 0; channel < 6; channel++)
        opn_voice(chip, channel, voice);
    std::vector<vorn::ym2612::output_data> records = render(chip, 2000);
    int32_t high = 0, low = 0;
    for (const auto& record : records) {
        high = std::max(high, record.data[0]);
        low = std::min(low, record.data[0]);
    }
    // At the peaks each channel adds 256 + 4 = 260 or -257 - 3 = -260, and 1560 * 8192 / 390 is
    // exactly 32768. The positive peak does not fit in a signed 16-bit sample.
    EXPECT_EQ(high, 32768);
    EXPECT_EQ(low, -32768);
}

TEST_F(opn2_fixture, data_through_the_other_bank_port_is_ignored) {
    host.busy.clear();
    // Data counts only through the port of the bank whose address was latched last. Both crossed
    // pairs below must leave the registers and the busy record untouched.
    chip.write_address(0x2A);
    chip.write_data_hi(0x12);
    chip.write_address_hi(0x30);
    chip.write_data(0x34);
    EXPECT_TRUE(host.busy.empty());
    EXPECT_EQ(chip.engine().regs().read(0x130), 0);
    EXPECT_EQ(render(chip, 1)[0].data[0], 504);

    chip.write_address_hi(0x2A);
    chip.write_data_hi(0x56);
    // In the high bank 2Ah is an ordinary FM map address, 12Ah, and not the DAC data register.
    EXPECT_EQ(chip.engine().regs().read(0x12A), 0x56);
    chip.write(0, 0x30);
    chip.write(1, 0x71);
    EXPECT_EQ(chip.engine().regs().read(0x30), 0x71);
    // Only the two accepted data writes report busy time; address writes report none.
    EXPECT_EQ(host.busy, (std::vector<uint32_t>{192, 192}));
}

TEST_F(opn2_fixture, status_and_reads) {
    EXPECT_EQ(chip.read(0), 0x00);
    host.busy_answer = true;
    EXPECT_EQ(chip.read(0), 0x80);
    for (uint32_t offset : {1u, 2u, 3u})
        EXPECT_EQ(chip.read(offset), 0) << offset;
    host.busy_answer = false;
    write_register(chip, 0x27, 0x05); // timer A running, flag enabled
    host.expire(0);
    EXPECT_EQ(chip.read(0), 0x01);
    // Without the enable bit an expiry raises no flag.
    write_register(chip, 0x27, 0x13);
    host.expire(1);
    EXPECT_EQ(chip.read(0), 0x00);
}

TEST_F(opn2_fixture, csm_keys_only_the_first_operator_of_channel_3) {
    // 81h selects CSM mode and runs timer A, whose expiry then keys channel 3.
    write_register(chip, 0x27, 0x81);
    host.expire(0);
    render(chip, 1);
    for (uint32_t op = 0; op < 24; op++) {
        SCOPED_TRACE(op);
        EXPECT_EQ(chip.engine().debug_operator(op)->state(), op == 2 ? vorn::EG_ATTACK : vorn::EG_RELEASE);
    }
    write_register(chip, 0x30, 0x01);
    render(chip, 1);
    // The write to 30h is no key-off; the key-on made by the timer has lapsed on its own by the
    // next sample.
    EXPECT_EQ(chip.engine().debug_operator(2)->state(), vorn::EG_RELEASE);
}

// Envelope steps come every third sample. At block 0 with F-number 600 the
// key code is 0, so the rates are 2 * AR, 2 * DR and 4 * RR + 2.
struct opn2_envelope : opn2_fixture {
    // Operators are numbered in register order, so operator 9 of channel 0 answers to offset 0Ch:
    // 5Ch, 6Ch and 8Ch.
    const vorn::ym2612::fm_engine::operator_t& carrier() const { return *chip.engine().debug_operator(9); }
    // The rates overwrite those set by opn_voice before 28h is written, so the note starts with
    // the rates under test.
    void key_on(uint8_t attack, uint8_t decay, uint8_t sustain_release) {
        opn_voice_t voice;
        voice.fnum = 600;
        voice.block = 0;
        opn_voice(chip, 0, voice);
        write_register(chip, 0x5C, attack);
        write_register(chip, 0x6C, decay);
        write_register(chip, 0x8C, sustain_release);
        write_register(chip, 0x28, 0xF0);
    }
    // Renders before it tests, so the count is at least 1 and a later call goes on from where the
    // last one stopped. A result of 0 means the condition was not met within 99,999 samples.
    template <class predicate_t>
    uint32_t samples_until(predicate_t done) {
        for (uint32_t n = 1; n < 100000; n++) {
            render(chip, 1);
            if (done())
                return n;
        }
        return 0;
    }
};

TEST_F(opn2_envelope, attack_decay_and_release_in_envelope_steps) {
    // Rate 48: 73 attack steps from 3FFh; then one unit a step, and the
    // step after reaching sustain level 1 (32 units) enters the sustain.
    key_on(0x18, 0x18, 0x1F);
    // The tolerance covers where the key-on falls within the three-sample step. The next count
    // starts right on a step, so it can be exact: 33 steps, 99 samples.
    EXPECT_NEAR(samples_until([&] { return carrier().attenuation() == 0; }), 3 * 73, 2);
    EXPECT_EQ(samples_until([&] { return carrier().state() == vorn::EG_SUSTAIN; }), 3 * 33u);

    // Release rate 62: eight units a step.
    chip.reset();
    key_on(0x1F, 0x00, 0x0F);
    render(chip, 10);
    write_register(chip, 0x28, 0x00);
    // From full level, 1023 units at eight a step take 128 steps, or 384 samples.
    EXPECT_NEAR(samples_until([&] { return carrier().attenuation() == 0x3FF; }), 3 * 128, 2);
}

TEST_F(opn2_envelope, release_time_doubles_for_every_four_rate_steps) {
    uint32_t previous = 0;
    // Release rates 9, 10 and 11 become rates 38, 42 and 46, each four apart.
    for (uint8_t release_rate : {9, 10, 11}) {
        SCOPED_TRACE(int(release_rate));
        chip.reset();
        key_on(0x1F, 0x00, release_rate);
        render(chip, 10);
        write_register(chip, 0x28, 0x00);
        uint32_t samples = samples_until([&] { return carrier().attenuation() == 0x3FF; });
        if (previous != 0)
            EXPECT_NEAR(double(previous) / samples, 2.0, 0.02);
        previous = samples;
    }
    // Rate 46 moves every step by 0, 1, 1, 1: 1,364 steps.
    EXPECT_NEAR(previous, 3 * 1364, 6);
}

// SSG-EG on the carrier, heard through its output attenuation.
struct ssg_fixture : opn2_fixture {
    // Unlike attenuation(), this includes the inversion made by SSG-EG, so it follows what is
    // heard.
    uint32_t heard() const { return chip.engine().debug_operator(9)->envelope_attenuation(0); }
    void start(uint8_t mode) {
        opn_voice(chip, 0, {});
        write_register(chip, 0x60 + 12, 0x14); // decay rate 20
        write_register(chip, 0x80 + 12, 0xF0); // sustain level 15: decay all the way
        write_register(chip, 0x90 + 12, uint8_t(0x08 | mode));
        write_register(chip, 0x28, 0xF0);
    }
};

TEST_F(ssg_fixture, hold_modes_end_silent_or_full) {
    struct row_t {
        uint8_t mode;
        uint32_t final_attenuation;
    };
    // All four modes have the hold bit set. Bit 1 flips the final level and bit 2 inverts the
    // shape, so modes 1 and 7 end silent while 3 and 5 end at full level. The second render shows
    // that the level stays put.
    for (row_t row : {row_t{1, 0x3FF}, {3, 0}, {5, 0}, {7, 0x3FF}}) {
        SCOPED_TRACE(int(row.mode));
        chip.reset();
        start(row.mode);
        render(chip, 20000);
        EXPECT_EQ(heard(), row.final_attenuation);
        render(chip, 5000);
        EXPECT_EQ(heard(), row.final_attenuation);
    }
}

TEST_F(ssg_fixture, repeating_modes_saw_or_alternate) {
    struct row_t {
        uint8_t mode;
        bool jumps; // the sawtooth jumps back, the triangle turns
    };
    for (row_t row : {row_t{0, true}, {2, false}, {4, true}, {6, false}}) {
        SCOPED_TRACE(int(row.mode));
        chip.reset();
        start(row.mode);
        render(chip, 1); // past the key-on
        uint32_t previous = heard(), largest_step = 0, lowest = 0x3FF, highest = 0;
        for (int n = 0; n < 20000; n++) {
            render(chip, 1);
            uint32_t now = heard();
            // The values are unsigned, so the smaller is taken from the larger to keep the
            // difference from wrapping.
            largest_step = std::max(largest_step, now > previous ? now - previous : previous - now);
            lowest = std::min(lowest, now);
            highest = std::max(highest, now);
            previous = now;
        }
        EXPECT_LE(lowest, 0x10u);
        EXPECT_GE(highest, 0x1F0u);
        // The heard level covers roughly 0 to 200h. A sawtooth crosses nearly all of it in one
        // sample, well over 100h, while a triangle turns round in small steps.
        EXPECT_EQ(largest_step > 0x100, row.jumps);
    }
}

TEST_F(ssg_fixture, release_starts_from_the_heard_level) {
    start(0x5);
    render(chip, 100);
    uint32_t before = heard();
    ASSERT_GT(before, 0x10u);
    write_register(chip, 0x28, 0x00);
    render(chip, 1);
    // Mode 5 is inverted, so the release has to take over the inverted level; starting from the
    // raw one would make the output jump. The 64 units allow for the release already moving.
    EXPECT_NEAR(double(heard()), double(before), 64);
}

// The DAC alone shows each output stage's formula.
template <class chip_t>
std::pair<int32_t, int32_t> dac_only(uint8_t high, uint8_t pan) {
    // A new host and chip for every call keep one row's DAC settings out of the next.
    test_host host;
    chip_t chip(host);
    chip.reset();
    write_register(chip, 0x1B6, pan);
    write_register(chip, 0x2B, 0x80);
    write_register(chip, 0x2A, high);
    auto record = render(chip, 1)[0];
    return {record.data[0], record.data[1]};
}

TEST(ym2612, linear_and_full_resolution_variants) {
    struct row_t {
        uint8_t high;
        int32_t value;
    };
    // The linear variant gives value * 128 / 6, cut toward zero: 254 becomes 5418 and -256 becomes
    // -5461. The full-resolution one halves the value, so 254 becomes 127. In both, the side
    // panned off is exactly 0, with no added 4.
    for (row_t row : {row_t{0x80, 0}, {0x00, -256}, {0xFF, 254}, {0x81, 2}, {0x7F, -2}}) {
        SCOPED_TRACE(row.value);
        EXPECT_EQ(dac_only<vorn::ym2612_linear>(row.high, 0x80),
                  std::make_pair(row.value * 128 / 6, 0));
        EXPECT_EQ(dac_only<vorn::ym2612_fullres>(row.high, 0x40),
                  std::make_pair(0, row.value >> 1));
    }
}

TEST(ym2612, full_resolution_channels_use_14_bits) {
    test_host host;
    vorn::ym2612_fullres chip(host);
    chip.reset();
    opn_voice(chip, 0, {});
    // The peak is 4084. Dropping the low five bits of 8168 first would leave 8160 and a peak of
    // 4080.
    EXPECT_EQ(peak(render_slot(chip, 2000)), 8168 / 2);
}

} // namespace
