/*
 * Checks the CRC-32 functions against fixed values and zlib, and checks that feeding data in
 * pieces from crc32_initial through crc32_update to crc32_final equals one call over the whole.
 */
#include "lib/crc32.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

TEST(crc32, known_values)
{
    EXPECT_EQ(zul::crc32("123456789", 9), 0xCBF43926u);
    EXPECT_EQ(zul::crc32("IEND", 4), 0xAE426082u);
    EXPECT_EQ(zul::crc32("", 0), 0u);
}

TEST(crc32, pieces_match_whole_and_zlib)
{
    std::vector<uint8_t> data(100000);
    for (size_t i = 0; i < data.size(); i++)
        data[i] = static_cast<uint8_t>(i * 7919 + (i >> 5));
    uint32_t running = zul::crc32_initial;
    // 100000 is 300 pieces of 333 bytes and one of 100, so std::min keeps the last piece inside
    // the buffer.
    for (size_t offset = 0; offset < data.size(); offset += 333)
        running = zul::crc32_update(running, data.data() + offset, std::min<size_t>(333, data.size() - offset));
    uint32_t whole = zul::crc32(data.data(), data.size());
    EXPECT_EQ(zul::crc32_final(running), whole);
    EXPECT_EQ(whole, ::crc32(0, data.data(), static_cast<uInt>(data.size())));
}
