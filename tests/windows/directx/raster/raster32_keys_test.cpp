// The 32-bit key table against the published instance table, row by row:
// each key decoded into its columns, the alpha-tested count, the
// flat-colour partners, the fog members with their fog-free targets, and
// the groups of keys that share one body.

#include "windows/directx/raster/raster32_keys.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <vector>

namespace {

using namespace windows::win3d;

// Spells out by hand the fields of 44 triangle keys and three line keys and checks the key code
// against them. The first test ties the table to raster32's arrays, so the next two, which walk
// the table, speak for the real lists: one decodes rows through raster_key_t and effective_key(),
// the other counts the rows that same_code() folds together. The last test leaves the table aside
// and compares the triangle array with literal key sets. A new triangle key therefore needs a row
// here and a place in the partner set, and may change the totals.
enum kind_t { triangle, line };
enum texture_t { none, point, bilinear };
// Values as the key stores them, shared by the zfunc and alphafunc columns. They are one below
// Direct3D's own comparison numbers, where less-or-equal is 4, greater is 5 and always is 8.
constexpr uint32_t no_test = 7, lessequal = 3, greater = 4;

// One key with the values it must decode to. They are written as plain literals, so a change of
// the bit layout shows up as a mismatch instead of moving both sides of the comparison together.
struct row_t {
    uint64_t key;
    kind_t kind;
    uint32_t format;
    // What the key's path samples, which can be none although the textured bit is set, as in
    // 0x4465577023.
    texture_t texture;
    bool clamp_u, clamp_v;
    uint32_t zfunc;
    bool zwrite;
    uint32_t alphafunc;
    // The two halves of key bits 20 to 23, colour in the lower one: digit 5 is colour 1 and alpha
    // 1, while digit 9 in 0x1c46597307f is colour 1 and alpha 2.
    uint32_t color_class, alpha_class;
    // Source factor in the low four bits, destination factor in the high four: 0x65 is source 5
    // and destination 6, Direct3D's source alpha and inverse source alpha.
    uint32_t blend;
    bool fog;
    // Triangles with the same letter must share one body. 0 marks a triangle that shares with no
    // other; the lines carry 0 as well, and the grouping test skips them.
    char group;
};

// Untextured rows leave U / V and the combine classes empty (0 here).
const row_t table[] = {
    {0x4465077001, triangle, 0x044, none, 0, 0, no_test, false, no_test, 0, 0, 0x65, false, 'A'},
    {0x4465577023, triangle, 0x044, none, 0, 0, no_test, false, no_test, 0, 0, 0x65, false, 'A'},
    {0x4465577063, triangle, 0x044, none, 0, 0, no_test, false, no_test, 0, 0, 0x65, false, 'A'},
    {0x446557707b, triangle, 0x044, none, 0, 0, no_test, false, no_test, 0, 0, 0x65, false, 'A'},
    {0x14400073005, triangle, 0x144, none, 0, 0, lessequal, true, no_test, 0, 0, 0x00, false, 'B'},
    {0x14400543067, triangle, 0x144, bilinear, 0, 0, lessequal, true, greater, 1, 1, 0x00, false, 0},
    {0x14400573067, triangle, 0x144, bilinear, 0, 0, lessequal, true, no_test, 1, 1, 0x00, false, 0},
    {0x1442554307f, triangle, 0x144, bilinear, 1, 1, lessequal, true, greater, 1, 1, 0x25, false, 0},
    {0x14425543067, triangle, 0x144, bilinear, 0, 0, lessequal, true, greater, 1, 1, 0x25, false, 0},
    {0x14425573067, triangle, 0x144, bilinear, 0, 0, lessequal, true, no_test, 1, 1, 0x25, false, 0},
    {0x1442557307f, triangle, 0x144, bilinear, 1, 1, lessequal, true, no_test, 1, 1, 0x25, false, 0},
    {0x14425577063, triangle, 0x144, bilinear, 0, 0, no_test, false, no_test, 1, 1, 0x25, false, 0},
    {0x14465043005, triangle, 0x144, none, 0, 0, lessequal, true, greater, 0, 0, 0x65, false, 'C'},
    {0x14465543067, triangle, 0x144, bilinear, 0, 0, lessequal, true, greater, 1, 1, 0x65, false, 0},
    {0x1446554307f, triangle, 0x144, bilinear, 1, 1, lessequal, true, greater, 1, 1, 0x65, false, 0},
    {0x1446554707b, triangle, 0x144, bilinear, 1, 1, no_test, false, greater, 1, 1, 0x65, false, 0},
    {0x14465573067, triangle, 0x144, bilinear, 0, 0, lessequal, true, no_test, 1, 1, 0x65, false, 0},
    {0x1446557307f, triangle, 0x144, bilinear, 1, 1, lessequal, true, no_test, 1, 1, 0x65, false, 0},
    {0x1446557707b, triangle, 0x144, bilinear, 1, 1, no_test, false, no_test, 1, 1, 0x65, false, 0},
    {0x1c400073005, triangle, 0x1c4, none, 0, 0, lessequal, true, no_test, 0, 0, 0x00, false, 'B'},
    {0x1c400573067, triangle, 0x1c4, bilinear, 0, 0, lessequal, true, no_test, 1, 1, 0x00, false, 0},
    {0x1c425573067, triangle, 0x1c4, bilinear, 0, 0, lessequal, true, no_test, 1, 1, 0x25, false, 0},
    {0x1c42557307f, triangle, 0x1c4, bilinear, 1, 1, lessequal, true, no_test, 1, 1, 0x25, false, 0},
    {0x1c425577063, triangle, 0x1c4, bilinear, 0, 0, no_test, false, no_test, 1, 1, 0x25, false, 0},
    {0x1c465043005, triangle, 0x1c4, none, 0, 0, lessequal, true, greater, 0, 0, 0x65, false, 'C'},
    {0x1c465047001, triangle, 0x1c4, none, 0, 0, no_test, false, greater, 0, 0, 0x65, false, 0},
    {0x1c465073005, triangle, 0x1c4, none, 0, 0, lessequal, true, no_test, 0, 0, 0x65, false, 0},
    {0x1c465077001, triangle, 0x1c4, none, 0, 0, no_test, false, no_test, 0, 0, 0x65, false, 'A'},
    {0x1c465547023, triangle, 0x1c4, point, 0, 0, no_test, false, greater, 1, 1, 0x65, false, 0},
    {0x1c465543067, triangle, 0x1c4, bilinear, 0, 0, lessequal, true, greater, 1, 1, 0x65, false, 0},
    {0x1c46554306f, triangle, 0x1c4, bilinear, 1, 0, lessequal, true, greater, 1, 1, 0x65, false, 0},
    {0x1c465543077, triangle, 0x1c4, bilinear, 0, 1, lessequal, true, greater, 1, 1, 0x65, false, 0},
    {0x1c46554307b, triangle, 0x1c4, bilinear, 1, 1, lessequal, false, greater, 1, 1, 0x65, false, 0},
    {0x1c46554307f, triangle, 0x1c4, bilinear, 1, 1, lessequal, true, greater, 1, 1, 0x65, false, 0},
    {0x1c465543163, triangle, 0x1c4, bilinear, 0, 0, lessequal, false, greater, 1, 1, 0x65, true, 0},
    {0x1c465543167, triangle, 0x1c4, bilinear, 0, 0, lessequal, true, greater, 1, 1, 0x65, true, 0},
    {0x1c46554316f, triangle, 0x1c4, bilinear, 1, 0, lessequal, true, greater, 1, 1, 0x65, true, 0},
    {0x1c465543177, triangle, 0x1c4, bilinear, 0, 1, lessequal, true, greater, 1, 1, 0x65, true, 0},
    {0x1c46554317b, triangle, 0x1c4, bilinear, 1, 1, lessequal, false, greater, 1, 1, 0x65, true, 0},
    {0x1c46554317f, triangle, 0x1c4, bilinear, 1, 1, lessequal, true, greater, 1, 1, 0x65, true, 0},
    {0x1c465573067, triangle, 0x1c4, bilinear, 0, 0, lessequal, true, no_test, 1, 1, 0x65, false, 0},
    {0x1c46557307f, triangle, 0x1c4, bilinear, 1, 1, lessequal, true, no_test, 1, 1, 0x65, false, 0},
    {0x1c465577023, triangle, 0x1c4, point, 0, 0, no_test, false, no_test, 1, 1, 0x65, false, 0},
    {0x1c46597307f, triangle, 0x1c4, bilinear, 1, 1, lessequal, true, no_test, 1, 2, 0x65, false, 0},
    {0x4400073005, line, 0x044, none, 0, 0, lessequal, true, no_test, 0, 0, 0x00, false, 0},
    {0x1c465043001, line, 0x1c4, none, 0, 0, lessequal, false, greater, 0, 0, 0x65, false, 0},
    {0x1c465043005, line, 0x1c4, none, 0, 0, lessequal, true, greater, 0, 0, 0x65, false, 0},
};

TEST(Raster32Keys, TheListsAreTheTablesKeys)
{
    std::vector<uint64_t> triangles, lines;
    for (const row_t& row : table)
        (row.kind == triangle ? triangles : lines).push_back(row.key);
    // The table lists by format and feature, the key lists in key order.
    std::sort(triangles.begin(), triangles.end());
    // Comparing whole vectors catches a key that is extra, absent or doubled, and also a triangle
    // array that is not in ascending order.
    EXPECT_EQ(triangles, std::vector<uint64_t>(raster32::triangle_keys.begin(), raster32::triangle_keys.end()));
    // The line rows are not sorted first, so they have to stand in the table in the array's own
    // order.
    EXPECT_EQ(lines, std::vector<uint64_t>(raster32::line_keys.begin(), raster32::line_keys.end()));
}

TEST(Raster32Keys, EveryKeyDecodesIntoItsColumns)
{
    int alpha_tested = 0;
    for (const row_t& row : table) {
        SCOPED_TRACE(testing::Message() << std::hex << row.key);
        // `key` holds the fields as stored, `path` those the drawing code follows. They part for
        // keys such as 0x4465577023, whose stored textured bit is set while its row says none.
        const raster_key_t key(row.key), path(raster::effective_key(row.key));
        EXPECT_EQ(key.vertex_format, row.format);
        EXPECT_TRUE(key.gouraud);
        EXPECT_FALSE(key.dither);
        EXPECT_EQ(path.textured, row.texture != none);
        // Untextured rows have 0 in these columns even where the key does not: 0x446557707b has
        // both clamp bits set and class digit 5, so comparing it here would fail.
        if (row.texture != none) {
            EXPECT_EQ(key.bilinear, row.texture == bilinear);
            EXPECT_TRUE(key.perspective);
            EXPECT_EQ(key.clamp_u, row.clamp_u);
            EXPECT_EQ(key.clamp_v, row.clamp_v);
            EXPECT_EQ(key.color_class, row.color_class);
            EXPECT_EQ(key.alpha_class, row.alpha_class);
        }
        EXPECT_EQ(key.zfunc, row.zfunc);
        EXPECT_EQ(key.zwrite, row.zwrite);
        EXPECT_EQ(key.alphafunc, row.alphafunc);
        // Rebuilds the byte as the table writes it; the shift binds before the or, so source 5 and
        // destination 6 give 0x65.
        EXPECT_EQ(key.src_blend | key.dest_blend << 4, row.blend);
        EXPECT_EQ(key.fog, row.fog);
        alpha_tested += key.alphafunc != no_test;
    }
    // 21 triangles and two lines, as the line rows pass through this loop too.
    EXPECT_EQ(alpha_tested, 23);
}

TEST(Raster32Keys, GroupsShareOneBodyAndNoOtherKeyDoes)
{
    std::map<char, std::set<uint64_t>> bodies;
    std::map<uint64_t, int> users;
    for (const row_t& row : table)
        if (row.kind == triangle) {
            // Counts labelled and unlabelled triangles alike, so a key outside a group that landed
            // on the group's body would raise the count checked below.
            ++users[raster32::same_code(row.key)];
            if (row.group)
                bodies[row.group].insert(raster32::same_code(row.key));
        }
    // Ends the test if the number of labels changes, before members.at() is asked for a letter it
    // does not hold, which would throw.
    ASSERT_EQ(bodies.size(), 3u);
    const std::map<char, int> members = {{'A', 5}, {'B', 2}, {'C', 2}};
    for (const auto& [group, body] : bodies) {
        // Has to hold before *body.begin() can stand for the whole group.
        ASSERT_EQ(body.size(), 1u) << group;
        EXPECT_EQ(users[*body.begin()], members.at(group)) << group;
    }
    // Five keys on one body save four, and the two pairs save one each, so 44 keys leave 38
    // bodies. Sharing between two unlabelled rows would lower the number and fail here.
    EXPECT_EQ(users.size(), raster32::triangle_keys.size() - 6);
}

TEST(Raster32Keys, PartnersAndFogFreeTargets)
{
    // The flat-colour partners, grouped by format: every member and the
    // fog-free target of 1C465543163h.
    const std::set<uint64_t> partners = {
        0x4465077001,  0x4465577023,  0x4465577063,  0x446557707B,  0x14400073005, 0x14400543067, 0x14400573067,
        0x1442554307F, 0x14425543067, 0x14425573067, 0x1442557307F, 0x14425577063, 0x14465043005, 0x14465543067,
        0x1446554307F, 0x1446554707B, 0x14465573067, 0x1446557307F, 0x1446557707B, 0x1C400073005, 0x1C400573067,
        0x1C425573067, 0x1C42557307F, 0x1C425577063, 0x1C465043005, 0x1C465047001, 0x1C465073005, 0x1C465077001,
        0x1C465547023, 0x1C465543067, 0x1C46554306F, 0x1C465543077, 0x1C46554307B, 0x1C46554307F, 0x1C465543163,
        0x1C465543063, 0x1C465543167, 0x1C46554316F, 0x1C465543177, 0x1C46554317B, 0x1C46554317F, 0x1C465573067,
        0x1C46557307F, 0x1C465577023, 0x1C46597307F};
    // A literal entered twice would shrink the set, so its size is checked before the set is used.
    ASSERT_EQ(partners.size(), 45u);
    std::set<uint64_t> built(raster32::triangle_keys.begin(), raster32::triangle_keys.end());
    // This key is not among the 44 in the array, but a fog member has it as its target, which
    // brings the total to 45.
    built.insert(raster32::unlisted_fog_free_key);
    EXPECT_EQ(built, partners);

    std::map<uint64_t, uint64_t> targets;
    // Only the fog bit is cleared, so 0x1C465543163 becomes 0x1C465543063 and the remaining fields
    // stay as they were.
    for (uint64_t key : raster32::triangle_keys)
        if (key & key_bit::fog)
            targets[key] = key & ~key_bit::fog;
    const std::map<uint64_t, uint64_t> expected = {
        {0x1C465543163, 0x1C465543063}, {0x1C465543167, 0x1C465543067}, {0x1C46554316F, 0x1C46554306F},
        {0x1C465543177, 0x1C465543077}, {0x1C46554317B, 0x1C46554307B}, {0x1C46554317F, 0x1C46554307F}};
    EXPECT_EQ(targets, expected);
    // Five of the six targets are triangle members in their own right; only 0x1C465543063 is not,
    // and the check fails if it ever gains an entry.
    for (const auto& [member, target] : targets)
        EXPECT_EQ(raster32::in_triangle_map(target), target != raster32::unlisted_fog_free_key) << std::hex << target;
}

} // namespace
