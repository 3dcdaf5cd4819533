// The version walk over the block windres makes of shell_calls.rc and over
// nodes cut by hand: key paths, case, padding after odd strings, and the
// bounds errors of damaged blocks.

#include "tests/windows/controls/version_blocks.h"

#include "windows/shell/version_walk.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace windows_test {
namespace {

using windows::version_value_t;

// The result is an offset and a length into `block`, not a copy of the value, so a caller must
// read the bytes from the same block it passed. A path that is not in the tree gives nullopt,
// while a bounds error passes through as an exception.
std::optional<version_value_t> query(const block_t& block, const std::u16string& sub_block)
{
    return windows::version_walk(zul::safe_buffer_t(block.data(), block.size()),
                                 windows::version_keys(zul::string_t<char16_t>(sub_block)));
}

// Gives "" whenever the walk ends without a bounds error, whether or not it found a value; a test
// that needs to tell those apart calls query itself.
std::string walk_error(const block_t& block, const std::u16string& sub_block)
{
    try {
        query(block, sub_block);
    } catch (const zul::safe_buffer_error_t& error) {
        return error.what();
    }
    return "";
}

std::u16string text_at(const block_t& block, const version_value_t& value)
{
    std::u16string text(value.length, u'\0');
    std::memcpy(text.data(), &block[value.offset], 2 * value.length);
    return text;
}

class windres_block : public testing::Test {
protected:
    const block_t block = res_version_block(VELMOX_VERSION_RES);
};

TEST_F(windres_block, the_root_path_in_any_spelling_is_the_fixed_file_info)
{
    ASSERT_FALSE(block.empty());
    for (const std::u16string path : {u"\\", u"", u"\\\\\\"}) {
        const std::optional<version_value_t> value = query(block, path);
        ASSERT_TRUE(value);
        // The header takes 6 bytes and the key with its NUL 32, which makes 38, padded to 40. The
        // value is binary, so its length is in bytes.
        EXPECT_EQ(value->offset, 40u);
        EXPECT_EQ(value->length, 52u);
        uint32_t signature = 0;
        std::memcpy(&signature, &block[value->offset], 4);
        EXPECT_EQ(signature, 0xFEEF04BDu);
    }
}

// The CompanyName row also shows that backslashes at the end of a path are ignored. By the node
// layout, ProductName takes 6 + 24 bytes, padded to 32, and 6 for "C2": 38 in all, so the next
// sibling is only found by rounding up to 40.
TEST_F(windres_block, values_are_found_by_their_exact_path)
{
    struct row_t {
        std::u16string path;
        std::u16string text;
    };
    // CompanyName follows "C2", whose node ends off a multiple of 4.
    for (const row_t& row : {row_t{u"\\StringFileInfo\\040904b0\\FileVersion", u"1.2.3.4"},
                             row_t{u"\\StringFileInfo\\040904b0\\ProductName", u"C2"},
                             row_t{u"\\StringFileInfo\\040904b0\\CompanyName\\\\", u"Quillane"}}) {
        const std::optional<version_value_t> value = query(block, row.path);
        ASSERT_TRUE(value);
        EXPECT_EQ(text_at(block, *value), row.text + u'\0');
    }
    const std::optional<version_value_t> translation = query(block, u"\\VarFileInfo\\Translation");
    ASSERT_TRUE(translation);
    EXPECT_EQ(translation->length, 4u);
    // Two little-endian words, 0409h and 04B0h, the same pair that the key 040904b0 spells out.
    EXPECT_EQ(std::vector<uint8_t>(&block[translation->offset], &block[translation->offset] + 4),
              (std::vector<uint8_t>{0x09, 0x04, 0xB0, 0x04}));
}

// The paths fail in turn on the case of a hex digit, a missing leading backslash, an empty key in
// the middle, a key below a node that has no children, and an unknown key.
TEST_F(windres_block, a_key_differing_in_case_or_a_path_off_the_tree_is_not_found)
{
    for (const std::u16string path : {u"\\StringFileInfo\\040904B0\\FileVersion",
                                      u"StringFileInfo\\040904b0\\FileVersion", u"\\VarFileInfo\\\\Translation",
                                      u"\\VarFileInfo\\Translation\\More", u"\\Nothing"})
        EXPECT_FALSE(query(block, path)) << std::string(path.begin(), path.end());
}

// A root holding the children given, as the block's whole bytes.
block_t root_of(const std::vector<block_t>& children)
{
    return version_node(u"VS_VERSION_INFO", {}, 0, children);
}

// Overwrites one header word in place: offset 0 is wLength, 2 is wValueLength. The node keeps its
// size, so header and bytes can be made to disagree.
void set_word(block_t& block, size_t at, uint16_t value) { std::memcpy(&block[at], &value, 2); }

// With length 0 there is no way to step to the next sibling, so B is not found. A itself still is,
// which means that a node's key is compared before its length ends the search.
TEST(version_walk, a_node_of_length_zero_ends_the_search_of_its_siblings)
{
    block_t first = version_node(u"A", text_value(u"x"), 2);
    set_word(first, 0, 0);
    const block_t block = root_of({first, version_node(u"B", text_value(u"y"), 2)});
    EXPECT_FALSE(query(block, u"\\B"));
    const std::optional<version_value_t> a = query(block, u"\\A");
    ASSERT_TRUE(a);
    EXPECT_EQ(text_at(block, *a), std::u16string(u"x") + u'\0');
}

TEST(version_walk, damaged_blocks_stop_with_the_bounds_error)
{
    // A's node is 16 bytes: 6 of header, 4 of key, 2 of padding and 4 of value. It starts at 40 in
    // the root, so the whole is 56 bytes, the size most of the messages below give.
    const block_t whole = root_of({version_node(u"A", text_value(u"x"), 2)});
    struct row_t {
        const char* what;
        block_t block;
        std::u16string path;
        std::string error;
    };
    // The root's header and two units of its key.
    block_t ten(whole.begin(), whole.begin() + 10);
    // The key runs to the end without its NUL.
    block_t unended = version_node(u"VS_VERSION_INFO", {}, 0);
    unended.resize(36);
    // The key's NUL ends the block, where the value would start after it.
    block_t keyed = version_node(u"VS_VERSION_INFO", {}, 0);
    keyed.resize(38);
    block_t big_value = whole;
    set_word(big_value, 2, 1000);
    block_t long_node = whole;
    // The root claims 60 bytes of 56, so its children would span 60 - 40 = 20 bytes; with a length
    // of 8 the same sum gives -32.
    set_word(long_node, 0, uint16_t(whole.size() + 4));
    // The node ends inside its own key.
    block_t short_node = whole;
    set_word(short_node, 0, 8);
    // Only the header of a child.
    block_t header_only = whole;
    header_only.resize(header_only.size() + 6, 0);
    // The root's length grows to 62 so that the walk reaches the new child. Children span 62 - 40
    // = 22 bytes, A takes 16 of them and the bare header 6, so reading its key fails at 22 of 22.
    set_word(header_only, 0, uint16_t(header_only.size()));
    for (const row_t& row : {
             row_t{"ten", ten, u"\\", "Out of bounds reading size 2 from offset 10/10"},
             row_t{"unended", unended, u"\\", "Out of bounds reading size 2 from offset 36/36"},
             row_t{"keyed", keyed, u"\\", "Out of bounds (40 is past 38)"},
             row_t{"value", big_value, u"\\", "Out of bounds subsetting size 1000 from offset 40/56"},
             row_t{"long", long_node, u"\\A", "Out of bounds subsetting size 20 from offset 40/56"},
             row_t{"short", short_node, u"\\A", "Out of bounds subsetting size -32 from offset 40/56"},
             row_t{"header", header_only, u"\\B", "Out of bounds reading size 2 from offset 22/22"},
         }) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(walk_error(row.block, row.path), row.error);
    }
}

} // namespace
} // namespace windows_test
