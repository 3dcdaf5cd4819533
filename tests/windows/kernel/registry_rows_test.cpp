// The registry and profile rows called as a program calls them: through
// their export stubs, the dispatcher and the thunks, on a calling thread
// whose last error they set.

#include "tests/windows/dispatch/dispatch_fixture.h"

#include "windows/kernel/registry.h"

#include <algorithm>

namespace windows_test {
namespace {

// Drives registry and profile exports with arguments and buffers laid out in guest stack memory. A
// test seeds the registry directly, places its inputs at chosen offsets, calls a row by name, then
// checks EAX, the buffers and the thread's last error. Offsets are shared by the whole test, so a
// later put at the same offset replaces the earlier text.
struct registry_rows_test : dispatch_fixture_t {
    // Guest data in the stack's reservation, well below the frame.
    uint32_t at(uint32_t offset) { return stack.address + offset; }
    uint32_t put(uint32_t offset, const std::string& text)
    {
        // The extra byte copies the terminator, which the called row needs to find the end of the
        // text.
        std::memcpy(stack.host + offset, text.c_str(), text.size() + 1);
        return at(offset);
    }
    // A reference into guest memory: the tests use it both to set a size before a call and to read
    // what the call wrote.
    uint32_t& dword(uint32_t offset) { return *reinterpret_cast<uint32_t*>(stack.host + offset); }

    // The row's EAX after one call through its stub.
    uint32_t call(const char* dll, const char* row, std::initializer_list<uint32_t> arguments)
    {
        const uint32_t address = process().get_proc_address(dll, row);
        EXPECT_NE(address, 0u) << row;
        place_frame(0x401005, arguments);
        EXPECT_EQ(run_stub(address), "") << row;
        return cpu().regs[i386::EAX];
    }
    windows::registry_t& registry() { return environment().registry; }
};

constexpr uint32_t hklm = 0x80000002;

TEST_F(registry_rows_test, a_value_read_through_the_stubs)
{
    registry().set_value(u"HKEY_LOCAL_MACHINE\\Software\\Game", u"Volume", {windows::registry_t::reg_dword, {7, 0, 0, 0}});
    std::vector<std::string> lines;
    environment().trace_sink = [&](std::string_view line) { lines.emplace_back(line); };
    process().log_api->level = 2;
    // The path's trailing backslash is dropped: the traced key name ends in Game. The level is
    // raised for this one call.
    EXPECT_EQ(call("advapi32.dll", "RegOpenKeyExA", {hklm, put(0x100, "Software\\Game\\"), 0, 0, at(0x200)}), 0u);
    process().log_api->level = 1;
    EXPECT_NE(std::find(lines.begin(), lines.end(), "   RegKey: HKEY_LOCAL_MACHINE\\Software\\Game\n"), lines.end());
    const uint32_t key = dword(0x200);

    // The size is in and out: it gives the buffer's room, here the four bytes of a REG_DWORD.
    dword(0x208) = 4;
    EXPECT_EQ(call("advapi32.dll", "RegQueryValueExA", {key, put(0x100, "volume"), 0, at(0x204), at(0x20C), at(0x208)}),
              0u);
    EXPECT_EQ(dword(0x204), windows::registry_t::reg_dword);
    EXPECT_EQ(dword(0x20C), 7u);

    // A cut name: ERROR_MORE_DATA and ERROR_INSUFFICIENT_BUFFER.
    dword(0x208) = 3;
    // "Volume" needs 6 units and a terminator, so room for 3 fails and the size comes back as 7.
    EXPECT_EQ(call("advapi32.dll", "RegEnumValueW", {key, 0, at(0x300), at(0x208), 0, 0, 0, 0}), 234u);
    EXPECT_EQ(dword(0x208), 7u);
    EXPECT_EQ(thread->last_error, 122u);

    EXPECT_EQ(call("advapi32.dll", "RegCloseKey", {key}), 0u);
    // The first close ended the handle, so a second gives ERROR_INVALID_HANDLE.
    EXPECT_EQ(call("advapi32.dll", "RegCloseKey", {key}), 6u);
}

TEST_F(registry_rows_test, profile_strings_through_the_stubs)
{
    // The mapping key ends in the bare file name and section, while the calls pass a full path.
    // The stored text carries quotes, which the reads leave out: 6 characters, not 8.
    registry().set_value(u"HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\IniFileMapping\\GAME.INI\\"
                         u"Options",
                         u"Name", windows::registry_t::value_t(zul::string_t<char16_t>(u"\"Player\"")));
    const uint32_t file = put(0x100, "C:\\GAME\\GAME.INI");
    const uint32_t section = put(0x140, "Options");
    const uint32_t name = put(0x180, "Name");
    EXPECT_EQ(call("kernel32.dll", "GetPrivateProfileStringA", {section, name, 0, at(0x200), 20, file}), 6u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(stack.host + 0x200)), "Player");
    EXPECT_EQ(thread->last_error, 0u);
    // Room for 4 holds "Pla" and the terminator; the count returned leaves the terminator out.
    EXPECT_EQ(call("kernel32.dll", "GetPrivateProfileStringA", {section, name, 0, at(0x200), 4, file}), 3u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(stack.host + 0x200)), "Pla");
    EXPECT_EQ(thread->last_error, 122u);
    // The stored text is not a number, and the result is the caller's default of 5.
    EXPECT_EQ(call("kernel32.dll", "GetPrivateProfileIntA", {section, name, 5, file}), 5u);
    // With neither section nor name the default comes back too.
    EXPECT_EQ(call("kernel32.dll", "GetProfileIntW", {0, 0, 9}), 9u);
}

} // namespace
} // namespace windows_test
