// The process environment through its rows, and the environment the
// machine hands to the first Windows program.

#include "tests/windows/kernel/kernel_fixture.h"

#include "machine/windows_launch_environment.h"

namespace windows_test {
namespace {

// Reads, sets and lists the process's variables through the ANSI and wide rows, and checks the map
// the machine builds for a first program. SetUp fills the process's map with five variables; the
// rows then work on that same map, which some tests also read or change directly. Names compare
// without regard to case, and the map's order is the order of the blocks handed to the guest.
// Texts pass through fixed slots of the scratch area, so a later put to a slot replaces what an
// earlier call used.
struct environment_test : kernel_fixture_t {
    void SetUp() override
    {
        kernel_fixture_t::SetUp();
        for (const auto& [name, value] : {std::pair<std::u16string, std::u16string>{u"COMSPEC", u"C:\\WINDOWS\\system32\\cmd.exe"},
                                          {u"SystemDrive", u"C:"},
                                          {u"SystemRoot", u"C:\\WINDOWS"},
                                          {u"WINDIR", u"C:\\WINDOWS"},
                                          {u"TEMP", u"C:\\TEMP"}})
            process().set_environment_variable(name, value, UINT64_MAX);
    }
    // The last error is cleared first, so a 0 afterwards means that this call set none.
    uint32_t run(const char* name, std::vector<uint32_t> arguments)
    {
        thread->last_error = 0;
        return call(name, std::move(arguments));
    }
    // Copies a fixed count, because the blocks contain NULs that would end a string read.
    std::string guest_bytes(uint32_t address, size_t count)
    {
        std::string out(count, 0);
        cpu().memory_read_block(reinterpret_cast<uint8_t*>(out.data()), address, uint32_t(count), false);
        return out;
    }
};

// The literal's own terminator is the block's second closing NUL, so sizeof gives the whole block.
// TEMP comes before WINDIR here although SetUp adds it last.
constexpr char start_block[] = "COMSPEC=C:\\WINDOWS\\system32\\cmd.exe\0SystemDrive=C:\0SystemRoot=C:\\WINDOWS\0"
                               "TEMP=C:\\TEMP\0WINDIR=C:\\WINDOWS\0";

TEST_F(environment_test, blocks_list_the_variables_in_name_order)
{
    const std::string expected(start_block, sizeof start_block);
    const uint32_t ansi = run("GetEnvironmentStrings", {});
    ASSERT_NE(ansi, 0u);
    EXPECT_EQ(guest_bytes(ansi, expected.size()), expected);
    const uint32_t wide = run("GetEnvironmentStringsW", {});
    ASSERT_NE(wide, 0u);
    EXPECT_NE(wide, ansi);
    std::string units = guest_bytes(wide, 2 * expected.size());
    // The texts are plain ASCII, so each wide unit is the same byte followed by 0.
    for (size_t k = 0; k < expected.size(); ++k) {
        EXPECT_EQ(units[2 * k], expected[k]) << k;
        EXPECT_EQ(units[2 * k + 1], 0) << k;
    }
    // Either form frees either block, once.
    EXPECT_NE(run("FreeEnvironmentStringsA", {wide}), 0u);
    EXPECT_NE(run("FreeEnvironmentStringsW", {ansi}), 0u);
    // The block is already free, so the call gives 0 and error 87, ERROR_INVALID_PARAMETER.
    EXPECT_EQ(run("FreeEnvironmentStringsA", {ansi}), 0u);
    EXPECT_EQ(last_error(), 87u);
}

TEST_F(environment_test, an_empty_environment_is_one_nul_even_on_a_dirty_heap)
{
    process().environment.clear();
    // A block the heap hands out again, full of old bytes.
    const uint32_t dirty = process().heap_alloc(process().process_heap.handle(), 0, 16);
    std::vector<uint8_t> old(16, 0x5A);
    // With 5Ah in the reused block, the closing NUL can only be there if the call writes it; the
    // wide form needs both its bytes.
    cpu().memory_write_block(dirty, old.data(), 16, false);
    process().heap_free(process().process_heap.handle(), 0, dirty);

    for (const char* name : {"GetEnvironmentStrings", "GetEnvironmentStringsW"}) {
        const uint32_t block = run(name, {});
        ASSERT_NE(block, 0u);
        const size_t unit = std::strchr(name, 'W') ? 2 : 1;
        EXPECT_EQ(guest_bytes(block, unit), std::string(unit, '\0')) << name;
        run("FreeEnvironmentStringsA", {block});
    }
}

TEST_F(environment_test, variables_are_found_without_regard_to_case_or_blanks)
{
    struct {
        bool wide;
        std::string name;
        // A value that fits gives its length without the NUL, 10 for "C:\WINDOWS". One that
        // doesn't gives the size needed with it: "C:\TEMP" needs 8, so a size of 7 gets six
        // characters, a NUL and error 122. Asking with size 0 gives 8 and no error. 203 is
        // ERROR_ENVVAR_NOT_FOUND.
        uint32_t size, result, error;
        std::string written;
    } rows[] = {
        {false, "windir", 32, 10, 0, "C:\\WINDOWS"},
        {true, "  WinDir\n", 32, 10, 0, "C:\\WINDOWS"},
        {false, "Temp\t", 0, 8, 0, ""},
        {true, "TEMP", 7, 8, 122, "C:\\TEM"},
        {false, "PATH", 32, 0, 203, ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The guard bytes show that a size of 0 or an unknown name leaves the buffer alone.
        std::memset(host(at(0x100)), guard, 64);
        if (row.wide)
            put(at(0), std::u16string(row.name.begin(), row.name.end()));
        else
            put(at(0), row.name);
        EXPECT_EQ(run(row.wide ? "GetEnvironmentVariableW" : "GetEnvironmentVariableA",
                      {at(0), row.size ? at(0x100) : 0, row.size}),
                  row.result);
        EXPECT_EQ(last_error(), row.error);
        if (row.written.empty())
            EXPECT_EQ(host(at(0x100))[0], guard);
        else if (row.wide)
            EXPECT_EQ(wide_text(at(0x100)), std::u16string(row.written.begin(), row.written.end()));
        else
            EXPECT_EQ(text(at(0x100)), row.written);
    }
}

TEST_F(environment_test, setting_trims_keeps_the_first_spelling_and_never_removes)
{
    put(at(0), " windir ");
    put(at(0x40), "D:\\WIN\r\n");
    EXPECT_EQ(run("SetEnvironmentVariableA", {at(0), at(0x40)}), 1u);
    put(at(0), u"Path");
    put(at(0x40), u"x");
    EXPECT_EQ(run("SetEnvironmentVariableW", {at(0), at(0x40)}), 1u);
    put(at(0), "TEMP");
    // A null value empties the variable but keeps its name, so the count below is the five from
    // SetUp plus Path.
    EXPECT_EQ(run("SetEnvironmentVariableA", {at(0), 0}), 1u);
    const auto& variables = process().environment;
    ASSERT_EQ(variables.size(), 6u);
    EXPECT_EQ(variables.at(u"WINDIR"), u"D:\\WIN");
    // Setting " windir " replaced the value only; the key keeps the spelling it was first stored
    // with.
    EXPECT_EQ(variables.find(u"WINDIR")->first, u"WINDIR");
    EXPECT_EQ(variables.find(u"PATH")->first, u"Path");
    EXPECT_EQ(variables.at(u"temp"), u"");
    // An empty value is found, and gives 0 without an error.
    EXPECT_EQ(run("GetEnvironmentVariableA", {at(0), at(0x100), 8}), 0u);
    EXPECT_EQ(last_error(), 0u);
    EXPECT_EQ(text(at(0x100)), "");
}

// A name or value has at most 32,767 characters: one longer is refused with
// ERROR_FILENAME_EXCED_RANGE, read no further than one character past the
// bound (the texts here end where their region does). The variables fill a
// block of at most 1 Mi characters, past which a new one or a longer value
// is refused with ERROR_NOT_ENOUGH_MEMORY, changing nothing, and a shorter
// value makes room again.
TEST_F(environment_test, names_values_and_the_block_are_bounded)
{
    constexpr uint32_t longest = 32767;
    const auto region = process().reserve_virtual(0x20000, 0);
    ASSERT_NE(region.host, nullptr);
    // Characters 'v', with a terminator or without, ending at the region's
    // end.
    const auto place = [&](uint32_t characters, bool wide, bool terminated) {
        // The text is placed so that its last byte is the region's last; reading one character
        // more would leave the region. The cleared bytes serve as terminator and as the high
        // halves of wide units.
        const uint32_t unit = wide ? 2 : 1, size = (characters + terminated) * unit;
        const uint32_t address = region.address + 0x20000 - size;
        uint8_t* const bytes = region.host + (address - region.address);
        std::memset(bytes, 0, size);
        for (uint32_t k = 0; k < characters; ++k)
            bytes[k * unit] = 'v';
        return address;
    };
    for (const bool wide : {false, true}) {
        SCOPED_TRACE(wide);
        const char* const set = wide ? "SetEnvironmentVariableW" : "SetEnvironmentVariableA";
        const char* const get = wide ? "GetEnvironmentVariableW" : "GetEnvironmentVariableA";
        const uint32_t name = wide ? put(at(0), u"LONG") : put(at(0), "LONG");
        EXPECT_EQ(run(set, {name, place(longest, wide, true)}), 1u);
        // The size asked for counts the NUL: 32,768.
        EXPECT_EQ(run(get, {name, 0, 0}), longest + 1);
        // 32,768 characters and no terminator, so the length must be refused without looking for
        // the end.
        const uint32_t too_long = place(longest + 1, wide, false);
        EXPECT_EQ(run(set, {name, too_long}), 0u);
        EXPECT_EQ(last_error(), 206u);
        EXPECT_EQ(run(set, {too_long, name}), 0u);
        EXPECT_EQ(last_error(), 206u);
        // Reading treats an overlong name as one not found, 203, where setting gives 206.
        EXPECT_EQ(run(get, {too_long, 0, 0}), 0u);
        EXPECT_EQ(last_error(), 203u);
        EXPECT_EQ(report, "");
    }
    EXPECT_EQ(process().environment.at(u"LONG").size(), longest);

    // A variable of 6 characters ("AB=cd" and its NUL) fills the block.
    const uint64_t fill = windows::environment_block_limit - 1 - process().environment_characters - 6 - 6;
    // Set directly on the process, since this value is far longer than the row accepts.
    ASSERT_TRUE(process().set_environment_variable(u"FILL", std::u16string(fill, u'f'), UINT64_MAX));
    const uint32_t name = put(at(0), "AB"), value = put(at(0x10), "cd"), longer = put(at(0x20), "cde");
    EXPECT_EQ(run("SetEnvironmentVariableA", {name, value}), 1u);
    // Even an empty E needs 3 characters, "E=" and a NUL, and the block has none left.
    EXPECT_EQ(run("SetEnvironmentVariableA", {put(at(0x30), "E"), 0}), 0u);
    EXPECT_EQ(last_error(), 8u);
    // "cde" is one character longer than the value it would replace, which is already too much.
    // The old value must stay.
    EXPECT_EQ(run("SetEnvironmentVariableA", {name, longer}), 0u);
    EXPECT_EQ(last_error(), 8u);
    EXPECT_EQ(process().environment.count(u"E"), 0u);
    EXPECT_EQ(process().environment.at(u"AB"), u"cd");
    // Emptying LONG gives back its 32,767 characters, so E now fits.
    EXPECT_EQ(run("SetEnvironmentVariableA", {put(at(0x40), "LONG"), 0}), 1u);
    EXPECT_EQ(run("SetEnvironmentVariableA", {put(at(0x30), "E"), 0}), 1u);
}

TEST_F(environment_test, characters_outside_windows_1252_show_as_question_marks_in_ansi)
{
    process().environment.clear();
    // Written straight into the map, so the character reaches the ANSI rows unconverted. They show
    // it as '?', while the wide row returns it unchanged.
    process().environment[u"N"] = u"\u4E00";
    const uint32_t block = run("GetEnvironmentStrings", {});
    EXPECT_EQ(guest_bytes(block, 5), std::string("N=?\0\0", 5));
    put(at(0), "N");
    EXPECT_EQ(run("GetEnvironmentVariableA", {at(0), at(0x100), 8}), 1u);
    EXPECT_EQ(text(at(0x100)), "?");
    put(at(0x80), u"N");
    EXPECT_EQ(run("GetEnvironmentVariableW", {at(0x80), at(0x100), 8}), 1u);
    EXPECT_EQ(wide_text(at(0x100)), u"\u4E00");
}

TEST_F(environment_test, bad_pointers_end_the_run)
{
    EXPECT_NE(fails("GetEnvironmentVariableA", {hole(), at(0), 8}), "");
    put(at(0), "TEMP");
    // Only 4 bytes of the buffer lie before the hole, and "C:\TEMP" with its NUL needs 8.
    EXPECT_NE(fails("GetEnvironmentVariableA", {at(0), hole() - 4, 8}), "");
    EXPECT_NE(fails("SetEnvironmentVariableA", {at(0), hole()}), "");
}

TEST(launch_environment, a_definition_replaces_a_default_whatever_its_case)
{
    // The value defined last wins, but the first spelling stays: SYSTEMROOT changes the default
    // listed as SystemRoot, and GAME gives "Game=2". Defaults that are not named keep their
    // values.
    const windows::environment_map_t map =
        windows_launch_environment({{"SYSTEMROOT", "D:\\WIN"}, {"windir", "D:\\WIN"}, {"Game", "1"}, {"GAME", "2"}});
    std::vector<std::string> listed;
    for (const auto& [name, value] : map)
        listed.push_back(std::string(name.c_str()) + "=" + value.c_str());
    EXPECT_EQ(listed, (std::vector<std::string>{"COMSPEC=C:\\WINDOWS\\system32\\cmd.exe", "Game=2", "SystemDrive=C:",
                                                "SystemRoot=D:\\WIN", "TEMP=C:\\TEMP", "WINDIR=D:\\WIN"}));
}

} // namespace
} // namespace windows_test
