// krnflood.exe asks the kernel for more than the host can give, one way per
// test: environment variables, long and without end, and object names of
// megabytes. The program gets the error returns Windows gives and goes on,
// and the test process's peak resident size stays within a bound while it
// runs.

#include "tests/windows/host_memory.h"
#include "tests/windows/user/program_fixture.h"

#include "windows/core/environment_map.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace windows_test {
namespace {

#if __has_feature(address_sanitizer)
// The sanitizer holds freed blocks back for reuse, 256 MiB by default; the
// peaks measured here are to be the kernel's, so it holds few.
extern "C" const char* __asan_default_options() { return "quarantine_size_mb=16"; }
#endif

// The most the host may grow above its size when the program starts.
constexpr uint64_t growth_limit = 128ull << 20;

struct flood_program_test : program_fixture_t {
    flood_program_test() : program_fixture_t(VELMOX_KERNEL_PE_FIXTURES) {}

    std::string run(const std::string& argument)
    {
        const uint64_t growth = host_memory::peak_growth(
            [&] { EXPECT_EQ(run_program(("D:\\KRNFLOOD.EXE " + argument).c_str()), ""); });
        EXPECT_LT(growth, growth_limit) << growth / (1 << 20) << " MiB";
        const auto report = output / "KRNFLOOD.TXT";
        return std::filesystem::exists(report) ? fs_test::read_host_file(report) : "<missing>";
    }
};

// Values past 32,767 characters are refused with
// ERROR_FILENAME_EXCED_RANGE, read no further; variables without end stop
// with ERROR_NOT_ENOUGH_MEMORY once the block would pass 1 Mi characters,
// and a shorter value makes room again.
TEST_F(flood_program_test, the_environment_stops_at_its_bounds)
{
    const std::string report = run("environment");
    uint32_t made = 0, block = 0;
    ASSERT_EQ(std::sscanf(report.c_str(),
                          " huge=00000040 longest=00000001 length=00008000 toolong=00000000 toolongerror=000000ce"
                          " made=%x error=00000008 block=%x shorter=00000001 again=00000001\r\n",
                          &made, &block),
              2)
        << report;
    // A variable "e" and five digits, "=1" and its NUL is 9 characters.
    EXPECT_LE(block, windows::environment_block_limit);
    EXPECT_GT(block + 9, windows::environment_block_limit);
    EXPECT_GT(made * 9, windows::environment_block_limit - (64u << 10));
}

// Names past 260 characters are refused with ERROR_FILENAME_EXCED_RANGE,
// read no further, by creates and opens alike.
TEST_F(flood_program_test, object_names_stop_at_260_characters)
{
    EXPECT_EQ(run("names"), " huge=00000040 longest=00000001 opened=00000001 toolong=00000000 toolongerror=000000ce"
                            " opentoolong=00000000 opentoolongerror=000000ce\r\n");
}

} // namespace
} // namespace windows_test
