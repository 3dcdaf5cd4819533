/*
 * Exercises a YMF262 core through its bus ports and checks register contents, envelope states and
 * rendered samples. The fixture joins a recording host to a chip that is reset before each test.
 * Most tests choose a mode through 105h or 104h, key a voice with the shared helpers, then render
 * and look at the peak or the exact samples. Tests that inspect envelope states render one sample
 * after the key write first.
 */
#include "audio/fm/ymf262.h"

#include "chip_helpers.h"
#include "signal.h"
#include "test_host.h"

#include <gtest/gtest.h>

namespace {

using namespace vorn_test;

struct opl3_fixture : ::testing::Test {
    opl3_fixture() {
        chip.reset();
        // Cleared after the reset, so a test counts only the mode writes it causes itself.
        host.mode_writes.clear();
    }
    std::vector<int32_t> slot(uint32_t samples, int index) { return render_slot(chip, samples, index); }
    // Declared before the chip, which is built from it: members are constructed in declaration
    // order and destroyed in reverse.
    test_host host;
    vorn::ymf262 chip{host};
};

TEST_F(opl3_fixture, bus_and_status) {
    // 14320000 / 288 = 49722.2, cut to a whole number.
    EXPECT_EQ(chip.sample_rate(14320000), 49722u);
    host.busy.clear();
    chip.write(0, 0x20);
    chip.write(1, 0x01);
    chip.write(2, 0x20);
    chip.write(3, 0x01);
    // Address and data writes on both port pairs cost the same: four writes, four periods of 256.
    EXPECT_EQ(host.busy, (std::vector<uint32_t>(4, 256)));
    EXPECT_EQ(chip.read(0), 0x00);
    for (uint32_t offset : {1u, 2u, 3u})
        EXPECT_EQ(chip.read(offset), 0xFF) << offset;
}

TEST_F(opl3_fixture, high_bank_needs_new_except_for_05h) {
    // With NEW clear the high-bank address 04h falls back to the low bank, so the value lands in
    // 004h and is logged as a mode write, while 104h stays 0.
    chip.write_address_hi(0x04);
    chip.write_data(0x01);
    EXPECT_EQ(host.mode_writes, (std::vector<uint8_t>{0x01}));
    EXPECT_EQ(chip.engine().regs().read(0x04), 0x01);
    EXPECT_EQ(chip.engine().regs().read(0x104), 0x00);

    // Address 05h must get through with NEW clear, or NEW itself could never be set.
    chip.write_address_hi(0x05);
    chip.write_data(0x01);
    EXPECT_EQ(chip.engine().regs().newflag(), 1u);

    // 104h is an ordinary register, not the mode register.
    chip.write_address_hi(0x04);
    chip.write_data(0x01);
    EXPECT_EQ(host.mode_writes.size(), 1u);
    EXPECT_EQ(chip.engine().regs().read(0x104), 0x01);
}

TEST_F(opl3_fixture, outputs_follow_c0h_only_with_new_set) {
    opl_sine_voice(chip, 0, 580, 4);
    // C0h as the routing value selects outputs C and D; bits 4 and 5 would select A and B.
    opl_set_channel(chip, 0, 580, 4, 0xC0);
    // Each call renders 500 further samples of the same sounding voice, so the register writes
    // between calls change only the routing.
    auto peaks = [&] {
        std::vector<vorn::ymf262::output_data> records = render(chip, 500);
        std::vector<int32_t> result(4);
        for (int s = 0; s < 4; s++) {
            std::vector<int32_t> values;
            for (const auto& record : records)
                values.push_back(record.data[s]);
            result[s] = peak(values);
        }
        return result;
    };
    // NEW clear: A and B only, whatever C0h holds.
    std::vector<int32_t> clear = peaks();
    EXPECT_GT(clear[0], 4000);
    EXPECT_EQ(clear[0], clear[1]);
    EXPECT_EQ(clear[2], 0);
    EXPECT_EQ(clear[3], 0);

    write_register(chip, 0x105, 0x01);
    std::vector<int32_t> set = peaks();
    EXPECT_EQ(set[0], 0);
    EXPECT_EQ(set[1], 0);
    EXPECT_GT(set[2], 4000);
    EXPECT_EQ(set[2], set[3]);

    write_register(chip, 0xC0, 0x00);
    EXPECT_EQ(peaks(), (std::vector<int32_t>{0, 0, 0, 0}));
}

TEST_F(opl3_fixture, high_waveforms_need_new) {
    auto render_waveform = [&](uint8_t waveform) {
        chip.reset();
        opl_operator_t carrier = opl_loud_carrier;
        carrier.waveform = waveform;
        opl_sine_voice(chip, 0, 580, 4, carrier);
        return slot(1000, 0);
    };
    for (uint8_t waveform = 4; waveform < 8; waveform++) {
        SCOPED_TRACE(int(waveform));
        // With NEW clear only the low two waveform bits count: 6 must sound exactly like 2. The
        // reset in the lambda starts both renders from the same state, so whole vectors can be
        // compared.
        EXPECT_EQ(render_waveform(waveform), render_waveform(waveform - 4));
    }
    std::vector<int32_t> plain_sine = render_waveform(0);
    write_register(chip, 0x105, 0x01);
    opl_operator_t carrier = opl_loud_carrier;
    carrier.waveform = 4;
    opl_sine_voice(chip, 0, 580, 4, carrier);
    EXPECT_NE(slot(1000, 0), plain_sine);
}

TEST_F(opl3_fixture, paired_channels_play_as_one_four_operator_channel) {
    write_register(chip, 0x105, 0x01);
    write_register(chip, 0x104, 0x01);
    render(chip, 1);
    // The second channel of the pair owns no operators.
    opl_set_operator(chip, 3, 0, opl_loud_carrier);
    opl_set_operator(chip, 3, 1, opl_loud_carrier);
    opl_set_channel(chip, 3, 580, 4, 0x31);
    EXPECT_EQ(peak(slot(500, 0)), 0);

    opl_set_channel(chip, 0, 580, 4, 0x31);
    render(chip, 1);
    // Operators 0 and 3 are channel 0's own; 6 and 9 are channel 3's when unpaired. One key-on of
    // channel 0 must start all four.
    for (uint32_t op : {0u, 3u, 6u, 9u})
        EXPECT_NE(chip.engine().debug_operator(op)->state(), vorn::EG_RELEASE) << op;
    // Only channel 3's operators were given a loud voice, so the sound heard here is theirs,
    // started by channel 0.
    EXPECT_GT(peak(slot(500, 0)), 4000);
}

TEST_F(opl3_fixture, high_bank_rhythm_register_keys_nothing) {
    write_register(chip, 0x105, 0x01);
    // 3Fh is rhythm mode plus all five drum keys. Operators 12 to 17 belong to channels 6 to 8,
    // which the drums use, and must stay released until the low-bank BDh is written.
    write_register(chip, 0x1BD, 0x3F);
    render(chip, 1);
    for (uint32_t op = 12; op < 18; op++)
        EXPECT_EQ(chip.engine().debug_operator(op)->state(), vorn::EG_RELEASE) << op;
    write_register(chip, 0xBD, 0x3F);
    render(chip, 1);
    for (uint32_t op = 12; op < 18; op++)
        EXPECT_EQ(chip.engine().debug_operator(op)->state(), vorn::EG_ATTACK) << op;
}

// The bass drum is the FM voice of channel 7, doubled and not clamped.
TEST_F(opl3_fixture, bass_drum_is_channel_7_doubled) {
    opl_operator_t modulator = opl_loud_carrier;
    modulator.ksl_total_level = 0x10;
    opl_set_operator(chip, 6, 0, modulator);
    opl_set_operator(chip, 6, 1, opl_loud_carrier);
    opl_set_channel(chip, 6, 580, 4, 0x30);
    std::vector<int32_t> melodic = slot(600, 0);

    // Both renders begin right after a reset, so their samples line up one for one.
    chip.reset();
    opl_set_operator(chip, 6, 0, modulator);
    opl_set_operator(chip, 6, 1, opl_loud_carrier);
    opl_set_channel(chip, 6, 580, 4, 0x30, false);
    // The note is started from BDh: 30h is rhythm mode with the bass drum key.
    write_register(chip, 0xBD, 0x30);
    std::vector<int32_t> drum = slot(600, 0);

    EXPECT_GT(peak(melodic), 4000);
    for (size_t i = 0; i < drum.size(); i++)
        ASSERT_EQ(drum[i], 2 * melodic[i]) << i;
}

TEST_F(opl3_fixture, eighteen_loud_channels_stay_in_range) {
    write_register(chip, 0x105, 0x01);
    for (uint32_t channel = 0; channel < 18; channel++) {
        opl_set_operator(chip, channel, 0, opl_loud_carrier);
        opl_set_operator(chip, channel, 1, opl_loud_carrier);
        // F1h routes the channel to all four outputs and adds both operators. Even at 4000 a
        // channel, 18 channels in step would sum to 72000, so the output has to stop at exactly
        // the 16-bit limits.
        opl_set_channel(chip, channel, 580, 4, 0xF1);
    }
    std::vector<vorn::ymf262::output_data> records = render(chip, 2000);
    int32_t high = 0, low = 0;
    for (const auto& record : records) {
        for (int32_t value : record.data) {
            high = std::max(high, value);
            low = std::min(low, value);
        }
    }
    EXPECT_EQ(high, 32767);
    EXPECT_EQ(low, -32768);
}

} // namespace
