// The file table, handle services, directory search and the path services.

#include "tests/dos/dos_fixture.h"

#include <set>

namespace dos_test {
namespace {

class files_test : public dos_fixture_t {
protected:
    // Writes `bytes` through the handle from 2000:0800.
    bool write_handle(uint16_t handle, const std::string& bytes)
    {
        put_bytes(0x20800, bytes);
        seg(i386::DS, 0x2000);
        reg(EBX) = handle;
        reg(ECX) = uint32_t(bytes.size());
        reg(EDX) = 0x800;
        // True only if the carry is clear and the full count was written. A short write also gives
        // false, with the count in AX.
        return !call21(0x4000) && reg(EAX) == bytes.size();
    }
    // Reads to 2000:0900, apart from the names and the write buffer. An empty result means a
    // successful read of nothing, as at the end of the file; "error" means the carry was set.
    std::string read_handle(uint16_t handle, uint16_t count)
    {
        seg(i386::DS, 0x2000);
        reg(EBX) = handle;
        reg(ECX) = count;
        reg(EDX) = 0x900;
        if (call21(0x3F00))
            return "error";
        std::string bytes;
        for (uint32_t k = 0; k < (reg(EAX) & 0xFFFF); ++k)
            bytes += char(byte(0x20900 + k));
        return bytes;
    }
    bool close(uint16_t handle)
    {
        reg(EBX) = handle;
        return !call21(0x3E00);
    }
    // The 32-bit offset goes in as CX:DX and the new position comes back as DX:AX, so 7FFFFFF0h is
    // passed as 7FFFh and FFF0h.
    uint32_t seek(uint16_t handle, uint8_t origin, uint32_t offset)
    {
        reg(EBX) = handle;
        reg(ECX) = offset >> 16;
        reg(EDX) = offset & 0xFFFF;
        EXPECT_FALSE(call21(uint16_t(0x4200 | origin)));
        return (reg(EDX) & 0xFFFF) << 16 | (reg(EAX) & 0xFFFF);
    }
    // Find first (or next with `pattern` null): the DTA's name, or "AX=n".
    std::string find(const char* pattern, uint8_t attributes = 0)
    {
        // Puts the DTA at 2200:0000. This comes before name(), which points DS and DX at the
        // pattern instead.
        seg(i386::DS, 0x2200);
        reg(EDX) = 0;
        call21(0x1A00);
        bool failed;
        if (pattern) {
            name(pattern);
            reg(ECX) = attributes;
            failed = call21(0x4E00);
        } else {
            failed = call21(0x4F00);
        }
        if (failed)
            return "AX=" + std::to_string(reg(EAX) & 0xFFFF);
        // The name found starts at offset 1Eh of the DTA.
        return text_at(0x22000 + 0x1E);
    }
};

TEST_F(files_test, create_write_seek_read_and_close)
{
    boot_dos();
    name("NEW.TXT");
    ASSERT_FALSE(call21(0x3C00));
    const uint16_t handle = uint16_t(reg(EAX));
    // Handles 0 to 5 are predefined, so the first file gets 6.
    EXPECT_EQ(handle, 6);
    // Bit 40h means that nothing has been written through the handle yet; the first write clears
    // it.
    EXPECT_EQ(dos().files[handle].device_info, 0x40);
    EXPECT_TRUE(write_handle(handle, "Hello, world"));
    EXPECT_EQ(dos().files[handle].device_info, 0);
    EXPECT_TRUE(write_handle(handle, ""));
    // The file has 12 bytes, and -1 from its end is 11, the position of the "d".
    EXPECT_EQ(seek(handle, 2, 0xFFFFFFFF), 11u);
    EXPECT_EQ(read_handle(handle, 10), "d");
    EXPECT_EQ(read_handle(handle, 10), "");
    // A seek to before the start stops at 0 and does not fail.
    EXPECT_EQ(seek(handle, 1, uint32_t(-100)), 0u);
    // Origin 3 is accepted as well: with the position at 0 it gives 7, where "world" begins.
    EXPECT_EQ(seek(handle, 3, 7), 7u);
    EXPECT_EQ(read_handle(handle, 0), "");
    EXPECT_EQ(read_handle(handle, 5), "world");
    EXPECT_TRUE(close(handle));
    EXPECT_FALSE(close(handle));
    EXPECT_EQ(reg(EAX) & 0xFFFF, 6u);
    EXPECT_EQ(fs_test::read_host_file(folder / "NEW.TXT"), "Hello, world");

    // Creating over it truncates; opening for writing creates what is missing.
    name("NEW.TXT");
    EXPECT_FALSE(call21(0x3C00));
    // The closed handle 6 is free again and is given out first; it stays open here, so the next
    // file gets 7.
    EXPECT_EQ(reg(EAX) & 0xFFFF, 6u);
    EXPECT_EQ(fs_test::read_host_file(folder / "NEW.TXT"), "");
    EXPECT_EQ(open("MADE.TXT", 1), 7);
    EXPECT_TRUE(std::filesystem::exists(folder / "MADE.TXT"));
    // open() gives 0 on failure and leaves the error in AX: 2 for a missing file, 3 for a missing
    // folder, 0Ch for a bad access mode, and 2 again for a directory.
    EXPECT_EQ(open("NONE.TXT", 0), 0);
    EXPECT_EQ(reg(EAX) & 0xFFFF, 2u);
    EXPECT_EQ(open("NODIR\\NONE.TXT", 0), 0);
    EXPECT_EQ(reg(EAX) & 0xFFFF, 3u);
    EXPECT_EQ(open("NEW.TXT", 3), 0);
    EXPECT_EQ(reg(EAX) & 0xFFFF, 0x0Cu);
    EXPECT_EQ(open("C:\\", 0), 0);
    EXPECT_EQ(reg(EAX) & 0xFFFF, 2u);
    // Read-only handle, write-only handle.
    const uint16_t reader = open("NEW.TXT", 0);
    EXPECT_FALSE(write_handle(reader, "x"));
    EXPECT_EQ(reg(EAX) & 0xFFFF, 5u);
    // Handle 7 is MADE.TXT, opened for writing only.
    EXPECT_EQ(read_handle(7, 1), "error");
    EXPECT_EQ(reg(EAX) & 0xFFFF, 5u);
}

// A DOS file position is 32 bits: a write that would pass the last one puts
// out what fits below it, the next nothing. The far seek's gap takes no disk.
TEST_F(files_test, a_file_grows_no_further_than_a_position_reaches)
{
    drives.growth_budget().set_limits({.host_reserve = 0});
    boot_dos();
    name("FAR.BIN");
    ASSERT_FALSE(call21(0x3C00));
    const uint16_t handle = uint16_t(reg(EAX));
    EXPECT_EQ(seek(handle, 0, 0x7FFFFFFF), 0x7FFFFFFFu);
    // 7FFFFFFFh + 7FFFFFF0h = FFFFFFEFh, which is 16 bytes below the last position, FFFFFFFFh.
    EXPECT_EQ(seek(handle, 1, 0x7FFFFFF0), 0xFFFFFFEFu);
    const std::string bytes(100, 'x');
    // write_handle() is false because of the short count, not the carry: 16 of the 100 bytes fit,
    // and then none.
    EXPECT_FALSE(write_handle(handle, bytes));
    EXPECT_EQ(reg(EAX) & 0xFFFF, 16u);
    EXPECT_FALSE(write_handle(handle, bytes));
    EXPECT_EQ(reg(EAX) & 0xFFFF, 0u);
    EXPECT_TRUE(close(handle));
    EXPECT_EQ(std::filesystem::file_size(folder / "FAR.BIN"), 0xFFFFFFFFu);
}

TEST_F(files_test, predefined_handles_and_the_table_limits)
{
    boot_dos();
    // The device name matches in any case and gives its predefined handle, not a new one.
    EXPECT_EQ(open("emmxxxx0", 0), 5);
    reg(EBX) = 5;
    EXPECT_FALSE(call21(0x4400));
    // Bit 7 of the device word marks a character device.
    EXPECT_EQ(reg(EDX) & 0xFFFF, 0x80u);
    EXPECT_FALSE(call21(0x4407));
    EXPECT_EQ(reg(EAX) & 0xFF, 0xFFu);
    EXPECT_TRUE(close(5));
    EXPECT_EQ(reg(EAX) & 0xFFFF, 1u);
    EXPECT_EQ(open("C:\\EMMXXXX0", 0), 0) << "only the bare name is the device";

    // EBX's upper half is not part of the handle; BX = 40h is no handle.
    reg(EBX) = 0x00010005;
    EXPECT_FALSE(call21(0x4400));
    EXPECT_EQ(reg(EDX) & 0xFFFF, 0x80u);
    // The table has 64 entries, so 40h is the first number past its end. Each of these services
    // must refuse it with error 6.
    for (uint16_t ax : {0x3E00, 0x3F00, 0x4000, 0x4200, 0x4400, 0x4407, 0x5700}) {
        reg(EBX) = 0x40;
        reg(ECX) = 1;
        EXPECT_EQ(failure_code(ax), 6u) << std::hex << ax;
    }
    reg(EBX) = 0x40;
    EXPECT_TRUE(call21(0x5701));
    reg(EBX) = 9;
    // Handle 9 is not open, yet setting its time succeeds; only a number outside the table fails.
    EXPECT_FALSE(call21(0x5701));
    // Seeks on a device give 0, on a free handle error 6.
    reg(EDX) = 0x1234;
    EXPECT_EQ(seek(1, 0, 5), 0u);
    reg(EBX) = 20;
    EXPECT_EQ(failure_code(0x4200), 6u);
    // Reads of handles 1 to 5 are refused.
    for (uint16_t handle = 1; handle < 6; ++handle)
        EXPECT_EQ(read_handle(handle, 1), "error") << handle;

    fs_test::write_host_file(folder / "F.TXT", "f");
    // Handles 6 to 63 take up all the free entries, so the next open fails with error 4, too many
    // open files.
    for (uint16_t expected = 6; expected < 64; ++expected)
        ASSERT_EQ(open("F.TXT", 0), expected);
    EXPECT_EQ(open("F.TXT", 0), 0);
    EXPECT_EQ(reg(EAX) & 0xFFFF, 4u);
    // Handles are given out from the lowest free one, so the hole at 30 is filled next.
    EXPECT_TRUE(close(30));
    EXPECT_EQ(open("F.TXT", 0), 30);
    // A create takes its handle first: with the table full it makes nothing
    // on the host, and error 4 comes before the missing folder's 3.
    name("G.TXT");
    EXPECT_EQ(failure_code(0x3C00), 4u);
    EXPECT_EQ(fs_test::tree_of(folder.root), (std::set<std::string>{"F.TXT"}));
    name("NONE\\G.TXT");
    EXPECT_EQ(failure_code(0x3C00), 4u);
    // So does a write open, which would make a missing file.
    for (uint16_t ax : {0x3D01, 0x3D02}) {
        name("G.TXT");
        EXPECT_EQ(failure_code(ax), 4u) << std::hex << ax;
    }
    EXPECT_EQ(fs_test::tree_of(folder.root), (std::set<std::string>{"F.TXT"}));
}

TEST_F(files_test, directory_search)
{
    boot_dos();
    // With no search begun, "next" reports 18, no more files.
    EXPECT_EQ(find(nullptr), "AX=18");
    fs_test::write_host_file(folder / "GAME" / "ONE.DAT", "1");
    fs_test::write_host_file(folder / "GAME" / "twelve345.dat", "22");
    std::filesystem::create_directories(folder / "EMPTY");
    // Attribute 10h lets directories into the result; "." and ".." come first, even in the root.
    EXPECT_EQ(find("C:\\*.*", 0x10), ".");
    EXPECT_EQ(byte(0x22000 + 0x15), 0x30);
    EXPECT_EQ(find(nullptr), "..");
    std::set<std::string> rest;
    // The order of the remaining names is left open, so they are gathered in a set.
    for (std::string found; (found = find(nullptr)) != "AX=18";)
        rest.insert(found);
    EXPECT_EQ(rest, (std::set<std::string>{"EMPTY", "GAME"}));
    // Three kinds of nothing: "*.*" in an empty folder gives 18, a narrower pattern 2, and a
    // missing folder 3.
    EXPECT_EQ(find("C:\\EMPTY\\*.*"), "AX=18");
    EXPECT_EQ(find("C:\\EMPTY\\*.EXE"), "AX=2");
    EXPECT_EQ(find("C:\\NONE\\*.*"), "AX=3");
    EXPECT_EQ(find("C:\\GAME\\ONE.DAT"), "ONE.DAT");
    EXPECT_EQ(word(0x22000 + 0x1A), 1);
    EXPECT_EQ(find(nullptr), "AX=18");
    // The trailing dot goes, so "*." matches every name; lower case comes
    // back upper-cased.
    put_bytes(0x22000 + 0x2B, "!");
    EXPECT_EQ(find("C:\\GAME\\TWELVE*."), "TWELVE345.DAT!");  // 13 characters, no zero
}

TEST_F(files_test, path_services)
{
    boot_dos();
    fs_test::write_host_file(folder / "OLD.TXT", "old");
    name("OLD.TXT");
    name("SUB\\NEW.TXT", EDI, 0x100);
    // The folder of the new name does not exist yet, which gives 3, path not found.
    EXPECT_EQ(failure_code(0x5600), 3u);
    name("SUB");
    EXPECT_FALSE(call21(0x3900));
    // DS:DX still points at SUB, which now exists, so making it again is refused with 5.
    EXPECT_EQ(failure_code(0x3900), 5u);
    name("NO\\SUB");
    EXPECT_EQ(failure_code(0x3900), 3u);
    name("OLD.TXT");
    name("SUB\\NEW.TXT", EDI, 0x100);
    EXPECT_FALSE(call21(0x5600));
    EXPECT_EQ(fs_test::read_host_file(folder / "SUB" / "NEW.TXT"), "old");
    name("MISSING.TXT");
    // ES:DI still holds the new name from before; only the old one is missing.
    EXPECT_EQ(failure_code(0x5600), 2u);

    // The attributes in CX, under a mask.
    const struct {
        const char* path;
        uint32_t mask, attributes;
    } attribute_rows[] = {{"SUB\\NEW.TXT", 0xFFFF, 0x20}, {"SUB", 0x10, 0x10}, {".", 0xFFFF, 0x30}};
    // The mask picks the bits to compare: for SUB only the directory bit, 10h, for the others all
    // of CX.
    for (const auto& row : attribute_rows) {
        name(row.path);
        EXPECT_FALSE(call21(0x4300)) << row.path;
        EXPECT_EQ(reg(ECX) & row.mask, row.attributes) << row.path;
    }
    reg(ECX) = 1;
    name("SUB\\NEW.TXT");
    EXPECT_FALSE(call21(0x4301));
    name("SUB\\NONE.TXT");
    EXPECT_EQ(failure_code(0x4301), 2u);

    const uint16_t handle = open("SUB\\NEW.TXT", 0);
    reg(EBX) = handle;
    // Cleared first, so a date other than 0 must come from the call.
    reg(ECX) = reg(EDX) = 0;
    EXPECT_FALSE(call21(0x5700));
    EXPECT_NE(reg(EDX) & 0xFFFF, 0u);
    reg(ECX) = 0x1111;
    reg(EBX) = 2;
    // Handle 2 is a device: the call succeeds but leaves CX alone.
    EXPECT_FALSE(call21(0x5700));
    EXPECT_EQ(reg(ECX), 0x1111u);

    name("SUB\\NEW.TXT");
    // The handle opened above is still open, and the delete succeeds all the same.
    EXPECT_FALSE(call21(0x4100));
    EXPECT_EQ(reg(EAX) & 0xFFFF, 1u);
    EXPECT_EQ(failure_code(0x4100), 2u);
    name("SUB\\*.*");
    EXPECT_EQ(failure_code(0x4100), 2u);

    // Remove: the current directory, then an empty one.
    name("SUB");
    call21(0x3B00);
    name("C:\\SUB");
    // The current directory cannot be removed (error 10h), so the test moves to the root before it
    // tries again.
    EXPECT_EQ(failure_code(0x3A00), 0x10u);
    name("\\");
    call21(0x3B00);
    name("SUB");
    EXPECT_FALSE(call21(0x3A00));
    EXPECT_FALSE(std::filesystem::exists(folder / "SUB"));
}

TEST_F(files_test, temporary_files_get_distinct_names_after_the_callers_text)
{
    boot_dos();
    std::filesystem::create_directories(folder / "TMP");
    std::set<std::string> names;
    // The backslash is added only where the caller left it out, and the repeated folder must give
    // a new name.
    for (const char* directory : {"C:\\TMP", "C:\\TMP\\", "C:\\TMP"}) {
        // The filler shows that the service writes the closing zero itself: after "C:\TMP\" (7)
        // and the generated name (8), it belongs at offset 15.
        put_bytes(0x20000, std::string(40, '#'));
        name(directory);
        ASSERT_FALSE(call21(0x5A00));
        const std::string made = text_at(0x20000);
        ASSERT_EQ(made.size(), 15u) << made;
        EXPECT_EQ(made.substr(0, 7), "C:\\TMP\\");
        EXPECT_EQ(byte(0x20000 + 15), 0);
        names.insert(made);
        EXPECT_TRUE(std::filesystem::exists(folder / "TMP" / made.substr(7)));
    }
    EXPECT_EQ(names.size(), 3u);
    name("C:\\NONE");
    EXPECT_EQ(failure_code(0x5A00), 3u);
}

TEST_F(files_test, names_are_completed_against_their_drive)
{
    boot_dos();
    std::filesystem::create_directories(folder / "GAMES" / "ONE");
    name("C:\\GAMES\\ONE");
    EXPECT_FALSE(call21(0x3B00));
    seg(i386::DS, 0x2100);
    reg(ESI) = 0;
    reg(EDX) = 0;
    EXPECT_FALSE(call21(0x4700));
    // The answer has neither the drive nor a leading backslash.
    EXPECT_EQ(text_at(0x21000), "GAMES\\ONE");
    name("c:name");
    seg(i386::ES, 0x2100);
    reg(EDI) = 0;
    // name() sets DS:DX, while AH=60h reads DS:SI, so SI is set to the same offset before each
    // call.
    reg(ESI) = 0;
    EXPECT_FALSE(call21(0x6000));
    EXPECT_EQ(text_at(0x21000), "C:\\GAMES\\ONE\\NAME");
    // Trailing dots are dropped from a name, while ".." alone means the parent folder.
    name("x.txt..");
    reg(ESI) = 0;
    call21(0x6000);
    EXPECT_EQ(text_at(0x21000), "C:\\GAMES\\ONE\\X.TXT");
    name("..");
    reg(ESI) = 0;
    call21(0x6000);
    EXPECT_EQ(text_at(0x21000), "C:\\GAMES");
    name(std::string(200, 'a'));
    reg(ESI) = 0;
    call21(0x6000);
    // An overlong result is cut at 127 characters, which with the zero makes 128 bytes.
    EXPECT_EQ(text_at(0x21000).size(), 127u);
    // Drive 5 is E:, which is not mounted here: error 0Fh, invalid drive.
    reg(EDX) = 5;
    EXPECT_EQ(failure_code(0x4700), 0x0Fu);

    // A host name longer than the caller's 64 bytes is cut at 63.
    const std::string deep = std::string(40, 'D') + "\\" + std::string(40, 'E');
    std::filesystem::create_directories(folder / std::string(40, 'D') / std::string(40, 'E'));
    name("C:\\" + deep);
    ASSERT_FALSE(call21(0x3B00));
    put_bytes(0x21000, std::string(80, '#'));
    seg(i386::DS, 0x2100);
    reg(ESI) = 0;
    reg(EDX) = 3;
    EXPECT_FALSE(call21(0x4700));
    // 40 D's, a backslash and 22 E's make 63 characters; the zero takes the 64th byte, and the
    // filler after it must survive.
    EXPECT_EQ(text_at(0x21000), deep.substr(0, 63));
    EXPECT_EQ(byte(0x21000 + 64), '#');
}

TEST_F(files_test, a_drive_that_is_no_letter_is_no_path)
{
    for (osenv_t osenv : {osenv_t::dos, osenv_t::fmtowns}) {
        machine.reset();
        boot_dos(osenv);
        // '@' and '[' are the characters just before 'A' and just after 'Z', so a range check that
        // is off by one would let them through.
        for (const char* text : {"::", "1:X.TXT", "[:X", "@:\\X"}) {
            for (uint16_t service : {0x3C00, 0x3D00, 0x3B00, 0x5A00, 0x4300}) {
                name(text);
                reg(ECX) = 0;
                EXPECT_EQ(failure_code(service), 3u) << text << " " << std::hex << service;
            }
        }
    }
}

TEST_F(files_test, fm_towns_names_are_shift_jis)
{
    boot_dos(osenv_t::fmtowns);
    name("\x83\x65\x83\x58\x83\x67.TXT");
    ASSERT_FALSE(call21(0x3C00));
    EXPECT_TRUE(std::filesystem::exists(folder / "\xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88.TXT"));
    std::filesystem::create_directories(folder / "\xE3\x83\x86");
    name("\x83\x65");
    EXPECT_FALSE(call21(0x3B00));
    // Index 2 is C:. The kernel keeps the directory in UTF-8 and turns it back into Shift_JIS only
    // for the guest, as the AH=47h answer shows.
    EXPECT_EQ(dos().current_directories[2].text(), "C:\\\xE3\x83\x86");
    seg(i386::DS, 0x2100);
    reg(ESI) = 0;
    reg(EDX) = 0;
    EXPECT_FALSE(call21(0x4700));
    EXPECT_EQ(text_at(0x21000), "\x83\x65");
}

} // namespace
} // namespace dos_test
