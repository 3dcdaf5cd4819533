// spawnfld.exe starts copies of itself that do not end: past 64 programs
// running at once CreateProcess fails with ERROR_NOT_ENOUGH_MEMORY, and
// once they have ended a new one starts; the host's peak stays within a
// bound meanwhile.

#include "tests/windows/host_memory.h"
#include "tests/windows/user/program_fixture.h"

#include <gtest/gtest.h>

#include <malloc.h>

#include <string>

namespace windows_test {
namespace {

struct spawn_flood_program_test : program_fixture_t {
    spawn_flood_program_test() : program_fixture_t(VELMOX_KERNEL_PE_FIXTURES) {}
};

TEST_F(spawn_flood_program_test, programs_past_the_bound_are_refused_and_the_host_stays_bounded)
{
    malloc_trim(0);
    const uint64_t growth = host_memory::peak_growth([&] { EXPECT_EQ(run_program("D:\\SPAWNFLD.EXE flood"), ""); });
    // The program and 63 children make 64.
    EXPECT_EQ(fs_test::read_host_file(output / "SPAWNFLD.TXT"), " made=0000003f error=00000008 again=00000001\r\n");
    EXPECT_LT(growth, 256ull << 20) << growth / (1 << 20) << " MiB";
}

} // namespace
} // namespace windows_test
