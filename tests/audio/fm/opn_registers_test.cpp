/*
 * Checks how register writes to the FM register file turn into channel frequencies, key-on events,
 * LFO output and the values cached for an operator. Writes go through write_map, whose index
 * carries the bank in bit 8, so 1A4h is A4h of the second bank. Tests of pitch and envelope values
 * write the registers first and then call cache_operator_data, which fills a separate structure,
 * so it has to be called again after further writes. The LFO tests step clock_noise_and_lfo once
 * per sample and read lfo_am_offset after it. Each test builds its own register file, so no state
 * passes between them.
 */
#include "audio/fm/opn_registers.h"

#include "chip_helpers.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using opna_registers = vorn::opn_registers_base<true>;
using opn_registers = vorn::opn_registers_base<false>;

using vorn_test::write_map;
using vorn_test::write_result_t;

TEST(opn_registers, frequency_latch) {
    opna_registers regs;
    regs.reset();
    // The high byte waits in the latch until the low-byte write joins both as 2269h; that write
    // also uses the latch up.
    write_map(regs, 0xA4, 0x22);
    write_map(regs, 0xA0, 0x69);
    EXPECT_EQ(regs.ch_block_freq(0), 0x2269u);
    // A low byte without a pending high byte is dropped.
    write_map(regs, 0xA0, 0x11);
    EXPECT_EQ(regs.ch_block_freq(0), 0x2269u);
    // The latch is shared by the bank's channels; the last high byte wins.
    write_map(regs, 0xA4, 0x05);
    write_map(regs, 0xA4, 0x13);
    // The low byte's address picks the channel: A1h sends the byte latched through A4h to channel
    // 1, and channel 0 keeps its value.
    write_map(regs, 0xA1, 0x44);
    EXPECT_EQ(regs.ch_block_freq(1), 0x1344u);
    EXPECT_EQ(regs.ch_block_freq(0), 0x2269u);
    // Bank 1 has its own latch.
    write_map(regs, 0x1A4, 0x01);
    // Bank 0's latch is empty after the A1h write, so this byte is dropped. The 01h waiting in
    // bank 1 survives it and joins the 1A2h write as 0102h.
    write_map(regs, 0xA2, 0x77);
    write_map(regs, 0x1A2, 0x02);
    EXPECT_EQ(regs.ch_block_freq(2), 0x0000u);
    EXPECT_EQ(regs.ch_block_freq(0x102), 0x0102u);
    // Neither A3h nor the latches themselves are stored.
    write_map(regs, 0xA3, 0x55);
    write_map(regs, 0xB8, 0x55);
    EXPECT_EQ(regs.read(0xA3), 0);
    EXPECT_EQ(regs.read(0xB8), 0);
}

TEST(opn_registers, key_on_register) {
    struct row_t {
        uint16_t index;
        uint8_t data;
        write_result_t opna, opn;
    };
    // 0xDEAD marks an output that the write left untouched.
    const write_result_t none = {false, 0xDEAD, 0xDEAD};
    // The high nibble is the operator mask and the low two bits pick the channel. Value 3 there
    // gives no key event and leaves the mask alone. Bit 2 adds 3 to the channel with two banks and
    // is ignored with one: F6h means 2 + 3 = 5 on the first and 2 on the second.
    const row_t rows[] = {
        {0x28, 0xF0, {true, 0, 0xF}, {true, 0, 0xF}},
        {0x28, 0xF3, {false, 3, 0xDEAD}, {false, 3, 0xDEAD}},
        {0x28, 0xF4, {true, 3, 0xF}, {true, 0, 0xF}},
        {0x28, 0xF6, {true, 5, 0xF}, {true, 2, 0xF}},
        {0x28, 0x10, {true, 0, 0x1}, {true, 0, 0x1}},
        {0x28, 0x41, {true, 1, 0x4}, {true, 1, 0x4}},
        {0x128, 0xF0, none, none},
    };
    for (const row_t& row : rows) {
        SCOPED_TRACE(::testing::Message() << row.index << " " << int(row.data));
        opna_registers opna;
        write_result_t a = write_map(opna, row.index, row.data);
        EXPECT_EQ(a.keyed, row.opna.keyed);
        EXPECT_EQ(a.channel, row.opna.channel);
        EXPECT_EQ(a.opmask, row.opna.opmask);
        // Index 128h lies in the second bank, so it is tried on the two-bank variant alone.
        if (row.index < 0x100) {
            opn_registers opn;
            write_result_t b = write_map(opn, row.index, row.data);
            EXPECT_EQ(b.keyed, row.opn.keyed);
            EXPECT_EQ(b.channel, row.opn.channel);
            EXPECT_EQ(b.opmask, row.opn.opmask);
        }
    }
}

