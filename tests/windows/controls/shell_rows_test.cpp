// The shell services' rows called through their export stubs as a guest
// calls them: comdlg32's GetFileTitle, shell32's FindExecutable and the
// ShellExecuteEx paths that start nothing, version.dll's VerQueryValue over
// a block in guest memory, winspool's empty printer list and the wsock32
// answers of a machine without a network.

#include "tests/windows/controls/version_blocks.h"
#include "tests/windows/kernel/kernel_fixture.h"

#include "windows/core/thread.h"

#include <gtest/gtest.h>

#include <string>

namespace windows_test {
namespace {

// Calls the services the way a guest does: a test writes strings and structures into guest memory,
// finds the export by name, runs its stub and compares EAX with the output cells, the last error
// and, for ShellExecuteEx, the stack pointer. Loops over wide put the same cases through the
// narrow and the wide form. Memory and the last error carry over between the calls of a test, so
// they are set again before checks that depend on them. An output cell preloaded with this value
// shows whether a call wrote to it.
constexpr uint32_t untouched = 0x5EE15EE1;

class shell_rows : public kernel_fixture_t {
protected:
    // Runs one export and returns its EAX. It also expects an empty report, so a call that is
    // meant to stop the guest has to go through call_at instead.
    uint32_t call_row(const char* dll, const char* name, std::vector<uint32_t> arguments)
    {
        const uint32_t at = process().get_proc_address(dll, name);
        EXPECT_NE(at, 0u) << name;
        const uint32_t eax = call_at(at, arguments);
        EXPECT_EQ(report, "") << name;
        return eax;
    }
    // The string in the form's width at an address.
    std::u16string read(uint32_t address, bool wide) const
    {
        if (wide)
            return wide_text(address);
        // Each narrow byte is widened by itself, which is enough for the ASCII texts used here and
        // lets both forms share one expected string.
        const std::string narrow = text(address);
        return std::u16string(narrow.begin(), narrow.end());
    }
    uint32_t put_text(uint32_t address, const std::u16string& value, bool wide)
    {
        return wide ? put(address, value) : put(address, std::string(value.begin(), value.end()));
    }
};

TEST_F(shell_rows, file_titles_follow_the_last_separator_in_both_widths)
{
    // A result of 0 means the title was copied; otherwise it is the size needed, 10 for the nine
    // characters of GAME1.SAV and the terminator. Size 4 still copies GAM and its terminator and
    // sets error 122, while a null title or a size of 0 only asks for the size and sets no error.
    struct row_t {
        std::u16string path;
        bool null_title;
        uint32_t size, result;
        std::u16string title;
        uint32_t error;
    };
    for (const bool wide : {false, true}) {
        const char* name = wide ? "GetFileTitleW" : "GetFileTitleA";
        for (const row_t& row : {
                 row_t{u"C:\\SAVE\\GAME1.SAV", false, 20, 0, u"GAME1.SAV", 0},
                 row_t{u"C:GAME1.SAV", false, 20, 0, u"GAME1.SAV", 0},
                 row_t{u"SAVE/GAME1.SAV", false, 20, 0, u"GAME1.SAV", 0},
                 row_t{u"C:\\SAVE\\", false, 20, 0, u"", 0},
                 row_t{u"GAME1.SAV", true, 20, 10, u"", 0},
                 row_t{u"GAME1.SAV", false, 0, 10, u"", 0},
                 row_t{u"GAME1.SAV", false, 4, 10, u"GAM", 122},
             }) {
            SCOPED_TRACE(std::string(name) + " " + std::string(row.path.begin(), row.path.end()));
            // The last narrow row leaves 122 behind, which the first wide row could otherwise
            // mistake for its own error.
            thread->last_error = 0;
            put_text(at(0), row.path, wide);
            // Empties the title, so rows in which nothing is copied read back as an empty string
            // and not as the previous row's title.
            put32(at(0x100), 0);
            EXPECT_EQ(call_row("comdlg32.dll", name, {at(0), row.null_title ? 0 : at(0x100), row.size}), row.result);
            EXPECT_EQ(read(at(0x100), wide), row.title);
            EXPECT_EQ(last_error(), row.error);
        }
    }
}

TEST_F(shell_rows, find_executable_answers_from_the_table_and_cuts_at_max_path)
{
    for (const bool wide : {false, true}) {
        SCOPED_TRACE(wide);
        const char* name = wide ? "FindExecutableW" : "FindExecutableA";
        put_text(at(0), u"readme.TXT", wide);
        // FindExecutable reports success with a value above 32. The extension matches whatever its
        // case, and the file itself is never created here.
        EXPECT_EQ(call_row("shell32.dll", name, {at(0), 0, at(0x100)}), 33u);
        EXPECT_EQ(read(at(0x100), wide), u"C:\\Windows\\notepad.exe");

        put_text(at(0), u"html", wide);
        put32(at(0x100), untouched);
        // A name without a dot finds no program: 31 is the "no association" answer, and the buffer
        // keeps its old contents.
        EXPECT_EQ(call_row("shell32.dll", name, {at(0), 0, at(0x100)}), 31u);
        EXPECT_EQ(get32(at(0x100)), untouched);

        // The name is the program: 259 of its 300 characters come back.
        thread->last_error = 0;
        const std::u16string long_name = std::u16string(296, u'N') + u".EXE";
        put_text(at(0), long_name, wide);
        // The result goes to 0x1000 because the 300 characters and their terminator run past 0x100
        // even in the narrow form. The 259 copied characters and a terminator fill MAX_PATH, 260;
        // the cut sets error 122, yet the call still returns 33.
        EXPECT_EQ(call_row("shell32.dll", name, {at(0), 0, at(0x1000)}), 33u);
        EXPECT_EQ(read(at(0x1000), wide), long_name.substr(0, 259));
        EXPECT_EQ(last_error(), 122u);
    }
}

TEST_F(shell_rows, shell_execute_starts_nothing_for_other_verbs_or_unlisted_files)
{
    // The ESP a body that reserves no stack leaves, as a baseline.
    put(at(0), "x");
    call_row("comdlg32.dll", "GetFileTitleA", {at(0), 0, 0});
    // The ShellExecuteEx calls below must leave this same ESP, so stack they reserved and did not
    // give back would show.
    const uint32_t esp = cpu().regs[i386::ESP];
    struct row_t {
        const char* verb;
        const char* file;
        uint32_t mask;
    };
    for (const bool wide : {false, true}) {
        const char* name = wide ? "ShellExecuteExW" : "ShellExecuteExA";
        // Without NO_UI the box is asked for, but there is no desktop here.
        for (const row_t& row : {row_t{"print", "readme.txt", 0x400}, row_t{"", "readme.txt", 0x400},
                                 row_t{"Print", "readme.txt", 0}, row_t{"explore", "C:\\", 0x40},
                                 row_t{nullptr, "notes.xyz", 0}, row_t{"OPEN", "http://example.invalid/", 0x40}}) {
            SCOPED_TRACE(std::string(name) + " " + row.file);
            // Patterns the fields that are not set below, so the comparison after the call notices
            // a write to any of the 60 bytes.
            std::memset(host(at(0x200)), 0xA5, 60);
            put32(at(0x200), 60);
            put32(at(0x204), row.mask);
            // A null verb is passed as a null pointer, which is a different case from the empty
            // string in the second row.
            put32(at(0x20C), row.verb ? put_text(at(0x300), std::u16string(row.verb, row.verb + strlen(row.verb)), wide)
                                      : 0);
            put32(at(0x210), put_text(at(0x400), std::u16string(row.file, row.file + strlen(row.file)), wide));
            put32(at(0x214), 0);
            const std::string before = bytes(at(0x200), 60);
            EXPECT_EQ(call_row("shell32.dll", name, {at(0x200)}), 0u);
            EXPECT_EQ(bytes(at(0x200), 60), before);
            EXPECT_EQ(cpu().regs[i386::ESP], esp);
        }
    }
}

TEST_F(shell_rows, a_document_without_its_program_on_c_starts_nothing)
{
    put(at(0), "x");
    call_row("comdlg32.dll", "GetFileTitleA", {at(0), 0, 0});
    const uint32_t esp = cpu().regs[i386::ESP];
    for (const bool wide : {false, true}) {
        SCOPED_TRACE(wide);
        // All zero, so the verb is null and the mask empty: the plain way to open a document.
        std::memset(host(at(0x200)), 0, 60);
        put32(at(0x200), 60);
        put32(at(0x210), put_text(at(0x400), u"readme.txt", wide));
        put32(at(0x214), put_text(at(0x500), u"dropped", wide));
        put32(at(0x238), untouched);
        thread->last_error = 0;
        EXPECT_EQ(call_row("shell32.dll", wide ? "ShellExecuteExW" : "ShellExecuteExA", {at(0x200)}), 0u);
        // The file type is known, but its program is missing, so the error is 2, file not found.
        // Unlike the refused verbs, this failure does write to the structure: the process handle
        // at 0x38 is set to 0.
        EXPECT_EQ(last_error(), 2u);
        EXPECT_EQ(get32(at(0x238)), 0u);
        EXPECT_EQ(cpu().regs[i386::ESP], esp);
    }
}

TEST_F(shell_rows, ver_query_value_points_into_the_callers_block)
{
    const block_t block = res_version_block(VELMOX_VERSION_RES);
    ASSERT_FALSE(block.empty());
    std::memcpy(host(at(0x1000)), block.data(), block.size());
    // The root value starts at 40: 6 bytes of header and 32 of the key VS_VERSION_INFO with its
    // terminator make 38, rounded up to a multiple of 4. Its 52 bytes are the fixed file
    // information. Both widths expect the same offsets and lengths, as the narrow form also points
    // at the block's own data.
    struct row_t {
        std::u16string path;
        uint32_t offset, length;
    };
    for (const bool wide : {false, true}) {
        const char* name = wide ? "VerQueryValueW" : "VerQueryValueA";
        for (const row_t& row : {row_t{u"\\", 40, 52}, row_t{u"\\VarFileInfo\\Translation", 0x164, 4},
                                 row_t{u"\\StringFileInfo\\040904b0\\FileVersion", 0xE0, 8}}) {
            SCOPED_TRACE(std::string(name) + " " + std::string(row.path.begin(), row.path.end()));
            put_text(at(0), row.path, wide);
            EXPECT_EQ(call_row("version.dll", name, {at(0x1000), at(0), at(0x100), at(0x104)}), 1u);
            EXPECT_EQ(get32(at(0x100)), at(0x1000) + row.offset);
            EXPECT_EQ(get32(at(0x104)), row.length);
        }
        // Not found: neither output is written.
        put_text(at(0), u"\\StringFileInfo\\040904B0\\FileVersion", wide);
        put32(at(0x100), untouched);
        put32(at(0x104), untouched);
        // Only the capital B differs from the path found above, so keys are matched with their
        // case.
        EXPECT_EQ(call_row("version.dll", name, {at(0x1000), at(0), at(0x100), at(0x104)}), 0u);
        EXPECT_EQ(get32(at(0x100)), untouched);
        EXPECT_EQ(get32(at(0x104)), untouched);
    }
}

TEST_F(shell_rows, ver_query_value_takes_the_blocks_size_from_its_first_word)
{
    const block_t block = res_version_block(VELMOX_VERSION_RES);
    ASSERT_FALSE(block.empty());
    // 0 reaches to the end of the reservation: the root's value is found,
    // though the root, now of length 0, has no children to descend to.
    put(at(0), "\\");
    std::memcpy(host(at(0x1000)), block.data(), block.size());
    host(at(0x1000))[0] = 0;
    host(at(0x1000))[1] = 0;
    EXPECT_EQ(call_row("version.dll", "VerQueryValueA", {at(0x1000), at(0), at(0x100), at(0x104)}), 1u);
    EXPECT_EQ(get32(at(0x100)), at(0x1028));
    put(at(0), "\\VarFileInfo\\Translation");
    // A block reaching past its reservation is not searched.
    const uint32_t last = hole() - 8;
    // The first word becomes 0x0168, a length of 360 bytes, with only 8 left before the hole.
    host(last)[0] = 0x68;
    host(last)[1] = 0x01;
    put32(at(0x100), untouched);
    EXPECT_EQ(call_row("version.dll", "VerQueryValueA", {last, at(0), at(0x100), at(0x104)}), 0u);
    EXPECT_EQ(get32(at(0x100)), untouched);
    // A first word that cuts the root's key stops the game with the
    // bounds error.
    std::memcpy(host(at(0x1000)), block.data(), block.size());
    // With a length of 10 the key, which begins at offset 6, has room for two characters; reading
    // the third at offset 10 raises the error. The block was copied afresh because its first word
    // had been zeroed.
    host(at(0x1000))[0] = 10;
    host(at(0x1000))[1] = 0;
    // Goes around call_row, whose check for an empty report would fail here.
    call_at(process().get_proc_address("version.dll", "VerQueryValueA"), {at(0x1000), at(0), at(0x100), at(0x104)});
    EXPECT_NE(report.find("Out of bounds reading size 2 from offset 10/10"), std::string::npos) << report;
}

TEST_F(shell_rows, there_are_no_printers)
{
    for (const char* name : {"EnumPrintersA", "EnumPrintersW"}) {
        put32(at(0x100), untouched);
        put32(at(0x104), untouched);
        put32(at(0x108), untouched);
        // An empty list is a success: both counts become 0 and the 4-byte buffer offered for the
        // entries is left alone.
        EXPECT_EQ(call_row("winspool.drv", name, {2, 0, 1, at(0x108), 4, at(0x100), at(0x104)}), 1u);
        EXPECT_EQ(get32(at(0x100)), 0u);
        EXPECT_EQ(get32(at(0x104)), 0u);
        EXPECT_EQ(get32(at(0x108)), untouched);
    }
}

TEST_F(shell_rows, winsock_starts_but_never_makes_a_socket)
{
    const char* dll = "wsock32.dll";
    // Seeded to show that Winsock errors are kept apart from the thread's last error:
    // WSAGetLastError starts at 0, and the 5 is still there after the failing calls.
    thread->last_error = 5;
    EXPECT_EQ(call_row(dll, "WSAGetLastError", {}), 0u);
    EXPECT_EQ(call_row(dll, "socket", {2, 1, 0}), 0xFFFFFFFFu);
    // 10050 is the network-down error; WSAAsyncSelect below fails with 10022, invalid argument,
    // instead.
    EXPECT_EQ(call_row(dll, "WSAGetLastError", {}), 10050u);
    EXPECT_EQ(call_row(dll, "closesocket", {0x100}), 0xFFFFFFFFu);
    EXPECT_EQ(call_row(dll, "WSAGetLastError", {}), 10050u);
    EXPECT_EQ(call_row(dll, "WSAAsyncSelect", {0x100, 0, 0x400, 1}), 0xFFFFFFFFu);
    EXPECT_EQ(call_row(dll, "WSAGetLastError", {}), 10022u);
    EXPECT_EQ(last_error(), 5u);
    // The 16-bit forms drop the upper half of the argument, so 0x5678 alone is swapped to 0x7856.
    EXPECT_EQ(call_row(dll, "htons", {0x12345678}), 0x7856u);
    EXPECT_EQ(call_row(dll, "ntohs", {0x12345678}), 0x7856u);
    EXPECT_EQ(call_row(dll, "htonl", {0x12345678}), 0x78563412u);
    EXPECT_EQ(call_row(dll, "ntohl", {0x12345678}), 0x78563412u);
    EXPECT_EQ(call_row(dll, "WSACleanup", {}), 0u);

    // Version 0 gets the same 400 bytes, and nothing past them.
    EXPECT_EQ(call_row(dll, "WSAStartup", {0, at(0x100)}), 0u);
    // Requested and highest version both read 1.1, one byte for each number, although the caller
    // asked for 0.
    EXPECT_EQ(get32(at(0x100)), 0x01010101u);
    EXPECT_EQ(text(at(0x104)), "Dummy WSA");
    // The description field holds 257 bytes, so 9 characters are followed by 248 zeros, and the
    // status text begins at 4 + 257 = 261.
    EXPECT_EQ(bytes(at(0x104), 257), std::string("Dummy WSA") + std::string(248, '\0'));
    EXPECT_EQ(text(at(0x100 + 261)), "Dummy Status");
    // Two 16-bit fields read at once: 16 sockets in the low half and a datagram size of 4096 in
    // the high half. They start at 261 + 129 = 390.
    EXPECT_EQ(get32(at(0x100 + 390)), 0x10000010u);
    // Covers the two padding bytes before the vendor pointer at 396 as well as its first half.
    EXPECT_EQ(get32(at(0x100 + 394)), 0u);
    EXPECT_EQ(bytes(at(0x100 + 396), 4), std::string(4, '\0'));
    EXPECT_EQ(uint8_t(*host(at(0x100 + 400))), guard);
}

} // namespace
} // namespace windows_test
