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

} // namespace
} // namespace windows_test
