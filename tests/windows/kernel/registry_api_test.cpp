// advapi32's registry bodies against the machine's registry: key paths,
// result codes, a full handle table, the ANSI and wide sizes of values, and
// bad guest pointers.

#include "tests/windows/core/guest_page_fault.h"
#include "tests/windows/kernel/guest_registry_fixture.h"

#include "cpu/exception.h"
#include "windows/core/handle_table.h"
#include "windows/core/time_conversion.h"
#include "windows/kernel/regkey.h"

namespace windows_test {
namespace {

// The hole after the guest memory.
constexpr uint32_t hole = 0x13000;

// Drives the registry calls through fixed guest addresses that the tests share: open() puts the
// key text at text_at and takes the handle from out_at, while query() uses name_at, data_at and
// the two words at out_at. A later call overwrites what an earlier one left there, so a result has
// to be read before the next call.
struct registry_api_test : guest_registry_fixture_t {
    // A key opened through the ANSI form.
    uint32_t open(uint32_t base, const char* sub_key)
    {
        // An open succeeds even when nothing is stored under the path, so tests can use this to
        // get a handle on a missing key. EXPECT is used because a gtest ASSERT cannot stand in a
        // function that returns a value.
        EXPECT_EQ(p().RegOpenKeyExAW<false>(base, ansi(text_at, sub_key), 0, 0, out_at), 0u);
        return peek32(out_at);
    }
    // Reads the path from the object behind the handle, which shows how a sub-key was normalised
    // without going through another registry call. The type tag is what justifies the downcast.
    text_t path_of(uint32_t handle)
    {
        auto* object = environment().handle_table->lookup(handle);
        EXPECT_TRUE(object && object->type == windows::regkey_t::handle_type);
        return static_cast<windows::regkey_t*>(object)->path;
    }
    // RegQueryValueEx into the data buffer of `room` bytes: the result, the
    // type and the size written.
    struct query_t {
        // If the call writes nothing, type keeps query()'s marker EEEEEEEEh and size keeps the
        // room passed in.
        uint32_t result, type, size;
    };
    template <bool W>
    query_t query(uint32_t key, const char* name, uint32_t room)
    {
        // The marker tells a type that was never written from one written as 0.
        poke32(out_at, 0xEEEEEEEE);
        // This word goes both ways: the room in bytes on entry, the size of the value on return.
        poke32(out_at + 4, room);
        // The wide name is made by widening each char to one UTF-16 unit, which is right for ASCII
        // names only.
        const uint32_t name_address = W ? wide(name_at, std::u16string(name, name + std::strlen(name)))
                                        : ansi(name_at, name);
        const uint32_t result = p().RegQueryValueExAW<W>(key, name_address, 0, out_at, data_at, out_at + 4);
        return {result, peek32(out_at), peek32(out_at + 4)};
    }
};

TEST_F(registry_api_test, key_paths)
{
    struct row_t {
        uint32_t base;
        const char* sub_key;
        text_t path;
    };
    // Backslashes at the start and end are dropped, but a doubled one inside stays and a forward
    // slash is an ordinary character. When nothing is left, the path is the base alone, with no
    // trailing separator.
    const row_t rows[] = {
        {hkcu, "\\Software\\\\Game\\", u"HKEY_CURRENT_USER\\Software\\\\Game"},
        {hklm, "", u"HKEY_LOCAL_MACHINE"},
        {hklm, "\\\\", u"HKEY_LOCAL_MACHINE"},
        {hklm, "a/b", u"HKEY_LOCAL_MACHINE\\a/b"},
    };
    for (const row_t& row : rows)
        EXPECT_EQ(path_of(open(row.base, row.sub_key)), row.path) << row.sub_key;
    // Both null and FFFFFFFFh count as no sub-key, so neither is read as an address and the new
    // handle names the base itself.
    for (uint32_t none : {0u, 0xFFFFFFFFu}) {
        ASSERT_EQ(p().RegOpenKeyExAW<true>(hklm, none, 0, 0, out_at), 0u);
        EXPECT_EQ(path_of(peek32(out_at)), u"HKEY_LOCAL_MACHINE");
    }
    // Below an open key, and through the short forms.
    const uint32_t game = open(hkcu, "Software\\Game");
    ASSERT_EQ(p().RegCreateKeyAW<true>(game, wide(text_at, u"\\Sub\\"), out_at), 0u);
    EXPECT_EQ(path_of(peek32(out_at)), u"HKEY_CURRENT_USER\\Software\\Game\\Sub");
    // The base is read from out_at before the call stores its own handle in the same word. A null
    // sub-key here gives a second handle on the same path.
    ASSERT_EQ(p().RegOpenKeyAW<false>(peek32(out_at), 0, out_at), 0u);
    EXPECT_EQ(path_of(peek32(out_at)), u"HKEY_CURRENT_USER\\Software\\Game\\Sub");
}

TEST_F(registry_api_test, result_codes)
{
    registry().set_value(u"HKEY_LOCAL_MACHINE\\Game", u"v", value_t(text_t(u"abc")));
    // Opening a key that holds nothing still gives a handle; its absence shows up later, as 2 from
    // a query and 259 from an enumeration.
    const uint32_t missing = open(hklm, "Missing");
    const uint32_t game = open(hklm, "Game");
    EXPECT_EQ(query<false>(missing, "v", 100).result, 2u);
    EXPECT_EQ(query<false>(game, "w", 100).result, 2u);
    EXPECT_EQ(p().RegEnumValueAW<false>(missing, 0, 0, 0, 0, 0, 0, 0), 259u);
    EXPECT_EQ(p().RegEnumValueAW<false>(game, 1, 0, 0, 0, 0, 0, 0), 259u);
    EXPECT_EQ(p().RegQueryInfoKeyAW<false>(missing, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0), 2u);
    // "abc" needs four ANSI bytes with its terminator, so room for 3 gives 234 (more data) and
    // room for 4 succeeds.
    EXPECT_EQ(query<false>(game, "v", 3).result, 234u);
    EXPECT_EQ(query<false>(game, "v", 4).result, 0u);

    // Code 6 is an invalid handle: a predefined base cannot be closed, nor can a key closed
    // before, nor a handle of another type, here one found by the process type.
    EXPECT_EQ(p().RegCloseKey(hkcu), 6u);
    EXPECT_EQ(p().RegCloseKey(game), 0u);
    EXPECT_EQ(p().RegCloseKey(game), 6u);
    EXPECT_EQ(p().RegCloseKey(environment().handle_table->find_next(windows::process_t::handle_type, 0, true)), 6u);

    // Only HKCU, HKLM and open keys are bases.
    for (uint32_t base : {0x80000000u, 0x80000003u, 0u, game}) {
        // Cleared for each base so that the message compared below comes from this call. The list
        // ends with game, which was closed above and so no longer counts as an open key.
        host.fatal.clear();
        EXPECT_ANY_THROW(p().RegQueryValueExAW<false>(base, 0, 0, 0, 0, 0));
        EXPECT_EQ(host.fatal, zul::string_t<char>().format("FATAL ERROR: Unknown base key for registry: %08x\n", base));
    }
}

TEST_F(registry_api_test, creating_a_key_does_not_store_it)
{
    // Returns 1 for a key reported as created and 2 for one that existed. The word is zeroed first
    // so an answer left by the previous call cannot pass for a new one.
    const auto disposition = [&] {
        poke32(out_at + 4, 0);
        EXPECT_EQ(p().RegCreateKeyExAW<false>(hkcu, ansi(text_at, "Software\\New"), 0, 0, 0, 0, 0, out_at, out_at + 4),
                  0u);
        return peek32(out_at + 4);
    };
    EXPECT_EQ(disposition(), 1u);
    // Still 1, because the first create stored nothing for the second to find.
    EXPECT_EQ(disposition(), 1u);
    EXPECT_TRUE(registry().keys.empty());
    // Storing a value is what makes the key exist. The path is in lower case, so the 2 below also
    // shows that key names match without regard to case.
    registry().set_value(u"hkey_current_user\\software\\new", u"v", value_t(text_t(u"x")));
    EXPECT_EQ(disposition(), 2u);
}

// With every handle in use no key opens: the call fails and writes neither
// a handle nor a disposition; a key closed makes room again.
TEST_F(registry_api_test, no_key_opens_with_the_handle_table_full)
{
    ansi(text_at, "Software\\Game");
    uint32_t last = 0;
    // Opens the same key until the table refuses; the slot count only bounds the loop.
    for (uint32_t k = 0; k < windows::handle_table_t::slot_count; ++k) {
        if (p().RegOpenKeyExAW<false>(hkcu, text_at, 0, 0, out_at) != 0)
            break;
        // Kept from the last open that worked, as it is needed below both as a valid base and as
        // the handle whose closing frees a slot.
        last = peek32(out_at);
        ASSERT_NE(last, 0u);
    }
    ASSERT_NE(last, 0u);
    poke32(out_at, 0xEEEEEEEE);
    poke32(out_at + 4, 0xEEEEEEEE);
    EXPECT_EQ(p().RegOpenKeyExAW<false>(hkcu, text_at, 0, 0, out_at), 8u);
    EXPECT_EQ(p().RegOpenKeyAW<true>(hklm, 0, out_at), 8u);
    EXPECT_EQ(p().RegCreateKeyExAW<false>(hkcu, text_at, 0, 0, 0, 0, 0, out_at, out_at + 4), 8u);
    // The base is a live key, so the 8 comes from the full table and not from a bad handle.
    EXPECT_EQ(p().RegCreateKeyAW<false>(last, 0, out_at), 8u);
    EXPECT_EQ(peek32(out_at), 0xEEEEEEEEu);
    EXPECT_EQ(peek32(out_at + 4), 0xEEEEEEEEu);

    ASSERT_EQ(p().RegCloseKey(last), 0u);
    EXPECT_EQ(p().RegCreateKeyExAW<false>(hkcu, text_at, 0, 0, 0, 0, 0, out_at, out_at + 4), 0u);
    EXPECT_EQ(path_of(peek32(out_at)), u"HKEY_CURRENT_USER\\Software\\Game");
    // The disposition is 1 because all those opens stored nothing under the path.
    EXPECT_EQ(peek32(out_at + 4), 1u);
}

TEST_F(registry_api_test, the_default_value_is_named_at)
{
    const text_t game = u"HKEY_CURRENT_USER\\Game";
    registry().set_value(game, u"@", value_t(text_t(u"default")));
    // A decoy: with its terminator this text takes 11 ANSI bytes and "default" takes 8, so a size
    // of 8 proves that an empty name was looked up as "@".
    registry().set_value(game, u"", value_t(text_t(u"empty name")));
    const uint32_t key = open(hkcu, "Game");
    EXPECT_EQ(query<false>(key, "", 100).size, 8u);
    EXPECT_EQ(peek(data_at, 8), (std::vector<uint8_t>{'d', 'e', 'f', 'a', 'u', 'l', 't', 0}));
    // The call before left the size 8 here, so the room has to be set again.
    poke32(out_at + 4, 100);
    EXPECT_EQ(p().RegQueryValueExAW<false>(key, 0, 0, 0, data_at, out_at + 4), 0u);
    EXPECT_EQ(peek32(out_at + 4), 8u);
    poke32(out_at + 4, 100);
    EXPECT_EQ(p().RegQueryValueAW<false>(hkcu, ansi(text_at, "Game"), data_at, out_at + 4), 0u);
    EXPECT_EQ(peek32(out_at + 4), 8u);
    // Enumerated under its name, after the empty name.
    poke32(out_at, 10);
    EXPECT_EQ(p().RegEnumValueAW<true>(key, 1, name_at, out_at, 0, 0, 0, 0), 0u);
    // The length leaves out the terminator, although the buffer receives it.
    EXPECT_EQ(peek32(out_at), 1u);
    EXPECT_EQ(peek(name_at, 4), (std::vector<uint8_t>{'@', 0, 0, 0}));
}

TEST_F(registry_api_test, string_sizes_in_both_forms)
{
    const text_t game = u"HKEY_LOCAL_MACHINE\\Game";
    registry().set_value(game, u"abc", value_t(text_t(u"abc")));
    registry().set_value(game, u"empty", value_t(text_t()));
    // The euro sign has a byte of its own in the ANSI code page, 80h; the second letter has none
    // and becomes a question mark, which makes 3 bytes with the terminator.
    registry().set_value(game, u"euro", value_t(text_t(u"\u20AC\u0101")));
    // Its bytes would change if taken for text, so equal results in both forms show that
    // conversion is limited to strings.
    registry().set_value(game, u"bytes", value_t(4, {0x80, 0x81, 0, 0}));
    const uint32_t key = open(hklm, "Game");
    struct row_t {
        const char* name;
        bool wide;
        uint32_t type, size;
        std::vector<uint8_t> data;
    };
    // String sizes include the terminator: "abc" is 3 + 1 = 4 bytes in ANSI and 4 * 2 = 8 in wide
    // form, and an empty string still takes 1.
    const row_t rows[] = {
        {"abc", false, 1, 4, {'a', 'b', 'c', 0}},
        {"abc", true, 1, 8, {'a', 0, 'b', 0, 'c', 0, 0, 0}},
        {"empty", false, 1, 1, {0}},
        {"euro", false, 1, 3, {0x80, '?', 0}},
        {"bytes", false, 4, 4, {0x80, 0x81, 0, 0}},
        {"bytes", true, 4, 4, {0x80, 0x81, 0, 0}},
    };
    for (const row_t& row : rows) {
        SCOPED_TRACE(std::string(row.name) + (row.wide ? " W" : " A"));
        fill(data_at, 16);
        const query_t q = row.wide ? query<true>(key, row.name, 100) : query<false>(key, row.name, 100);
        EXPECT_EQ(q.result, 0u);
        EXPECT_EQ(q.type, row.type);
        EXPECT_EQ(q.size, row.size);
        EXPECT_EQ(peek(data_at, q.size), row.data);
        // One byte short: the type and the size needed, no data.
        fill(data_at, 16);
        // For the empty string this is a room of 0 with a buffer given, which still fails with
        // 234; a null buffer, tried below, succeeds.
        const query_t short_buffer =
            row.wide ? query<true>(key, row.name, row.size - 1) : query<false>(key, row.name, row.size - 1);
        EXPECT_EQ(short_buffer.result, 234u);
        EXPECT_EQ(short_buffer.type, row.type);
        EXPECT_EQ(short_buffer.size, row.size);
        EXPECT_EQ(peek(data_at, 1), std::vector<uint8_t>{0xEE});
    }
    // No buffer: the size only.
    poke32(out_at + 4, 0);
    EXPECT_EQ(p().RegQueryValueExAW<true>(key, wide(name_at, u"abc"), 0, 0, 0, out_at + 4), 0u);
    EXPECT_EQ(peek32(out_at + 4), 8u);
}

TEST_F(registry_api_test, a_value_of_type_0_is_missing)
{
    registry().set_value(u"HKEY_LOCAL_MACHINE\\Game", u"none", value_t(0, {1, 2}));
    registry().set_value(u"HKEY_LOCAL_MACHINE\\Game", u"z", value_t(text_t(u"x")));
    const uint32_t key = open(hklm, "Game");
    EXPECT_EQ(query<false>(key, "none", 100).result, 2u);
    EXPECT_EQ(query<false>(key, "none", 100).type, 0xEEEEEEEEu); // nothing written
    // The value of type 0 keeps its place in the order: index 0 reports 259, yet index 1 still
    // reaches "z".
    EXPECT_EQ(p().RegEnumValueAW<false>(key, 0, 0, 0, 0, 0, 0, 0), 259u);
    EXPECT_EQ(p().RegEnumValueAW<false>(key, 1, 0, 0, 0, 0, 0, 0), 0u);
}

TEST_F(registry_api_test, enumerating_values)
{
    registry().set_value(u"HKEY_LOCAL_MACHINE\\Game", u"Volume", value_t(4, {7, 0, 0, 0}));
    const uint32_t key = open(hklm, "Game");
    struct row_t {
        uint32_t room, result, count;
        std::vector<uint8_t> name;
    };
    // The count changes meaning with the result: a name that fits reports 6, without the
    // terminator, and a cut one reports 7, the room it needs with it. A room of 3 holds two
    // letters and a terminator, and the byte after stays untouched.
    const row_t rows[] = {
        {7, 0, 6, {'V', 'o', 'l', 'u', 'm', 'e', 0}},
        // A cut name: the first characters, the length needed, and 234 in
        // place of the data part's 0.
        {3, 234, 7, {'V', 'o', 0, 0xEE}},
        {0, 234, 7, {0xEE}},
    };
    for (const row_t& row : rows) {
        SCOPED_TRACE(row.room);
        fill(name_at, 8);
        poke32(out_at, row.room);
        poke32(out_at + 4, 0xEEEEEEEE);
        poke32(out_at + 8, 4);
        EXPECT_EQ(p().RegEnumValueAW<false>(key, 0, name_at, out_at, 0, out_at + 4, data_at, out_at + 8), row.result);
        EXPECT_EQ(peek32(out_at), row.count);
        EXPECT_EQ(peek(name_at, uint32_t(row.name.size())), row.name);
    }
    // Checked after the loop, so it speaks for the last row: with no room for the name, the type
    // is not written.
    EXPECT_EQ(peek32(out_at + 4), 0xEEEEEEEEu);
    // Without a name buffer, the name's length.
    poke32(out_at, 99);
    // With a null name buffer the room of 99 does not matter, and the type and data arrive as
    // usual.
    EXPECT_EQ(p().RegEnumValueAW<true>(key, 0, 0, out_at, 0, out_at + 4, data_at, out_at + 8), 0u);
    EXPECT_EQ(peek32(out_at), 6u);
    EXPECT_EQ(peek32(out_at + 4), 4u);
    EXPECT_EQ(peek32(data_at), 7u);
}

TEST_F(registry_api_test, key_information)
{
    registry().set_value(u"HKEY_LOCAL_MACHINE\\Game", u"abc", value_t(text_t(u"abcdef")));
    registry().set_value(u"HKEY_LOCAL_MACHINE\\Game\\Sub", u"v", value_t(text_t(u"x")));
    registry().set_value(u"HKEY_LOCAL_MACHINE\\Games", u"v", value_t(text_t(u"x")));
    const uint32_t key = open(hklm, "Game");
    struct row_t {
        uint32_t room, count;
        std::vector<uint8_t> written;
    };
    // The class is empty. With room, a lone terminator is written and the length is 0; with a room
    // of 0 nothing is written and the length is 1, the terminator's need, yet the call still
    // succeeds.
    for (const row_t& row : {row_t{10, 0, {0, 0xEE}}, row_t{0, 1, {0xEE}}}) {
        fill(name_at, 4);
        // Fills every output word first, so the zeros expected below must have been written by the
        // call.
        fill(out_at, 0x40);
        poke32(out_at, row.room);
        EXPECT_EQ(p().RegQueryInfoKeyAW<false>(key, name_at, out_at, 0, out_at + 4, out_at + 8, out_at + 12,
                                               out_at + 16, out_at + 20, out_at + 24, out_at + 28, out_at + 32),
                  0u);
        EXPECT_EQ(peek32(out_at), row.count);
        EXPECT_EQ(peek(name_at, uint32_t(row.written.size())), row.written);
        // Keys below at every depth, and those that merely begin the same.
        EXPECT_EQ(peek32(out_at + 4), 2u);
        // The longest sub-key is measured as a full path from the root, 18 + 1 + 4 + 1 + 3 = 27
        // characters, not as the 3 of "Sub".
        EXPECT_EQ(peek32(out_at + 8), uint32_t(std::u16string_view(u"HKEY_LOCAL_MACHINE\\Game\\Sub").size()));
        EXPECT_EQ(peek32(out_at + 12), 0u);
        EXPECT_EQ(peek32(out_at + 16), 1u);
        EXPECT_EQ(peek32(out_at + 20), 3u);
        // "abcdef" with its terminator is 7 units of 2 bytes.
        EXPECT_EQ(peek32(out_at + 24), 14u); // the stored UTF-16 bytes, in the ANSI form too
        EXPECT_EQ(peek32(out_at + 28), 0u);
    }
    // The emulated system time, at the environment's start.
    uint64_t filetime = 0;
    const std::vector<uint8_t> bytes = peek(out_at + 32, 8);
    std::memcpy(&filetime, bytes.data(), 8);
    // A FILETIME counts units of 100 ns, so 10,000,000 make a second; the division drops any part
    // of a second before the comparison.
    EXPECT_EQ((filetime - windows::filetime_of_1970) / 10000000, environment().start_unix_time);
}

TEST_F(registry_api_test, bad_pointers_raise_the_guests_page_fault)
{
    registry().set_value(u"HKEY_LOCAL_MACHINE\\Game", u"v", value_t(text_t(u"abc")));
    const uint32_t key = open(hklm, "Game");
    // Runs the call and gives the address it faulted on, which tells which of the pointers was the
    // bad one.
    const auto fault_of = [&](auto&& call) { return page_fault_address(*cpu(), call); };
    // The name and the data buffer are good, so the fault must come from the size pointer.
    EXPECT_EQ(fault_of([&] { p().RegQueryValueExAW<false>(key, ansi(name_at, "v"), 0, 0, data_at, hole); }), hole);
    EXPECT_EQ(fault_of([&] { p().RegOpenKeyExAW<false>(hklm, hole, 0, 0, out_at); }), hole);
    // A null sub-key is accepted, which leaves the output pointer as the one that faults, when the
    // handle is stored.
    EXPECT_EQ(fault_of([&] { p().RegOpenKeyExAW<false>(hklm, 0, 0, 0, 0x12000); }), 0x12000u);
}

} // namespace
} // namespace windows_test
