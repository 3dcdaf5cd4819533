// The LDT selector allocator over a zeroed descriptor-table block.

#include "windows/core/ldt.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using windows::ldt_t;

struct ldt_test : ::testing::Test {
    // Declared before ldt, which is built on this buffer's address; the vector must not be resized
    // while ldt is in use.
    std::vector<uint8_t> block = std::vector<uint8_t>(73132, 0);
    ldt_t ldt{block.data()};

    uint32_t word(uint32_t offset) const
    {
        uint32_t value;
        std::memcpy(&value, block.data() + offset, 4);
        return value;
    }
    void set_word(uint32_t offset, uint32_t value) { std::memcpy(block.data() + offset, &value, 4); }
    uint32_t low(uint32_t index) const { return word(ldt_t::table_offset + 8 * index); }
    uint32_t high(uint32_t index) const { return word(ldt_t::table_offset + 8 * index + 4); }
    // Counts from index 0x1000: cursor 3 stands for index 0x1003.
    uint32_t cursor() const { return word(ldt_t::cursor_offset); }
};

TEST_F(ldt_test, tiles_of_a_large_range_reach_its_end)
{
    // A selector is index * 8 + 7, the low bits choosing the LDT and ring 3: 0x1000 gives 0x8007,
    // and 0x1003 below gives 0x801F.
    EXPECT_EQ(ldt.allocate(0x12340000, 0x30000, false), 0x8007);
    // Each tile starts 64 KiB further on, but its limit still reaches the range's end: base
    // 0x12340000 has limit 0x2FFFF, 0x12350000 has 0x1FFFF, 0x12360000 has 0xFFFF.
    const uint32_t highs[] = {0x1202F334, 0x1201F335, 0x1200F336};
    for (uint32_t k = 0; k < 3; ++k) {
        EXPECT_EQ(low(0x1000 + k), 0x0000FFFFu) << k;
        EXPECT_EQ(high(0x1000 + k), highs[k]) << k;
    }
    EXPECT_EQ(cursor(), 3u);
    // The next run starts behind it, as code.
    EXPECT_EQ(ldt.allocate(0x5678, 0x10, true), 0x801F);
    EXPECT_EQ(low(0x1003), 0x5678000Fu);
    EXPECT_EQ(high(0x1003), 0x0000FB00u);
}

TEST_F(ldt_test, limits_switch_to_pages_above_one_mebibyte)
{
    // The limit 0x100000 needs 21 bits where the field has 20, so the first tile counts 4 KiB
    // pages: 0x100 with the granularity bit set. The second has 0xF0000 left, which fits in bytes.
    // The 0x100001 bytes take 17 tiles.
    ASSERT_EQ(ldt.allocate(0, 0x100001, false), 0x8007);
    EXPECT_EQ(low(0x1000) & 0xFFFF, 0x100u);
    EXPECT_EQ(high(0x1000) & 0x8F0000, 0x800000u);
    EXPECT_EQ(low(0x1001) & 0xFFFF, 0x0000u);
    EXPECT_EQ(high(0x1001) & 0x8F0000, 0x0F0000u);
    EXPECT_EQ(cursor(), 17u);
}

TEST_F(ldt_test, empty_range_passes_one_index_over)
{
    EXPECT_EQ(ldt.allocate(0x400000, 0, false), 0x8007);
    EXPECT_EQ(low(0x1000), 0u);
    EXPECT_EQ(high(0x1000), 0u);
    EXPECT_EQ(cursor(), 1u);
}

TEST_F(ldt_test, runs_never_cross_the_table_end_and_failures_change_nothing)
{
    // Only two indices remain before the end, too few for three tiles, so the run starts again at
    // 0x1000.
    set_word(ldt_t::cursor_offset, 0xFFE);
    EXPECT_EQ(ldt.allocate(0, 0x30000, false), 0x8007);
    EXPECT_EQ(cursor(), 3u);

    // Every descriptor of the upper half taken: nothing is free.
    for (uint32_t index = 0x1000; index < 0x2000; ++index)
        set_word(ldt_t::table_offset + 8 * index + 4, 0xF300);
    set_word(ldt_t::cursor_offset, 0x123);
    // The snapshot includes the cursor, so a failed call may not move that either.
    const std::vector<uint8_t> before = block;
    EXPECT_EQ(ldt.allocate(0, 0x10, false), 0);
    EXPECT_EQ(block, before);
}

} // namespace
