// Guest names that try to climb out of their mount: every service that
// takes a name completes it, inside the drive, before the drive collection
// sees it, and FM Towns names are converted before ".." is looked for.

#include "tests/dos/dos_fixture.h"
#include "tests/dos/mz_image.h"

#include <functional>

namespace dos_test {
namespace {

namespace stdfs = std::filesystem;

class escape_test : public dos_fixture_t {
protected:
    // One guest name with what must come of it. The texts in `guest`, `completed` and `directory`
    // are in the guest's encoding, `relative` is in the host's UTF-8.
    struct name_row_t {
        const char* label;
        std::string guest;       // the bytes the program passes
        osenv_t osenv;
        const char* completed;   // what AH=60h gives back
        bool on_e;               // the host folder of E: rather than C:
        std::string relative;    // the completed path inside that folder
        const char* directory;   // AH=47h for C: after AH=3Bh to the name
    };

    static std::vector<name_row_t> rows()
    {
        // With C:\GAME current, each climbing name must stop at the root of its drive. "..X" is an
        // ordinary name: the first ".." takes it away and the second has nothing left to climb.
        // The pair 81h 5Fh counts as a separator, while the 5Ch in 83h 5Ch is the second half of a
        // character and must not split the name. Completion upper-cases x, but files made on the
        // host keep it lower-case. The E: row leaves C: in GAME, since each drive has its own
        // current directory.
        return {
            {"E: climbs", "E:\\..\\..\\x", osenv_t::dos, "E:\\X", true, "x", "GAME"},
            {"a two-dot name first", "C:\\..X\\..\\..\\x", osenv_t::dos, "C:\\X", false, "x", "x"},
            {"relative", "..\\..\\..\\x", osenv_t::dos, "C:\\X", false, "x", "x"},
            {"Shift_JIS backslashes", "..\x81\x5F..\x81\x5Fx", osenv_t::fmtowns, "C:\\X", false, "x", "x"},
            {"a trail byte 5Ch", "\x83\x5Cx", osenv_t::fmtowns, "C:\\GAME\\\x83\x5CX", false, "GAME/\xE3\x82\xBDx",
             "GAME\\\x83\x5Cx"},
        };
    }

    // A fresh machine with C:\GAME current and E: mounted.
    void fresh(osenv_t osenv)
    {
        // Checks such as 3Ch leave a handle open, so the old machine goes before its files are
        // removed.
        machine.reset();
        // Only the contents are deleted; the two root folders stay, because the mounts point at
        // them.
        for (const stdfs::path& root : {folder.root, e_folder.root})
            for (const auto& entry : stdfs::directory_iterator(root))
                stdfs::remove_all(entry.path());
        stdfs::create_directories(folder / "GAME");
        // Bit 0 of the mask is A:, so the shift by 4 leaves E: and above. C: alone is 04h, which
        // gives 0 and mounts E:; on later rounds bit 4 is set and the mount is skipped.
        if (drives.drive_mask() >> 4 == 0)
            drives.mount("E:", e_folder.root, "", 0, false);
        boot_dos(osenv);
        name("C:\\GAME");
        ASSERT_FALSE(call21(0x3B00));
    }
    stdfs::path target(const name_row_t& row) { return (row.on_e ? e_folder.root : folder.root) / row.relative; }

