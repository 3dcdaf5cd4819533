// The registry's in-memory tree: folded names, the changed flag, and which
// keys lie below a key.

#include "windows/kernel/registry.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace {

using windows::registry_t;
using text_t = registry_t::text_t;
using value_t = registry_t::value_t;

// Checks the registry store directly, without a guest program: every test fills a fresh registry_t
// through set_value and reads it back by name, by index, as lists or as key totals. Numbers go in
// through a small helper, so that one comparison covers the type and the bytes together. The store
// only raises the changed flag, so a test that watches it sets it back to 0 between steps. No
// state passes from one test to the next.
value_t dword(uint32_t number)
{
    // The lowest byte comes first: 0x01020304 is stored as 04 03 02 01.
    return {registry_t::reg_dword, {uint8_t(number), uint8_t(number >> 8), uint8_t(number >> 16), uint8_t(number >> 24)}};
}

TEST(registry_store, names_fold_only_ascii_letters_and_keep_their_first_spelling)
{
    registry_t registry;
    registry.set_value(u"HKEY_CURRENT_USER\\Software\\Game", u"Volume", dword(1));
    registry.set_value(u"hkey_current_user\\software\\GAME", u"VOLUME", dword(2));
    registry.set_value(u"HKEY_CURRENT_USER\\Software\\Game", u"\u00C4", dword(3));
    registry.set_value(u"HKEY_CURRENT_USER\\Software\\Game", u"\u00E4", dword(4));
    // Four writes under two spellings of the path must meet in one key, which keeps the spelling
    // of the first write.
    ASSERT_EQ(registry.keys.size(), 1u);
    EXPECT_EQ(registry.keys.begin()->first, u"HKEY_CURRENT_USER\\Software\\Game");
    // Volume and VOLUME are one value, but U+00C4 and U+00E4 stay two, because folding stops at
    // the ASCII letters. Folding them as well would leave two names here instead of three.
    EXPECT_EQ(registry.list_value_names(u"HKEY_CURRENT_USER\\SOFTWARE\\GAME"),
              (std::vector<text_t>{u"Volume", u"\u00C4", u"\u00E4"}));
    EXPECT_EQ(registry.get_value(u"hkey_current_user\\software\\game", u"volume"), dword(2));
    EXPECT_TRUE(registry.key_exists(u"HKEY_current_USER\\Software\\Game"));
}

TEST(registry_store, missing_keys_and_values)
{
    registry_t registry;
    registry.set_value(u"A", u"b", value_t(u"text"));
    registry.set_value(u"A", u"", dword(7));
    // The first pair misses the key, the second finds the key but misses the value; both must give
    // the same empty value.
    for (const auto& [path, name] : {std::pair<text_t, text_t>{u"B", u"b"}, {u"A", u"c"}}) {
        const value_t value = registry.get_value(path, name);
        EXPECT_FALSE(value.exists());
        EXPECT_TRUE(value.data.empty());
    }
    // The empty name orders first.
    EXPECT_EQ(registry.get_value_at(u"a", 0), std::make_pair(text_t(), dword(7)));
    EXPECT_EQ(registry.get_value_at(u"a", 1).first, u"b");
    // A holds two values, at 0 and 1, so index 2 is the first one past the end. It gives an empty
    // pair just as a missing key does, so a caller tells the end by exists() and not by the name,
    // which is also empty for the value at 0.
    EXPECT_EQ(registry.get_value_at(u"a", 2), std::make_pair(text_t(), value_t()));
    EXPECT_EQ(registry.get_value_at(u"missing", 0), std::make_pair(text_t(), value_t()));
    // Preset to 9 so that a write on the failing path would show: for a missing key the structure
    // must stay as the caller left it.
    registry_t::key_info_t info{9, 9, 9, 9, 9};
    EXPECT_FALSE(registry.get_key_info(u"missing", info));
    EXPECT_EQ(info.subkeys, 9u);
    EXPECT_TRUE(registry.list_value_names(u"missing").empty());
}

TEST(registry_store, changed_is_set_only_by_real_changes)
{
    registry_t registry;
    EXPECT_EQ(registry.changed, 0);
    // Nothing stored yet: type 0 without data creates the key and the value
    // but changes nothing.
    registry.set_value(u"K", u"v", value_t());
    EXPECT_TRUE(registry.key_exists(u"K"));
    EXPECT_EQ(registry.changed, 0);
    registry.set_value(u"K", u"v", dword(1));
    EXPECT_EQ(registry.changed, 1);
    registry.changed = 0;
    // The same bytes under another spelling are no change; without this rule every repeated write
    // would cause another save.
    registry.set_value(u"k", u"V", dword(1));
    EXPECT_EQ(registry.changed, 0);
    // Same type, other length.
    registry.set_value(u"K", u"v", value_t(registry_t::reg_dword, {1, 0, 0}));
    EXPECT_EQ(registry.changed, 1);
    registry.changed = 0;
    registry.delete_key(u"missing");
    EXPECT_EQ(registry.changed, 0);
    registry.delete_key(u"k");
    EXPECT_EQ(registry.changed, 1);
    EXPECT_FALSE(registry.key_exists(u"K"));
}