TEST(opn_registers, reset_turns_both_outputs_on) {
    opna_registers regs;
    // Puts a nonzero value in first, so that the 0 expected at 30h has to come from reset.
    write_map(regs, 0x30, 0x12);
    regs.reset();
    for (uint32_t index = 0; index < opna_registers::REGISTERS; index++) {
        // The mask applies the same rule to either bank, so 1B4h to 1B6h must also come back as
        // C0h.
        bool output = (index & 0xFF) >= 0xB4 && (index & 0xFF) <= 0xB6;
        ASSERT_EQ(regs.read(uint16_t(index)), output ? 0xC0 : 0x00) << index;
    }
}

// Samples from one LFO position to the next, and the whole cycle.
TEST(opn_registers, lfo_rates) {
    struct row_t {
        uint8_t rate;
        // A cycle is 128 positions of step samples: 108 * 128 = 13,824 and 5 * 128 = 640. The
        // first change comes two samples later than a normal step, at 110 and 7.
        uint32_t first_step, step, cycle;
    };
    // Rate 0: 13,824 samples, 4.02 Hz at 55,555 Hz.
    for (row_t row : {row_t{0, 110, 108, 13824}, {7, 7, 5, 640}}) {
        SCOPED_TRACE(int(row.rate));
        opna_registers regs;
        regs.reset();
        write_map(regs, 0x22, uint8_t(0x08 | row.rate));
        write_map(regs, 0xB4, 0xF0); // AM sensitivity 3
        std::vector<uint32_t> am;
        // Long enough for the last entry compared below, am[first_change + 2 * cycle - 1].
        for (uint32_t i = 0; i < row.first_step + 2 * row.cycle; i++) {
            regs.clock_noise_and_lfo();
            am.push_back(regs.lfo_am_offset(0));
        }
        // AM starts at its top (126) and falls one step per position.
        uint32_t first_change = 0;
        while (am[first_change] == am[0])
            first_change++;
        EXPECT_EQ(am[0], 126u);
        // Entry i is the offset after clock i + 1, hence the added 1.
        EXPECT_EQ(first_change + 1, row.first_step);
        uint32_t second_change = first_change;
        while (am[second_change] == am[first_change])
            second_change++;
        EXPECT_EQ(second_change - first_change, row.step);
        for (uint32_t i = first_change; i < first_change + row.cycle; i++)
            ASSERT_EQ(am[i], am[i + row.cycle]) << i;
        // Rules out a true period of half the expected one, which the comparison above would also
        // accept.
        EXPECT_NE(am[first_change + row.cycle / 2], am[first_change]);
    }
}

TEST(opn_registers, am_sensitivity_offsets) {
    // The peak of 126 is shifted right by 3, 1 or 0 bits for sensitivities 1 to 3: 15, 63 and 126.
    // Sensitivity 0 gives no offset.
    const uint32_t expected[4] = {0, 15, 63, 126};
    for (uint8_t sensitivity = 0; sensitivity < 4; sensitivity++) {
        SCOPED_TRACE(int(sensitivity));
        opna_registers regs;
        regs.reset();
        write_map(regs, 0x22, 0x0F);
        write_map(regs, 0xB4, uint8_t(0xC0 | (sensitivity << 4)));
        uint32_t top = 0;
        // At rate 7 a cycle lasts 640 samples, so 700 are sure to pass the peak.
        for (int i = 0; i < 700; i++) {
            regs.clock_noise_and_lfo();
            top = std::max(top, regs.lfo_am_offset(0));
        }
        EXPECT_EQ(top, expected[sensitivity]);
    }
    // With the LFO off the counter is held and no offset remains.
    opna_registers regs;
    regs.reset();
    write_map(regs, 0xB4, 0xF0);
    EXPECT_EQ(regs.clock_noise_and_lfo(), 0);
    EXPECT_EQ(regs.lfo_am_offset(0), 0u);
}

