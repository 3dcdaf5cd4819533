/*
 * Pins chosen rows of the logarithmic sine and exponent tables and checks that
 * attenuation_to_volume turns them into a linear level.
 */
#include "audio/fm/fm_tables.h"

#include <gtest/gtest.h>

namespace {

TEST(fm_tables, sine_rows) {
    struct row_t {
        int index;
        uint16_t value;
    };
    for (row_t row : {row_t{0, 2137}, {1, 1731}, {2, 1543}, {64, 352}, {128, 127}, {192, 29}, {255, 0}}) {
        SCOPED_TRACE(row.index);
        EXPECT_EQ(vorn::sine_table[row.index], row.value);
    }
}

TEST(fm_tables, exponent_rows) {
    struct row_t {
        int index;
        uint16_t value;
    };
    for (row_t row : {row_t{0, 8168}, {1, 8148}, {2, 8124}, {128, 5776}, {254, 4108}, {255, 4096}}) {
        SCOPED_TRACE(row.index);
        EXPECT_EQ(vorn::exponent_table[row.index], row.value);
    }
}

TEST(fm_tables, volume_halves_every_256_of_attenuation) {
    EXPECT_EQ(vorn::attenuation_to_volume(0), 8168);
    for (uint32_t step = 1; step < 13; step++) {
        SCOPED_TRACE(step);
        EXPECT_EQ(vorn::attenuation_to_volume(256 * step), 8168 >> step);
    }
    // At step 12 one unit is left, 8168 >> 12 = 1, and one step later nothing. The last line tries
    // 8191, the largest 13-bit attenuation.
    EXPECT_EQ(vorn::attenuation_to_volume(13 * 256), 0);
    EXPECT_EQ(vorn::attenuation_to_volume(32 * 256 - 1), 0);
}

} // namespace