TEST(registry_store, keys_below_a_key_are_every_key_that_begins_with_its_path)
{
    registry_t registry;
    for (const char16_t* path : {u"A\\B", u"A\\B\\C", u"A\\B\\C\\D", u"A\\BX", u"A\\C", u"A\\", u"B"})
        registry.set_value(path, u"v", dword(1));
    // The longest length is that of the whole path and not of the part below the key: A\B\C\D
    // counts as 7 under A\B. The match is on plain leading text, with no separator required, which
    // is why A\BX is listed under A\B. The key itself is left out of its own count.
    struct row_t {
        text_t path;
        uint32_t subkeys, longest;
        std::vector<text_t> listed;
    };
    const row_t rows[] = {
        {u"a\\b", 3, 7, {u"A\\B\\C", u"A\\B\\C\\D", u"A\\BX"}},
        {u"A\\BX", 0, 0, {}},
        {u"A\\B\\C", 1, 7, {u"A\\B\\C\\D"}},
        // The prefix of every other key under A.
        {u"A\\", 5, 7, {u"A\\B", u"A\\B\\C", u"A\\B\\C\\D", u"A\\BX", u"A\\C"}},
    };
    for (const row_t& row : rows) {
        SCOPED_TRACE(std::string(row.path.begin(), row.path.end()));
        registry_t::key_info_t info;
        ASSERT_TRUE(registry.get_key_info(row.path, info));
        EXPECT_EQ(info.subkeys, row.subkeys);
        EXPECT_EQ(info.max_subkey_length, row.longest);
        EXPECT_EQ(registry.list_subkeys(row.path), row.listed);
    }
    // Without a key of its own the path still has the keys below it.
    EXPECT_EQ(registry.list_subkeys(u"A\\B\\"), (std::vector<text_t>{u"A\\B\\C", u"A\\B\\C\\D"}));
    // Only the named key goes; the keys below it stay, since each path is a key of its own.
    registry.delete_key(u"A\\B");
    EXPECT_TRUE(registry.key_exists(u"A\\B\\C"));
}

TEST(registry_store, key_info_counts_the_values)
{
    registry_t registry;
    registry.set_value(u"K", u"", dword(1));
    // A value without data still counts as a value, and its name gives the longest name length of
    // 7.
    registry.set_value(u"K", u"longest", value_t(registry_t::reg_binary, {}));
    registry.set_value(u"K", u"s", value_t(u"12345"));
    registry_t::key_info_t info;
    ASSERT_TRUE(registry.get_key_info(u"K", info));
    EXPECT_EQ(info.values, 3u);
    EXPECT_EQ(info.max_value_name_length, 7u);
    // The text 12345 is 5 units and a NUL, so 6 units or 12 bytes; the length is in bytes and
    // includes the NUL.
    EXPECT_EQ(info.max_value_data_length, 12u);
}