    fs_test::temp_folder_t e_folder;
};

TEST_F(escape_test, every_service_acts_on_the_completed_name)
{
    const std::vector<uint8_t> program = tiny_mz();
    using check_t = std::function<void(const name_row_t&, const stdfs::path&)>;
    // Each check gets a row and the host path its name must lead to, and runs one service on a
    // fresh machine. Where the service needs something to exist, the check makes it at that host
    // path first, so success means that the name was resolved to exactly that place.
    const std::pair<const char*, check_t> services[] = {
        {"60h", [&](const name_row_t& row, const stdfs::path&) {
             // AH=60h reads the name from DS:SI and writes the result to ES:DI, here 2100:0000,
             // clear of the name at 2000:0000.
             name(row.guest, ESI);
             seg(i386::ES, 0x2100);
             reg(EDI) = 0;
             call21(0x6000);
             EXPECT_EQ(text_at(0x21000), row.completed);
         }},
        {"3Ch", [&](const name_row_t& row, const stdfs::path& at) {
             name(row.guest);
             EXPECT_FALSE(call21(0x3C00));
             EXPECT_TRUE(stdfs::is_regular_file(at));
         }},
        {"3Dh", [&](const name_row_t& row, const stdfs::path& at) {
             // Access 1 creates the missing file. Handles below 6 are the predefined ones and
             // open() gives 0 on failure, so 6 or more means a real file.
             EXPECT_GE(open(row.guest, 1), 6);
             EXPECT_TRUE(stdfs::is_regular_file(at));
         }},
        {"41h", [&](const name_row_t& row, const stdfs::path& at) {
             fs_test::write_host_file(at, "x");
             name(row.guest);
             EXPECT_FALSE(call21(0x4100));
             EXPECT_FALSE(stdfs::exists(at));
         }},
        {"56h old", [&](const name_row_t& row, const stdfs::path& at) {
             fs_test::write_host_file(at, "x");
             name(row.guest);
             // The new name goes to 2000:0100 through ES:DI, so it does not overwrite the old one
             // at 2000:0000.
             name("C:\\GAME\\MOVED", EDI, 0x100);
             EXPECT_FALSE(call21(0x5600));
             EXPECT_TRUE(stdfs::exists(folder / "GAME" / "MOVED"));
         }},
        {"56h new", [&](const name_row_t& row, const stdfs::path& at) {
             fs_test::write_host_file(folder / "GAME" / "OLD", "x");
             name("C:\\GAME\\OLD");
             name(row.guest, EDI, 0x100);
             EXPECT_FALSE(call21(0x5600));
             EXPECT_TRUE(stdfs::is_regular_file(at));
         }},
        {"4Eh", [&](const name_row_t& row, const stdfs::path& at) {
             fs_test::write_host_file(at, "x");
             name(row.guest);
             reg(ECX) = 0;
             EXPECT_FALSE(call21(0x4E00));
         }},
        {"39h", [&](const name_row_t& row, const stdfs::path& at) {
             name(row.guest);
             EXPECT_FALSE(call21(0x3900));
             EXPECT_TRUE(stdfs::is_directory(at));
         }},
        {"3Bh", [&](const name_row_t& row, const stdfs::path& at) {
             stdfs::create_directories(at);
             name(row.guest);
             EXPECT_FALSE(call21(0x3B00));
             seg(i386::DS, 0x2100);
             reg(ESI) = 0;
             // Drive 3 is C:, asked for by number, so the E: row still reads GAME here.
             reg(EDX) = 3;
             EXPECT_FALSE(call21(0x4700));
             EXPECT_EQ(text_at(0x21000), row.directory);
         }},
        {"5Ah", [&](const name_row_t& row, const stdfs::path& at) {
             stdfs::create_directories(at);
             // The service appends its generated name to the caller's text, so the buffer is
             // cleared well past the end of the name.
             put_bytes(0x20000, std::string(300, '\0'));
             name(row.guest);
             EXPECT_FALSE(call21(0x5A00));
             EXPECT_FALSE(stdfs::is_empty(at));
         }},
        {"4Bh", [&](const name_row_t& row, const stdfs::path& at) {
             fs_test::write_host_file(at, std::string(program.begin(), program.end()));
             // A started child gets a PSP of its own, so a changed current_psp is the sign that
             // the program was found and loaded.
             const uint16_t parent = dos().current_psp;
             name(row.guest);
             put_bytes(0x21000, std::string(16, '\0'));
             seg(i386::ES, 0x2100);
             reg(EBX) = 0;
             call21(0x4B00);
             EXPECT_NE(dos().current_psp, parent);
         }},
    };
    for (const name_row_t& row : rows()) {
        for (const auto& [service, check] : services) {
            SCOPED_TRACE(std::string(row.label) + ", AH=" + service);
            // The checks create files, change the current directory and start programs, so every
            // pair of row and service begins from a clean drive.
            fresh(row.osenv);
            check(row, target(row));
        }
    }
}

TEST_F(escape_test, a_name_without_its_zero_byte_reaches_no_host_call)
{
    for (uint16_t ax :
         {0x3C00, 0x3D00, 0x4100, 0x4300, 0x5600, 0x4E00, 0x3900, 0x3A00, 0x3B00, 0x5A00, 0x4B00, 0x6000}) {
        SCOPED_TRACE(ax);
        fresh(osenv_t::dos);
        // The whole 64 KB segment is filled with 'a', so a scan from offset 0 meets no zero byte
        // anywhere in it.
        cpu().memory_fill(0x20000, 'a', 0x10000, false);
        seg(i386::DS, 0x2000);
        seg(i386::ES, 0x2000);
        // The services take their names from DS:DX, DS:SI or ES:DI; with all three at 2000:0000,
        // each one reads the endless name.
        reg(EDX) = reg(EDI) = reg(ESI) = 0;
        // The hook is run once by hand, because call21() would repeat it while a job is pending
        // and so hide that one was started. A parked call would leave EIP at the hook, 4 bytes
        // before after_hook.
        seg(i386::CS, dos().stub_block[0]);
        cpu().eip = after_hook;
        reg(EAX) = ax;
        machine->custom_op(0x21);
        EXPECT_EQ(cpu().eip, after_hook);
        EXPECT_FALSE(dos().pending_job.valid());
        EXPECT_TRUE(carry());
        // Error 3 is "path not found"; the folder still holding only GAME shows that nothing was
        // created or removed.
        EXPECT_EQ(reg(EAX) & 0xFFFF, 3u);
        EXPECT_EQ(fs_test::tree_of(folder.root), std::set<std::string>{"GAME"});
    }
}

} // namespace
} // namespace dos_test
