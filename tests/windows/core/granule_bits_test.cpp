// The granule bitmap's searches across words and across the 4,096-bit
// stretches that one word of the second level covers.

#include "windows/core/granule_bits.h"

#include <gtest/gtest.h>

namespace windows_test {
namespace {

using windows::granule_bits_t;

TEST(granule_bits, next_and_previous_cross_words_and_marks)
{
    granule_bits_t bits(3 * 4096 + 100);
    const uint32_t set[] = {0, 63, 64, 4095, 4096, 9000, 3 * 4096 + 99};
    for (uint32_t index : set)
        bits.set(index);
    struct row_t {
        uint32_t from, next, previous;
    } rows[] = {
        {0, 0, 0},
        {1, 63, 0},
        {64, 64, 64},
        {65, 4095, 64},
        {4097, 9000, 4096},
        {9001, 3 * 4096 + 99, 9000},
        {3 * 4096 + 99, 3 * 4096 + 99, 3 * 4096 + 99},
        {3 * 4096 + 100, 3 * 4096 + 100, 3 * 4096 + 99},  // past the end
    };
    for (const row_t& row : rows) {
        SCOPED_TRACE(row.from);
        EXPECT_EQ(bits.next(row.from), row.next);
        EXPECT_EQ(bits.previous(row.from), row.previous);
    }
    // Clearing the only bit of a word clears its mark, and the searches
    // pass over it.
    bits.reset(9000);
    EXPECT_EQ(bits.next(4097), 3 * 4096 + 99u);
    EXPECT_EQ(bits.previous(12000), 4096u);
    bits.reset(0);
    EXPECT_EQ(bits.previous(62), granule_bits_t::none);
    EXPECT_TRUE(bits.test(63));
    EXPECT_FALSE(bits.test(0));
    EXPECT_EQ(granule_bits_t(0).previous(0), granule_bits_t::none);
}

} // namespace
} // namespace windows_test