// Each value by its index, in steps forward, backward and by jumps, while
// values are added before and after the last one asked for and keys are
// removed, made again and read from a file.
TEST(registry_store, values_by_index_follow_every_change)
{
    registry_t registry;
    // The letters run from A in steps of two. From k = 32 on they are a, c, e and g, which fold
    // onto vA, vC, vE and vG, so the 20 writes leave 16 values, with gaps between the letters for
    // later insertions.
    for (int k = 0; k < 40; k += 2)
        registry.set_value(u"K", text_t(u"v") + char16_t(u'A' + k), dword(k));
    registry.set_value(u"L", u"x", dword(1));
    // Compares get_value_at with the list of names for every index, in an order that mixes single
    // steps and jumps. It needs at least four values, because count - 4 is unsigned and would wrap
    // below that.
    const auto check_all = [&](const char* when) {
        SCOPED_TRACE(when);
        const std::vector<text_t> names = registry.list_value_names(u"K");
        const uint32_t count = uint32_t(names.size());
        std::vector<uint32_t> order;
        for (uint32_t k = 0; k < count; ++k)
            order.push_back(k);
        // The test comes before the decrement, so this visits count - 1 down to 0 and stops
        // without wrapping.
        for (uint32_t k = count; k-- > 0;)
            order.push_back(k);
        for (uint32_t k : {0u, count - 1, 3u, count - 4, count / 2, 1u, count / 2 + 1})
            order.push_back(k);
        for (uint32_t index : order) {
            const auto [name, value] = registry.get_value_at(u"k", index);
            EXPECT_EQ(name, names[index]) << index;
            EXPECT_EQ(value, registry.get_value(u"K", names[index])) << index;
            // Another key between two steps.
            EXPECT_EQ(registry.get_value_at(u"L", 0).first, u"x");
        }
        EXPECT_FALSE(registry.get_value_at(u"K", count).second.exists());
    };
    check_all("as stored");
    for (const char16_t* name : {u"a", u"vB", u"vZ", u"w"}) {
        // Asking for index 10 first matters: a position kept from this call must still be right
        // after the insertion. The name a sorts before all the others and moves every index up by
        // one, vB falls between vA and vC, and w goes behind the v names.
        registry.get_value_at(u"K", 10);
        registry.set_value(u"K", name, dword(100));
        EXPECT_EQ(registry.get_value_at(u"K", 10).first, registry.list_value_names(u"K")[10]);
        // A changed value moves nothing.
        registry.set_value(u"K", name, dword(101));
        EXPECT_EQ(registry.get_value_at(u"K", 11).first, registry.list_value_names(u"K")[11]);
    }
    check_all("with values added");
    registry.get_value_at(u"K", 20);
    // A position kept from the old key must not outlive it, neither while the key is gone nor when
    // one of the same name is made with other values.
    registry.delete_key(u"K");
    EXPECT_FALSE(registry.get_value_at(u"K", 0).second.exists());
    for (int k = 0; k < 30; ++k)
        registry.set_value(u"K", text_t(u"n") + char16_t(u'a' + k), dword(k));
    check_all("made again");
}

// 233,014 values, enumerated in order and each stored in another key, as
// a program copying the key does: a walk from the first value to each
// index takes 27 billion steps, minutes on any machine, where walking them
// once takes well under a second, a few with the sanitizers.
TEST(registry_store, enumerating_a_key_walks_its_values_once)
{
    constexpr uint32_t count = 233014;
    registry_t registry;
    for (uint32_t k = 0; k < count; ++k) {
        // Starting at 1000000 gives every name seven digits, so the order of the text is the order
        // of the numbers, and the value at an index equals that index.
        const std::string name = std::to_string(1000000 + k);
        registry.set_value(u"K", text_t(std::u16string(name.begin(), name.end())), dword(k));
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    uint32_t index = 0;
    // The clock is read only at every 4096th index, to keep its cost out of the loop. Running out
    // of time ends the loop with index below count, which the check after it reports.
    for (; index < count && (index % 4096 != 0 || std::chrono::steady_clock::now() < deadline); ++index) {
        const auto [name, value] = registry.get_value_at(u"K", index);
        if (value != dword(index)) {
            ADD_FAILURE() << "value " << index << " is out of order";
            break;
        }
        // The write into another key between two steps is part of the test: it must not throw the
        // walk of K back to its start.
        registry.set_value(u"Copy", name, value);
    }
    EXPECT_EQ(index, count) << "values enumerated within 60 s";
}

TEST(registry_store, values_as_text)
{
    EXPECT_EQ(value_t(u"hi").data, (std::vector<uint8_t>{'h', 0, 'i', 0, 0, 0}));
    EXPECT_EQ(value_t(registry_t::reg_binary, {'h', 0, 'i', 0, 0, 0}).to_string(), u"hi");
    // The last byte is half a unit and is dropped; a missing NUL is no error.
    EXPECT_EQ(value_t(registry_t::reg_sz, {'h', 0, 'i', 0, 'x'}).to_string(), u"hi");
    // Only one closing NUL is taken off, so two NUL units leave a text of one NUL.
    EXPECT_EQ(value_t(registry_t::reg_sz, {0, 0, 0, 0}).to_string(), text_t(1, u'\0'));
    // The type alone decides, since the data is empty in all three checks.
    EXPECT_TRUE(value_t(registry_t::reg_expand_sz, {}).is_string());
    EXPECT_TRUE(value_t(registry_t::reg_multi_sz, {}).is_string());
    EXPECT_FALSE(value_t(registry_t::reg_binary, {}).is_string());
    EXPECT_NE(value_t(registry_t::reg_binary, {1}), value_t(registry_t::reg_dword, {1}));
}

} // namespace