TEST(opn_registers, operator_cache) {
    struct row_t {
        uint8_t r30, r50, r80, a4, a0;
        // Counted in halves: register value 1 is stored as 2 and 15 as 30.
        uint32_t multiple;
        // Bits 4 to 6 of 30h select it. Values 5 to 7 negate columns 1 to 3, so 5Fh gives -3 where
        // 11h gives 3.
        int32_t detune;
        uint32_t sustain, attack_rate, release_rate;
    };
    // Attack is twice the register value plus the key scaling, cut to 63: 5 gives 10 + 2 = 12, and
    // 31 gives 62 + 2, held at 63. An attack of 0 stays 0 without the scaling. Release is four
    // times the value plus 2, then scaled the same way, so 15 at key code 31 gives 62 + 31, again
    // held at 63.
    const row_t rows[] = {
        // Block 4, F-number 1038: key code 18, rate scaling 18 >> 3 = 2.
        {0x00, 0x00, 0x00, 0x24, 0x0E, 1, 0, 0, 0, 4},        // multiple 0 halves; release 0 is rate 2 + 2
        {0x11, 0x1F, 0x10, 0x24, 0x0E, 2, 3, 32, 63, 4},      // detune column 1
        {0x5F, 0x05, 0xF0, 0x24, 0x0E, 30, -3, 992, 12, 4},   // negative detune; sustain 15 is 31 * 32
        // Block 7, F-number 7FFh: key code 31.
        {0x31, 0xC1, 0x0F, 0x3F, 0xFF, 2, 22, 0, 33, 63},     // key scaling 3 adds 31
        {0x01, 0x1F, 0x0F, 0x3F, 0xFF, 2, 0, 0, 63, 63},      // key scaling 0 adds 31 >> 3
    };
    for (const row_t& row : rows) {
        SCOPED_TRACE(::testing::Message() << "30h=" << int(row.r30) << " 50h=" << int(row.r50));
        opna_registers regs;
        regs.reset();
        write_map(regs, 0x30, row.r30);
        write_map(regs, 0x50, row.r50);
        write_map(regs, 0x80, row.r80);
        write_map(regs, 0xA4, row.a4);
        write_map(regs, 0xA0, row.a0);
        vorn::opdata_cache cache;
        regs.cache_operator_data(0, 0, cache);
        EXPECT_EQ(cache.multiple, row.multiple);
        EXPECT_EQ(cache.detune, row.detune);
        EXPECT_EQ(cache.eg_sustain, row.sustain);
        EXPECT_EQ(cache.eg_rate[vorn::EG_ATTACK], row.attack_rate);
        EXPECT_EQ(cache.eg_rate[vorn::EG_RELEASE], row.release_rate);
    }
}

TEST(opn_registers, phase_step_with_vibrato_and_wrapping_detune) {
    opna_registers regs;
    regs.reset();
    write_map(regs, 0x30, 0x01);
    write_map(regs, 0xB4, 0xC7); // PM sensitivity 7
    write_map(regs, 0xA4, 0x07);
    write_map(regs, 0xA0, 0xFF);
    vorn::opdata_cache cache;
    regs.cache_operator_data(0, 0, cache);
    // Without vibrato, 7FFh is doubled to FFEh and block 0 shifts it right by 2, which gives 3FFh.
    EXPECT_EQ(regs.compute_phase_step(0, 0, cache, 0), 0x3FFu);
    // 7FFh at the deepest step: ((7Fh >> 1) + 7Fh) = BEh taken off.
    EXPECT_EQ(regs.compute_phase_step(0, 0, cache, -7), (0xFFEu - 0xBE) >> 2);
    // Upwards the sum overflows 12 bits: FFEh + BEh = 10BCh is cut to BCh, so the step drops to
    // 2Fh instead of rising.
    EXPECT_EQ(regs.compute_phase_step(0, 0, cache, 7), ((0xFFEu + 0xBE) & 0xFFF) >> 2);

    // A negative detune larger than the step wraps within 17 bits.
    write_map(regs, 0x30, 0x71);
    // PM sensitivity goes back to 0, and the step is then read from the cache itself.
    write_map(regs, 0xB4, 0xC0);
    write_map(regs, 0xA4, 0x00);
    write_map(regs, 0xA0, 0x01);
    regs.cache_operator_data(0, 0, cache);
    EXPECT_EQ(cache.phase_step, 0x1FFFEu); // 0 - 2 at key code 0, column 3
}

TEST(opn_registers, channel_3_multi_frequency) {
    opna_registers regs;
    regs.reset();
    // High-byte address first, as the latch needs, in the order of operators 1 to 4. Operator 4
    // uses the channel's ordinary pair, A6h and A2h.
    const uint16_t pairs[4][2] = {{0xAD, 0xA9}, {0xAE, 0xAA}, {0xAC, 0xA8}, {0xA6, 0xA2}};
    for (int i = 0; i < 4; i++) {
        write_map(regs, pairs[i][0], uint8_t(0x10 + i));
        write_map(regs, pairs[i][1], 0x20);
    }
    write_map(regs, 0x1A6, 0x17);
    write_map(regs, 0x1A2, 0x20);
    // Bit 6 gives the operators of channel 3 their own frequencies. The high bytes 10h to 13h
    // differ, so a swapped pair would show.
    write_map(regs, 0x27, 0x40);
    // Operators 1, 2, 3 and 4 of channel 3 at offsets 2, 10, 6 and 14.
    const uint32_t operators[4] = {2, 10, 6, 14};
    vorn::opdata_cache cache;
    for (int i = 0; i < 4; i++) {
        regs.cache_operator_data(2, operators[i], cache);
        EXPECT_EQ(cache.block_freq, uint32_t((0x10 + i) << 8 | 0x20)) << i;
    }
    // The mode does not reach the third channel of bank 1, which still uses its own 1A6h and 1A2h
    // pair.
    regs.cache_operator_data(0x102, 0x102, cache);
    EXPECT_EQ(cache.block_freq, 0x1720u);
}

} // namespace
