// The census of built tokens: every valid token of a family's ranges has a
// handler in all six blocks, and no valid token maps straight to the
// invalid-opcode raiser. Each family appends its rows when it lands.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "cpu/block_map.h"
#include "cpu/handlers/families.h"

namespace i386::testing {
namespace {

// Tokens with a first byte in [first_lo, first_hi] and a second byte in
// [second_lo, second_hi].
struct token_range_t {
    // Both bounds are inclusive and the first byte has no default, so a row for a single opcode
    // repeats it, as {0x90, 0x90} does.
    uint8_t first_lo, first_hi;
    // Left out, these take in all 256 second bytes: {0x40, 0x4F} covers 16 × 256 = 4096 tokens. A
    // range that depends on the second byte, such as a ModRM group, has to give both bounds.
    uint8_t second_lo = 0x00, second_hi = 0xFF;
};

// The name is used only in the failure text, so a family may have several rows under the same
// name, as "stack" and "branches" do.
struct family_row_t {
    const char* family;
    std::vector<token_range_t> ranges;
};

// Append-only: one row per family, in the order the families landed.
const std::vector<family_row_t> census = {
    {"moves", {{0x90, 0x90}, {0xA0, 0xA3}, {0xB0, 0xBF}, {0xC6, 0xC7}}},
    {"inc_dec", {{0x40, 0x4F}}},
    {"stack", {{0x50, 0x5F}}},
    {"branches", {{0x70, 0x7F}, {0xE2, 0xE2}, {0xEB, 0xEB}}},
    {"prefixes",
     {{0x26, 0x26}, {0x2E, 0x2E}, {0x36, 0x36}, {0x3E, 0x3E}, {0x65, 0x66}, {0x67, 0x67}, {0xF0, 0xF0},
      // 64h but for the flat blocks' own FS forms (3Bh, 89h, 8Bh, 8Fh, FFh, A1h, A3h)
      {0x64, 0x64, 0x00, 0x3A}, {0x64, 0x64, 0x3C, 0x88}, {0x64, 0x64, 0x8A, 0x8A}, {0x64, 0x64, 0x8C, 0x8E},
      {0x64, 0x64, 0x90, 0xA0}, {0x64, 0x64, 0xA2, 0xA2}, {0x64, 0x64, 0xA4, 0xFE},
      // F2h and F3h but before the string opcodes
      {0xF2, 0xF3, 0x00, 0x6B}, {0xF2, 0xF3, 0x70, 0xA3}, {0xF2, 0xF3, 0xA8, 0xA9}, {0xF2, 0xF3, 0xB0, 0xFF}}},
    {"system", {{0xF1, 0xF1}, {0xF4, 0xF4}, {0xFA, 0xFB}, {0x0F, 0x0F, 0x0B, 0x0B}, {0x0F, 0x0F, 0x31, 0x31},
                {0x0F, 0x0F, 0xA2, 0xA2}}},
    {"alu",
     {{0x00, 0x03, 0xC0, 0xFF}, {0x04, 0x05}, {0x28, 0x2B, 0xC0, 0xFF}, {0x2C, 0x2D}, {0x38, 0x3B, 0xC0, 0xFF},
      {0x3C, 0x3D}}},
    {"register_moves", {{0x88, 0x8B}}},
    {"segment_moves", {{0x8C, 0x8C}, {0x8E, 0x8E}}},
    {"lea", {{0x8D, 0x8D}}},
    {"exchange", {{0x86, 0x87}, {0x91, 0x97}}},
    {"stack", {{0x06, 0x07}, {0x0E, 0x0E}, {0x16, 0x17}, {0x1E, 0x1F}, {0x60, 0x61}, {0x68, 0x68}, {0x6A, 0x6A},
               {0x8F, 0x8F}, {0x9C, 0x9D}, {0xFF, 0xFF, 0x30, 0x37}, {0xFF, 0xFF, 0x70, 0x77}, {0xFF, 0xFF, 0xB0, 0xB7},
               {0xFF, 0xFF, 0xF0, 0xF7}, {0x0F, 0x0F, 0xA0, 0xA1}, {0x0F, 0x0F, 0xA8, 0xA9}}},
    {"branches",
     {{0xC2, 0xC3}, {0xE0, 0xE3}, {0xE8, 0xE9}, {0x0F, 0x0F, 0x80, 0x8F}, {0xFF, 0xFF, 0x10, 0x17},
      {0xFF, 0xFF, 0x20, 0x27}, {0xFF, 0xFF, 0x50, 0x57}, {0xFF, 0xFF, 0x60, 0x67}, {0xFF, 0xFF, 0x90, 0x97},
      {0xFF, 0xFF, 0xA0, 0xA7}, {0xFF, 0xFF, 0xD0, 0xD7}, {0xFF, 0xFF, 0xE0, 0xE7}}},
    {"inc_dec", {{0xFE, 0xFF, 0x00, 0x0F}, {0xFE, 0xFF, 0x40, 0x4F}, {0xFE, 0xFF, 0x80, 0x8F}, {0xFE, 0xFF, 0xC0, 0xCF}}},
    {"transfers",
     {{0x9A, 0x9A}, {0xCA, 0xCF}, {0xEA, 0xEA}, {0xFF, 0xFF, 0x18, 0x1F}, {0xFF, 0xFF, 0x28, 0x2F},
      {0xFF, 0xFF, 0x58, 0x5F}, {0xFF, 0xFF, 0x68, 0x6F}, {0xFF, 0xFF, 0x98, 0x9F}, {0xFF, 0xFF, 0xA8, 0xAF},
      {0xFF, 0xFF, 0xD8, 0xDF}, {0xFF, 0xFF, 0xE8, 0xEF}}},
    {"ports", {{0xE4, 0xE7}, {0xEC, 0xEF}}},
    {"flag_ops", {{0x9B, 0x9B}, {0x9E, 0x9F}, {0xF5, 0xF5}, {0xF8, 0xF9}, {0xFC, 0xFD}}},
};

// Lists the valid tokens of the census that have no handler in the block B. `block` is just the
// letter printed in front of each.
template <class B>
std::vector<std::string> unbuilt_tokens(const char* block)
{
    const token_map_t& map = block_token_map<B>();
    std::vector<std::string> unbuilt;
    for (const family_row_t& row : census)
        for (const token_range_t& range : row.ranges)
            for (unsigned first = range.first_lo; first <= range.first_hi; first++)
                for (unsigned second = range.second_lo; second <= range.second_hi; second++) {
                    // The first code byte is the low half of the token: 0F 31 becomes 310Fh. The
                    // loop counters are unsigned rather than uint8_t because a byte could never
                    // exceed a bound of FFh and the loop would not end.
                    const uint16_t token = uint16_t(first | second << 8);
                    // Invalid tokens are passed over, so a range may span encodings that do not
                    // exist. A null entry means that no handler was bound.
                    if (!token_is_invalid(token) && !map.entries[token]) {
                        char text[64];
                        std::snprintf(text, sizeof text, "%s %s %02X %02X", block, row.family, first, second);
                        unbuilt.push_back(text);
                    }
                }
    return unbuilt;
}

// Gathers the gaps of all six blocks before checking, so a failure gives the total across blocks
// and not only that of the first incomplete one.
TEST(token_census, every_valid_token_of_a_listed_family_is_built_in_every_block)
{
    std::vector<std::string> unbuilt;
    for (const auto& found : {unbuilt_tokens<block_a>("A"), unbuilt_tokens<block_b>("B"),
                              unbuilt_tokens<block_c>("C"), unbuilt_tokens<block_d>("D"),
                              unbuilt_tokens<block_e>("E"), unbuilt_tokens<block_f>("F")})
        unbuilt.insert(unbuilt.end(), found.begin(), found.end());
    // The streamed operands are evaluated only when the expectation fails, which is when the list
    // has an element; front() is therefore not called on an empty vector.
    EXPECT_TRUE(unbuilt.empty()) << unbuilt.size() << " unbuilt, the first: " << unbuilt.front();
}

// Looks at the whole token space and not just the census, so it also covers families without a
// row. Null entries do not count here; finding those is the job of unbuilt_tokens.
template <class B>
unsigned raiser_entries()
{
    const token_map_t& map = block_token_map<B>();
    // The raiser is a template on flatness, so each block has to be compared with the
    // instantiation that matches its own B::flat.
    const handler_address_t raiser = run::as_address(&run::raise_invalid_opcode<B::flat>);
    unsigned found = 0;
    // The counter must be wider than a token: a uint16_t would wrap from 65535 to 0 and stay below
    // the limit forever.
    for (unsigned t = 0; t < 65536; t++)
        found += map.entries[t] == raiser && !token_is_invalid(uint16_t(t));
    return found;
}

TEST(token_census, no_valid_token_maps_to_the_invalid_opcode_raiser)
{
    EXPECT_EQ(raiser_entries<block_a>(), 0u);
    EXPECT_EQ(raiser_entries<block_b>(), 0u);
    EXPECT_EQ(raiser_entries<block_c>(), 0u);
    EXPECT_EQ(raiser_entries<block_d>(), 0u);
    EXPECT_EQ(raiser_entries<block_e>(), 0u);
    EXPECT_EQ(raiser_entries<block_f>(), 0u);
}

TEST(token_census, a_token_bound_twice_stops_the_table_build)
{
    auto map = std::make_unique<token_map_t>();
    map->set(0x1234, run::budget_exit);
    // Caught by hand rather than with EXPECT_THROW, because the message is checked as well as the
    // type.
    try {
        map->set(0x1234, run::fault_exit);
        FAIL() << "the second binding was taken";
    } catch (const std::logic_error& error) {
        // The message gives the token as a number, 1234h, although its bytes stand in code as 34
        // 12.
        EXPECT_STREQ(error.what(), "Token 1234h is bound twice");
    }
    // The refused binding must leave the first one in place.
    EXPECT_EQ(map->entries[0x1234], run::as_address(&run::budget_exit));
    // Binding a whole first byte runs into the same check: token 1234h has the low byte 34h, so it
    // is one of those this call would bind.
    EXPECT_THROW(map->set_first_byte(0x34, run::fault_exit), std::logic_error);
}

} // namespace
} // namespace i386::testing
