/*
 * Tests the OPL2 and OPL3 register maps on their own, with no chip or engine around them. Values
 * are written through write_map, which also reports what a write keyed, and are then read back as
 * LFO offsets, mode bits or the operator cache that the maps compute. The LFO tests clock the map
 * once per sample and compare whole periods, so they depend on the counters starting at zero in a
 * new map.
 */
#include "audio/fm/opl_registers.h"

#include "chip_helpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

using opl2_registers = vorn::opl_registers_base<2>;
using opl3_registers = vorn::opl_registers_base<3>;

using vorn_test::write_map;
using vorn_test::write_result_t;

template <class registers_t>
std::vector<uint32_t> am_sequence(uint8_t bd, uint32_t samples) {
    registers_t regs;
    write_map(regs, 0xBD, bd);
    std::vector<uint32_t> values;
    // The offset is read after the clock, so values[0] belongs to the first sample.
    for (uint32_t i = 0; i < samples; i++) {
        regs.clock_noise_and_lfo();
        values.push_back(regs.lfo_am_offset(0));
    }
    return values;
}

template <class registers_t>
struct opl_lfo : ::testing::Test {};
using opl_maps = ::testing::Types<opl2_registers, opl3_registers>;
TYPED_TEST_SUITE(opl_lfo, opl_maps);

// 13,440 samples: 3.70 Hz at 49,722 Hz.
TYPED_TEST(opl_lfo, am_is_a_triangle_of_13440_samples) {
    struct row_t {
        uint8_t bd;
        uint32_t depth;
    };
    // The deep triangle climbs in 52 steps of 128 samples and the shallow one in 13 steps of 512,
    // so both reach the top at sample 6656. They stay there for 192 samples, which makes 6848 the
    // first sample below it.
    for (row_t row : {row_t{0x80, 52}, {0x00, 13}}) {
        SCOPED_TRACE(row.depth);
        std::vector<uint32_t> values = am_sequence<TypeParam>(row.bd, 2 * 13440);
        EXPECT_EQ(*std::max_element(values.begin(), values.end()), row.depth);
        EXPECT_EQ(std::count(values.begin(), values.begin() + 13440, row.depth), 192);
        EXPECT_EQ(values[6656], row.depth);
        EXPECT_EQ(values[6848], row.depth - 1);
        EXPECT_TRUE(std::equal(values.begin(), values.begin() + 13440, values.begin() + 13440));
    }
    // The bottom also lasts 192 samples, but it is split between the start and the end of the
    // period.
    std::vector<uint32_t> deep = am_sequence<TypeParam>(0x80, 13440);
    EXPECT_EQ(std::count(deep.begin(), deep.end(), 0u), 192);
}

// 8,192 samples: 6.07 Hz at 49,722 Hz.
TYPED_TEST(opl_lfo, pm_cycles_every_8192_samples) {
    const int32_t deep_steps[8] = {8, 4, 0, -4, -8, -4, 0, 4};
    for (uint8_t bd : {uint8_t(0x40), uint8_t(0x00)}) {
        SCOPED_TRACE(int(bd));
        TypeParam regs;
        write_map(regs, 0xBD, bd);
        // Two full cycles, so the wrap of the counter is covered as well.
        for (uint32_t i = 0; i < 2 * 8192; i++) {
            int32_t value = regs.clock_noise_and_lfo();
            // A step lasts 1024 samples: sample 4096 is in step 4, which is -8 at full depth and
            // -4 when halved.
            int32_t expected = deep_steps[(i / 1024) % 8] >> (bd ? 0 : 1);
            ASSERT_EQ(value, expected) << i;
        }
    }
}

TYPED_TEST(opl_lfo, lfos_and_noise_run_on_across_reset) {
    TypeParam regs, reference;
    for (TypeParam* map : {&regs, &reference}) {
        write_map(*map, 0xBD, 0xC0);
        for (int i = 0; i < 5000; i++)
            map->clock_noise_and_lfo();
    }
    // Clears the registers but not the LFO counters or the noise. The depth bits in BDh are lost
    // with the registers, so they have to be written again before the two maps can be compared.
    regs.reset();
    write_map(regs, 0xBD, 0xC0);
    EXPECT_EQ(regs.read(0x20), 0);
    for (int i = 0; i < 3000; i++) {
        ASSERT_EQ(regs.clock_noise_and_lfo(), reference.clock_noise_and_lfo()) << i;
        ASSERT_EQ(regs.lfo_am_offset(0), reference.lfo_am_offset(0)) << i;
        ASSERT_EQ(regs.noise_state(), reference.noise_state()) << i;
    }
}

TEST(opl_registers, key_on_writes) {
    opl3_registers regs;
    struct row_t {
        uint16_t index;
        uint8_t data;
        write_result_t expected;
    };
    // A key register reports its channel and an operator mask of 0Fh or 0, depending on bit 5. BDh
    // reports channel FFh with its low five bits as the mask while rhythm is on. Rows that key
    // nothing expect DEADh in both fields; among them are B9h, past the nine channels of a bank,
    // and 1BDh, which has no rhythm function.
    const row_t rows[] = {
        {0xB0, 0x20, {true, 0, 0x0F}},
        {0xB8, 0x00, {true, 8, 0x00}},
        {0x1B0, 0x20, {true, 9, 0x0F}},
        {0x1B8, 0x20, {true, 17, 0x0F}},
        {0xB9, 0x20, {false, 0xDEAD, 0xDEAD}},
        {0xBE, 0x20, {false, 0xDEAD, 0xDEAD}},
        {0xBD, 0x3F, {true, 0xFF, 0x1F}},
        {0xBD, 0x1F, {true, 0xFF, 0x00}}, // rhythm off keys every instrument off
        {0x1BD, 0x3F, {false, 0xDEAD, 0xDEAD}},
        {0x104, 0x3F, {false, 0xDEAD, 0xDEAD}},
    };
    for (const row_t& row : rows) {
        SCOPED_TRACE(row.index);
        write_result_t result = write_map(regs, row.index, row.data);
        EXPECT_EQ(result.keyed, row.expected.keyed);
        EXPECT_EQ(result.channel, row.expected.channel);
        EXPECT_EQ(result.opmask, row.expected.opmask);
        // The byte is stored whether or not the write keyed something.
        EXPECT_EQ(regs.read(row.index), row.data);
    }
}

