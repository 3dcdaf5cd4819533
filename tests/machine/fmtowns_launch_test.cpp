// FM Towns program start: where RUN386.EXE is looked for, and the command
// tail it receives.

#include "tests/machine/machine_fixture.h"

#include "dos/dos.h"
#include "lib/exception.h"
#include "machine/fmtowns.h"
#include "tests/dos/mz_image.h"
#include "tests/fs/fs_test_support.h"

#include <filesystem>
#include <fstream>

namespace machine_test {
namespace {

// C: is a host folder inside a scratch folder, so that the folder above the
// drive is a host folder too.
class fmtowns_launch_test : public machine_fixture_t {
protected:
    fmtowns_launch_test() : drive(scratch / "drive")
    {
        std::filesystem::create_directories(drive / "GAME" / "BIN");
        drives.mount("C:", drive, "", 0, false);
        drives.set_current_directory("C:\\");
    }
    // The machine lets go of the drive before its folder goes.
    ~fmtowns_launch_test() override { machine.reset(); }

    static void put_program(const std::filesystem::path& path)
    {
        const std::vector<uint8_t> bytes = dos_test::mz_image_t{}.bytes();
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    // The path the kernel loaded and the command tail at PSP:0080h.
    std::string launch(const char* program, const char* arguments)
    {
        if (!machine)
            start(osenv_t::fmtowns);
        machine->fmtowns->launch_program(program, arguments, dospath_t("C:\\"), {});
        const dos_t& dos = *machine->dos;
        const uint8_t* ram = machine->cpu->ram;
        const uint8_t* psp = ram + dos.current_psp * 16u;
        EXPECT_EQ(psp[0x81 + psp[0x80]], 0x0D);
        const char* at = reinterpret_cast<const char*>(ram + (psp[0x2C] | psp[0x2D] << 8) * 16u);
        while (*at)
            at += std::strlen(at) + 1;
        return std::string(at + 3) + "|" + std::string(reinterpret_cast<const char*>(psp + 0x81), psp[0x80]);
    }

    fs_test::temp_folder_t scratch;
    std::filesystem::path drive;
};

TEST_F(fmtowns_launch_test, the_extender_beside_the_program_starts_with_the_program_first_in_its_tail)
{
    put_program(drive / "GAME" / "RUN386.EXE");
    EXPECT_EQ(launch("C:\\GAME\\MAIN.EXP", ""), "C:\\GAME\\RUN386.EXE|C:\\GAME\\MAIN.EXP ");
    EXPECT_EQ(launch("C:\\GAME\\MAIN.EXP", "-X 2"), "C:\\GAME\\RUN386.EXE|C:\\GAME\\MAIN.EXP -X 2");
    // One folder up.
    EXPECT_EQ(launch("C:\\GAME\\BIN\\MAIN.EXP", "A"), "C:\\GAME\\RUN386.EXE|C:\\GAME\\BIN\\MAIN.EXP A");
}

TEST_F(fmtowns_launch_test, the_host_folder_above_the_drive_is_shown_read_only)
{
    put_program(scratch / "RUN386.EXE");
    put_program(drive / "MAIN.EXP");
    EXPECT_EQ(launch("C:\\MAIN.EXP", "A"), "C:\\__LAUNCH\\RUN386.EXE|C:\\MAIN.EXP A");
    std::vector<filesystem_base_t::dirent_t> entries;
    drives.list("C:\\__LAUNCH\\RUN386.EXE", entries, true);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_TRUE(drives.mount_flags(entries[0].fsid) & filesystem_collection_t::MOUNT_READ_ONLY);
    // A file made there lands on the drive's own folder, never above it.
    drives.open("C:\\__LAUNCH\\X", 2);
    EXPECT_FALSE(std::filesystem::exists(scratch / "X"));
}

TEST_F(fmtowns_launch_test, no_extender_anywhere_fails_with_the_kernels_file_error)
{
    put_program(drive / "GAME" / "MAIN.EXP");
    start(osenv_t::fmtowns);
    try {
        machine->fmtowns->launch_program("C:\\GAME\\BIN\\MAIN.EXP", "", dospath_t("C:\\"), {});
        ADD_FAILURE() << "launched";
    } catch (const zul::file_error_t& error) {
        EXPECT_NE(std::string(error.what()).find("Failed to open EXE file C:\\GAME\\RUN386.EXE"), std::string::npos)
            << error.what();
    }
}

} // namespace
} // namespace machine_test
