// The file calls of a program that misbehaves, built by mingw-w64 and run
// to its end: a create refused for a full handle table, counts far past
// the buffer, a file read through a second handle while the first writes
// it, a program killed with a file left open, writes without end on a host
// folder and on a RAM drive, files deleted while open and folders deeper
// than the host's paths reach.

#include "tests/windows/host_memory.h"
#include "tests/windows/user/program_fixture.h"

#include "fs/filesystem_ramfiles.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

namespace windows_test {
namespace {

struct file_programs : program_fixture_t {
    file_programs() : program_fixture_t(VELMOX_KERNEL_PE_FIXTURES) {}

    std::string run(const std::string& arguments) { return run_program(("D:\\FILECALL.EXE " + arguments).c_str()); }
    std::string host_file(const char* name) const
    {
        const auto path = output / name;
        return std::filesystem::exists(path) ? fs_test::read_host_file(path) : "<missing>";
    }
};

TEST_F(file_programs, a_create_refused_for_a_full_handle_table_changes_no_file)
{
    const std::string kept = "sixteen bytes ok";
    fs_test::write_host_file(output / "KEEP.TXT", kept);
    EXPECT_EQ(run("full"), "");
    // CREATE_ALWAYS with and without GENERIC_READ, TRUNCATE_EXISTING,
    // CREATE_NEW, OPEN_ALWAYS; fopen "wb" and "w+b".
    EXPECT_EQ(host_file("FILECALL.TXT"), " create=ffffffff error=00000004 create=ffffffff error=00000004"
                                         " create=ffffffff error=00000004 create=ffffffff error=00000004"
                                         " create=ffffffff error=00000004 fopen=00000000 fopennew=00000000");
    EXPECT_EQ(host_file("KEEP.TXT"), kept);
    EXPECT_EQ(host_file("NEW.TXT"), "<missing>");
}

// The host's peak over the whole run, the machine's start included, stays
// far below the counts: a read gets what the file holds, a write of more
// than the guest holds faults before a byte goes out.
TEST_F(file_programs, counts_past_the_buffer_leave_the_host_its_memory)
{
    std::string big(0x10000, '\0');
    uint32_t sum = 0;
    for (size_t k = 0; k < big.size(); ++k) {
        big[k] = char(k * 7 + k / 256);
        sum = sum * 31 + uint8_t(big[k]);
    }
    fs_test::write_host_file(output / "BIG.BIN", big);
    char read_report[64];
    std::snprintf(read_report, sizeof read_report, " read=00000001 count=00010000 sum=%08x", sum);
    struct row_t {
        const char* arguments;
        std::string error;
        std::string report;
        std::string out;
    };
    const row_t rows[] = {
        {"read", "", read_report, "<missing>"},
        {"write", "An unhandled exception has occurred.", "<missing>", ""},
    };
    for (const row_t& row : rows) {
        SCOPED_TRACE(row.arguments);
        std::filesystem::remove(output / "FILECALL.TXT");
        machine.reset();
        const uint64_t growth = host_memory::peak_growth([&] { EXPECT_EQ(run(row.arguments), row.error); });
        EXPECT_LT(growth, 256u << 20) << growth / (1 << 20) << " MiB";
        EXPECT_EQ(host_file("FILECALL.TXT"), row.report);
        EXPECT_EQ(host_file("OUT.BIN"), row.out);
    }
}

// The reader met the end of the empty file, and later holds the file read
// ahead from before the writer's second write.
TEST_F(file_programs, a_write_is_seen_through_the_other_handle_at_once)
{
    EXPECT_EQ(run("shared"), "");
    EXPECT_EQ(host_file("FILECALL.TXT"),
              " got= wrote=0000000a got=0123456789 size=0000000a found=0000000a got=23 got=AB6789");
}

TEST_F(file_programs, a_killed_program_leaves_what_it_wrote_on_the_host)
{
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // No time limit: the program waits until it is killed.
        config.mips = 8;
        start(osenv_t::win32);
        try {
            machine->execute("D:\\FILECALL.EXE kill");
        } catch (...) {
        }
        _exit(3);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (host_file("FILECALL.TXT") != " wrote=0000000a" && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the program ended by itself";
    EXPECT_EQ(host_file("FILECALL.TXT"), " wrote=0000000a");
    EXPECT_EQ(host_file("KILL.TXT"), "0123456789");
}

// The drives may grow by 4 MiB and 1,000 bytes here: the 65th write puts
// out its first 1,000 bytes and fails as on a full disk; a delete gives its
// bytes back.
TEST_F(file_programs, writes_without_end_meet_a_full_disk_at_the_growth_bound)
{
    constexpr int64_t bound = (4 << 20) + 1000;
    drives.growth_budget().set_limits({.growth = bound, .host_reserve = 0, .check_step = 1 << 20});
    EXPECT_EQ(run("grow"), "");
    EXPECT_EQ(host_file("FILECALL.TXT"),
              " writes=00000040 error=00000070 count=000003e8 size=004003e8 deleted=00000001 again=00000001");
    uint64_t held = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(output.root))
        held += entry.is_regular_file() ? entry.file_size() : 0;
    EXPECT_LE(held, uint64_t(bound));
}

// Each file holds 1 MiB, half of it written after its delete, and the
// drives may grow by 4 MiB and 1,000 bytes: four files fit, the fifth's
// first write puts out 1,000 bytes, and once the handles close their room
// comes back. A handle that shares no delete keeps its file.
TEST_F(file_programs, files_deleted_while_open_count_until_their_handles_close)
{
    drives.growth_budget().set_limits({.growth = (4 << 20) + 1000, .host_reserve = 0, .check_step = 1 << 20});
    EXPECT_EQ(run("held"), "");
    EXPECT_EQ(host_file("FILECALL.TXT"), " error=00000070 count=000003e8 files=00000005 writes=00000040"
                                         " deleted=00000004 again=00000001 locked=00000000 error=00000020"
                                         " unlocked=00000001 temp=00000001");
    EXPECT_EQ(host_file("HELD.BIN"), std::string(1000, '\0'));
}

// A file opened to be deleted on its close goes when its last handle
// closes, also at the program's end with the handle open, under the name a
// move gave it; one the program made again under its name stays. The
// drives keep counting only what is left: the report and TEMP3.BIN's 10
// bytes, and nothing on the RAM drive.
TEST_F(file_programs, files_opened_to_be_deleted_go_at_their_last_close)
{
    const int32_t ram = drives.mount("R:", "ram", "", 0, false);
    auto* tree = dynamic_cast<filesystem_ramfiles_t*>(drives.find_filesystem(uint16_t(ram)));
    ASSERT_TRUE(tree && tree->budget());
    EXPECT_EQ(run("temp"), "");
    // The machine's end is the game's: it closes what the program left open.
    machine.reset();
    EXPECT_EQ(host_file("FILECALL.TXT"), " closed=00000001 duplicate=00000000 last=00000001 deleted=00000001"
                                         " again=00000000 moved=00000001 closed=00000001");
    for (const char* name : {"TEMP1.BIN", "TEMP2.BIN", "TEMP4.BIN", "MOVED4.BIN", "LEFT.BIN"})
        EXPECT_FALSE(std::filesystem::exists(output / name)) << name;
    EXPECT_EQ(host_file("TEMP3.BIN"), "0123456789");
    EXPECT_FALSE(drives.exists("R:\\LEFT.BIN"));
    EXPECT_EQ(drives.growth_budget().grown(), int64_t(host_file("FILECALL.TXT").size() + 10));
    EXPECT_EQ(tree->budget()->grown(), 0);
}

// A file held by a handle that shares no delete keeps its name, as on
// Windows NT; one whose handle shares delete moves.
TEST_F(file_programs, a_move_of_a_file_held_without_sharing_delete_fails)
{
    EXPECT_EQ(run("pinned"), "");
    EXPECT_EQ(host_file("FILECALL.TXT"), " moved=00000000 error=00000020 deleted=00000000 error=00000002"
                                         " closed=00000001 shared=00000001");
    EXPECT_EQ(host_file("PIN.BIN"), "<missing>");
    EXPECT_EQ(host_file("PINNED.BIN"), "<missing>");
    EXPECT_EQ(host_file("FREE.BIN"), "0123456789");
}

// The RAM drive may hold 4 MiB and 1,000 bytes here: the fifth write of 1
// MiB puts out the 1,000 bytes and fails as on a full disk, the host holding
// no more, and a delete gives the bytes back.
TEST_F(file_programs, a_ram_drive_meets_a_full_disk_at_its_bound)
{
    const int32_t ram = drives.mount("R:", "ram", "", 0, false);
    auto* tree = dynamic_cast<filesystem_ramfiles_t*>(drives.find_filesystem(uint16_t(ram)));
    ASSERT_TRUE(tree && tree->budget());
    tree->budget()->set_limits({.growth = (4 << 20) + 1000, .host_reserve = 0});
    const uint64_t growth = host_memory::peak_growth([&] { EXPECT_EQ(run("memory"), ""); });
    EXPECT_LT(growth, 256u << 20) << growth / (1 << 20) << " MiB";
    EXPECT_EQ(host_file("FILECALL.TXT"),
              " writes=00000004 error=00000070 count=000003e8 size=004003e8 deleted=00000001 again=00000001");
    EXPECT_EQ(tree->budget()->grown(), 0x10000);
}

// The host refuses a path of PATH_MAX bytes or more; the level that reaches
// it fails with ERROR_FILENAME_EXCED_RANGE, not an error of an earlier call.
TEST_F(file_programs, a_folder_past_the_host_path_limit_fails_with_its_own_error)
{
    const size_t path_max = 4096;
    uint32_t level = 1;
    while (output.root.native().size() + 201 * level < path_max)
        ++level;
    char report[64];
    std::snprintf(report, sizeof report, " level=%08x error=000000ce", level);
    EXPECT_EQ(run("deep"), "");
    EXPECT_EQ(host_file("FILECALL.TXT"), report);
}

} // namespace
} // namespace windows_test