TEST(opl_registers, irq_reset_keeps_the_other_mode_bits) {
    opl2_registers regs;
    write_map(regs, 0x04, 0x23);
    write_map(regs, 0x04, 0x80);
    EXPECT_EQ(regs.read(0x04), 0xA3);
    EXPECT_EQ(regs.status_mask(), 0x20);
    EXPECT_EQ(regs.load_timer_a(), 1u);
    // A write without bit 7 replaces the whole register, so the old mode bits and bit 7 itself are
    // gone.
    write_map(regs, 0x04, 0x01);
    EXPECT_EQ(regs.read(0x04), 0x01);
}

TEST(opl_registers, operator_cache) {
    struct row_t {
        uint8_t r20, r40, r80, a0, b0;
        uint32_t multiple, total_level, sustain;
    };
    // The cache holds the multiple doubled, so that one half fits an integer. The total level is
    // the six-bit level times 8 plus key scaling: C5h at block 0 gives 5 * 8 + 0 = 40. The sustain
    // level counts in steps of 32: 70h gives 7 * 32 = 224.
    const row_t rows[] = {
        {0x00, 0x00, 0x00, 0x00, 0x00, 1, 0, 0},       // multiple 0 is one half
        {0x0B, 0x00, 0x10, 0x00, 0x00, 20, 0, 32},     // 11 acts as 10
        {0x0D, 0x00, 0x70, 0x00, 0x00, 24, 0, 224},    // 13 acts as 12
        {0x0E, 0x00, 0xE0, 0x00, 0x00, 30, 0, 448},
        {0x0F, 0x00, 0xF0, 0x00, 0x00, 30, 0, 992},    // sustain level 15 is 31 * 32
        {0x01, 0xC5, 0x00, 0xFF, 0x03, 2, 40, 0},      // block 0: key scaling adds nothing
        {0x01, 0xC0, 0x00, 0xFF, 0x1F, 2, 448, 0},     // block 7, steepest: 56 << 3
        {0x01, 0x80, 0x00, 0xFF, 0x1F, 2, 112, 0},     // shallowest: 56 << 1
        {0x01, 0x40, 0x00, 0x00, 0x0C, 2, 0, 0},       // 24 + 24 - 56 < 0
    };
    for (const row_t& row : rows) {
        SCOPED_TRACE(::testing::Message() << "20h=" << int(row.r20) << " 40h=" << int(row.r40) << " B0h=" << int(row.b0));
        opl2_registers regs;
        write_map(regs, 0x20, row.r20);
        write_map(regs, 0x40, row.r40);
        write_map(regs, 0x80, row.r80);
        write_map(regs, 0xA0, row.a0);
        write_map(regs, 0xB0, row.b0);
        vorn::opdata_cache cache;
        regs.cache_operator_data(0, 0, cache);
        EXPECT_EQ(cache.multiple, row.multiple);
        EXPECT_EQ(cache.total_level, row.total_level);
        EXPECT_EQ(cache.eg_sustain, row.sustain);
    }
}

TEST(opl_registers, rate_zero_stays_zero_and_others_cap_at_63) {
    opl2_registers regs;
    write_map(regs, 0x20, 0x10); // key scale rate on
    write_map(regs, 0x60, 0x0F); // attack 0, decay 15
    write_map(regs, 0xB0, 0x1F); // block 7, key code 15
    write_map(regs, 0xA0, 0xFF);
    vorn::opdata_cache cache;
    regs.cache_operator_data(0, 0, cache);
    // Key scaling is not added to a rate of 0, which would otherwise become 15 and start to move.
    // Decay 15 would reach 4 * 15 + 15 = 75 and is capped at 63.
    EXPECT_EQ(cache.eg_rate[vorn::EG_ATTACK], 0);
    EXPECT_EQ(cache.eg_rate[vorn::EG_DECAY], 63);
}

TEST(opl_registers, waveforms_and_new_flag) {
    opl3_registers regs;
    write_map(regs, 0xE0, 0x06);
    vorn::opdata_cache cache;
    regs.cache_operator_data(0, 0, cache);
    // This pointer is used again after the cache has been refilled, so the waveform tables must
    // stay in place.
    const uint16_t* with_new_clear = cache.waveform;
    write_map(regs, 0x105, 0x01);
    regs.cache_operator_data(0, 0, cache);
    // Waveform 6 is a full-level square; with NEW clear it was waveform 2.
    EXPECT_EQ(cache.waveform[0], 0x0000);
    // Index 200h is half way through the 1024-entry wave. Bit 15 is the sign, so this is full
    // level with the sign turned over.
    EXPECT_EQ(cache.waveform[0x200], 0x8000);
    // Waveform 2 is a rectified sine, whose second half repeats the first with no sign bit.
    EXPECT_EQ(with_new_clear[0x200], with_new_clear[0]);
    EXPECT_EQ(regs.log_keyon(0, 0).substr(0, 6), " 0.00 ");
}

} // namespace
