/*
 * Runs a table of texts through read_c_integer, where nullopt marks a text with no digit where the
 * number should start.
 */
#include "lib/ascii.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

TEST(ascii, c_integers_read_up_to_the_first_other_character)
{
    // A minus negates modulo 2^32, so "-1" gives 0xFFFFFFFF; it may stand before a plus but not
    // after one.
    const struct {
        const char* text;
        std::optional<uint32_t> value;
    } cases[] = {
        {"42", 42},
        {"0x1F", 0x1F},
        {"0xff", 0xFF},
        {"-1", 0xFFFFFFFF},
        {"-0x10", 0xFFFFFFF0},
        {"+7", 7},
        {"-+7", 0xFFFFFFF9},
        {"12ab", 12},  // letters are no decimal digits
        {"0x1G", 1},
        {"019", 19},   // no octal
        {"4294967297", 1},  // wraps
        {"0X10", 0},   // only a small x starts base 16
        {"", std::nullopt},
        {"-", std::nullopt},
        {"+-1", std::nullopt},
        {"0x", std::nullopt},
        {" 1", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(zul::read_c_integer(c.text), c.value) << '"' << c.text << '"';
}

} // namespace
