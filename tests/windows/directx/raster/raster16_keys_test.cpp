// The 16-bit key table against the published lists: the members by group,
// their fields counted into the table of depth and alpha combinations, and
// the fog members with their fog-free targets.

#include "windows/directx/raster/frame_fields.h"
#include "windows/directx/raster/raster16_keys.h"
#include "windows/directx/raster_key.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

namespace {

using namespace windows::win3d;

// Pins raster16's triangle and line key arrays to literal values, so a key that is added, dropped
// or moved fails here without drawing anything. group() filters the triangle array by bit fields
// for the first test; the later tests decode keys through raster_key_t, clear the fog bit with
// fog_free(), or read a compile-time trait through partnered(). The tests share nothing but those
// constant arrays, so their order does not matter, but a change to the arrays usually has to be
// carried into several of them.
std::vector<uint64_t> group(uint32_t nibble, uint32_t blend, bool textured)
{
    std::vector<uint64_t> keys;
    // The class nibble sits in bits 20 to 23 and the blend byte in bits 24 to 31: 0x1C465D540A7
    // gives 0xD and 0x65. Matches keep the array's order, so the literals they are compared with
    // fix the order inside a group too.
    for (uint64_t key : raster16::triangle_keys)
        if ((uint32_t(key >> 20) & 15) == nibble && (uint32_t(key >> 24) & 0xFF) == blend &&
            bool(key & key_bit::textured) == textured)
            keys.push_back(key);
    return keys;
}

TEST(Raster16Keys, MembersByGroup)
{
    using keys_t = std::vector<uint64_t>;
    EXPECT_EQ(group(0, 0, false), (keys_t{0x1C400044085, 0x1C400051085, 0x1C400054085, 0x1C400057081, 0x1C400077000}));
    EXPECT_EQ(group(5, 0, true),
              (keys_t{0x1C4005440E7, 0x1C4005510A7, 0x1C4005510E7, 0x1C4005530E7, 0x1C4005531E7, 0x1C4005540E7,
                      0x1C4005570A3, 0x1C4005570A7, 0x1C4005570E3, 0x1C4005570E7}));
    EXPECT_EQ(group(0xD, 0, true),
              (keys_t{0x1C400D440E7, 0x1C400D510A7, 0x1C400D510E7, 0x1C400D530E7, 0x1C400D531E7, 0x1C400D540A7,
                      0x1C400D540E7, 0x1C400D570A3, 0x1C400D570A7, 0x1C400D570E3, 0x1C400D570E7}));
    EXPECT_EQ(group(0, 0x65, false),
              (keys_t{0x1C465043085, 0x1C465051085, 0x1C465054085, 0x1C465057081, 0x1C465057085}));
    EXPECT_EQ(group(5, 0x65, true),
              (keys_t{0x1C4655430E7, 0x1C4655430EF, 0x1C4655430F7, 0x1C4655430FB, 0x1C4655430FF, 0x1C4655431E3,
                      0x1C4655431E7, 0x1C4655431EF, 0x1C4655431F7, 0x1C4655431FB, 0x1C4655431FF, 0x1C4655440E7,
                      0x1C4655510A7, 0x1C4655510E7, 0x1C4655530E3, 0x1C4655540E7, 0x1C4655570A3, 0x1C4655570A7,
                      0x1C4655570E3, 0x1C4655570E7}));
    EXPECT_EQ(group(0xD, 0x65, true),
              (keys_t{0x1C465D530E3, 0x1C465D530E7, 0x1C465D531E3, 0x1C465D531E7, 0x1C465D540A7, 0x1C465D540E3,
                      0x1C465D540E7, 0x1C465D570E3}));
    // The six groups above hold 5, 10, 11, 5, 20 and 8 keys, 59 together. A key with a new nibble
    // or blend value would appear in none of them, but it would raise this count.
    EXPECT_EQ(std::set<uint64_t>(raster16::triangle_keys.begin(), raster16::triangle_keys.end()).size(), 59u);
    EXPECT_EQ(raster16::line_keys, (std::array<uint64_t, 2>{0x1C465043081, 0x1C465043085}));
    for (uint64_t key : raster16::triangle_keys)
        EXPECT_EQ(raster_key_t(key).vertex_format, 0x1C4u) << std::hex << key;
}

TEST(Raster16Keys, DepthAndAlphaCombinations)
{
    using combination_t = std::tuple<uint32_t, bool, uint32_t>;
    const auto count = [](const auto& keys) {
        std::map<combination_t, int> counts;
        for (uint64_t key : keys) {
            const raster_key_t fields(key);
            // A combination seen for the first time starts at zero, and unused ones stay out of
            // the map, so the comparisons below also reject a combination that is not expected.
            ++counts[{fields.zfunc, fields.zwrite, fields.alphafunc}];
        }
        return counts;
    };
    // Each entry is {zfunc, zwrite, alphafunc} with its number of keys, 59 in total. In
    // 0x1C400051085 the digits 5 and 1 are alphafunc 5 and zfunc 1, and bit 2 of 0x85 is zwrite,
    // so it counts under {1, true, 5}. The flat fill is the single {7, false, 7}.
    const std::map<combination_t, int> triangles = {
        {{1, true, 5}, 8},  {{3, false, 4}, 3}, {{3, false, 5}, 3}, {{3, true, 4}, 9},
        {{3, true, 5}, 6},  {{4, false, 5}, 1}, {{4, true, 4}, 4},  {{4, true, 5}, 8},
        {{7, false, 5}, 9}, {{7, false, 7}, 1}, {{7, true, 5}, 7}};
    EXPECT_EQ(count(raster16::triangle_keys), triangles);
    EXPECT_EQ(count(raster16::line_keys), (std::map<combination_t, int>{{{3, false, 4}, 1}, {{3, true, 4}, 1}}));
}

TEST(Raster16Keys, FogMembersAndTargets)
{
    std::map<uint64_t, uint64_t> targets;
    for (uint64_t key : raster16::triangle_keys)
        if (key & key_bit::fog)
            targets[key] = raster16::fog_free(key);
    const std::map<uint64_t, uint64_t> expected = {
        {0x1C4005531E7, 0x1C4005530E7}, {0x1C400D531E7, 0x1C400D530E7}, {0x1C4655431E3, 0x1C4655430E3},
        {0x1C4655431E7, 0x1C4655430E7}, {0x1C4655431EF, 0x1C4655430EF}, {0x1C4655431F7, 0x1C4655430F7},
        {0x1C4655431FB, 0x1C4655430FB}, {0x1C4655431FF, 0x1C4655430FF}, {0x1C465D531E3, 0x1C465D530E3},
        {0x1C465D531E7, 0x1C465D530E7}};
    EXPECT_EQ(targets, expected);
    // Nine of the ten targets are members themselves; only 0x1C4655430E3, reached from
    // 0x1C4655431E3, is not.
    for (const auto& [member, target] : targets)
        EXPECT_EQ(raster16::in_triangle_map(target), target != raster16::unlisted_fog_free_key) << std::hex << target;
}

// The keys whose frames hand equal colours to a flat-colour partner.
template <size_t... I>
std::set<uint64_t> partnered(std::index_sequence<I...>)
{
    // interpolates_color takes the key as a template argument, which a loop variable cannot
    // supply. The index pack expands to one flag for each array position, and the loop below pairs
    // flags with keys by that position.
    const bool partner[] = {windows::win3d::raster::interpolates_color<raster16::triangle_keys[I]>...};
    std::set<uint64_t> keys;
    for (size_t k = 0; k < raster16::triangle_keys.size(); ++k)
        if (partner[k])
            keys.insert(raster16::triangle_keys[k]);
    if (windows::win3d::raster::interpolates_color<raster16::unlisted_fog_free_key>)
        keys.insert(raster16::unlisted_fog_free_key);
    return keys;
}

TEST(Raster16Keys, FlatColourPartners)
{
    // The thirty partners of the first list and the twenty-nine of the
    // second: every member but the flat fill, and the unlisted target.
    std::set<uint64_t> listed = {
        0x1c400044085, 0x1c400054085, 0x1c400051085, 0x1c400057081, 0x1c4005440e7, 0x1c4005510a7, 0x1c4005510e7,
        0x1c4005530e7, 0x1c4005531e7, 0x1c4005540e7, 0x1c4005570a3, 0x1c4005570a7, 0x1c4005570e3, 0x1c4005570e7,
        0x1c400d440e7, 0x1c400d510a7, 0x1c400d510e7, 0x1c400d530e7, 0x1c400d531e7, 0x1c400d540a7, 0x1c400d540e7,
        0x1c400d570a3, 0x1c400d570a7, 0x1c400d570e3, 0x1c400d570e7, 0x1c465043085, 0x1c465051085, 0x1c465054085,
        0x1c465057081, 0x1c465057085};
    EXPECT_EQ(listed.size(), 30u);
    const std::set<uint64_t> second = {
        0x1C4655430E7, 0x1C4655430EF, 0x1C4655430F7, 0x1C4655430FB, 0x1C4655430FF, 0x1C4655431E3,
        0x1C4655431E3 - 0x100, 0x1C4655431E7, 0x1C4655431EF, 0x1C4655431F7, 0x1C4655431FB, 0x1C4655431FF,
        0x1C4655440E7, 0x1C4655510A7, 0x1C4655510E7, 0x1C4655530E3, 0x1C4655540E7, 0x1C4655570A3,
        0x1C4655570A7, 0x1C4655570E3, 0x1C4655570E7, 0x1C465D530E3, 0x1C465D530E7, 0x1C465D531E3,
        0x1C465D531E7, 0x1C465D540A7, 0x1C465D540E3, 0x1C465D540E7, 0x1C465D570E3};
    EXPECT_EQ(second.size(), 29u);
    listed.insert(second.begin(), second.end());
    // Taking the flat fill out of the 59 keys and putting the unlisted target in leaves 59. The
    // two lists hold 30 and 29, so the comparison succeeds only if they have no key in common.
    std::set<uint64_t> expected(raster16::triangle_keys.begin(), raster16::triangle_keys.end());
    expected.erase(raster16::flat_fill_key);
    expected.insert(raster16::unlisted_fog_free_key);
    EXPECT_EQ(listed, expected);
    EXPECT_EQ(partnered(std::make_index_sequence<raster16::triangle_keys.size()>()), expected);
}

} // namespace
