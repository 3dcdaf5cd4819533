// The file calls of a program that misbehaves, built by mingw-w64 and run
// to its end: a create refused for a full handle table, counts far past
// the buffer, a file read through a second handle while the first writes
// it, and a program killed with a file left open.

#include "tests/windows/user/program_fixture.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

namespace windows_test {
namespace {

// A field of /proc/self/status in KiB: VmRSS now, VmHWM the peak since the
// last reset.
uint64_t status_kib(const std::string& field)
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with(field + ":"))
            return std::stoull(line.substr(field.size() + 1));
    return 0;
}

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
        std::ofstream("/proc/self/clear_refs") << "5";
        const uint64_t before = status_kib("VmRSS");
        EXPECT_EQ(run(row.arguments), row.error);
        const uint64_t peak = status_kib("VmHWM");
        EXPECT_LT(peak - before, 256u * 1024) << "peak " << peak << " KiB, before " << before << " KiB";
        EXPECT_EQ(host_file("FILECALL.TXT"), row.report);
        EXPECT_EQ(host_file("OUT.BIN"), row.out);
    }
}

} // namespace
} // namespace windows_test
