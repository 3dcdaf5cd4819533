// savedc.exe saves one DC's state without end, as a program that never
// restores it would: the saved states stop at their bound with the answer
// SaveDC has when memory runs out, the host holds them and little more,
// and a restore makes room again.

#include "tests/windows/host_memory.h"
#include "tests/windows/user/program_fixture.h"

#include <string>

namespace windows_test {
namespace {

struct saved_states_program_test : program_fixture_t {
    saved_states_program_test() : program_fixture_t(VELMOX_GDI_PROGRAMS) {}
};

TEST_F(saved_states_program_test, saved_states_stop_at_their_bound_and_a_restore_makes_room)
{
    const uint64_t growth =
        host_memory::peak_growth([&] { ASSERT_EQ(run_program("D:\\SAVEDC.EXE"), ""); });
    if (HasFatalFailure())
        return;
    // 256 saved states, the number the limits promise.
    EXPECT_EQ(fs_test::read_host_file(output / "SAVEDC.TXT"),
              " made=00000100 answer=00000000 error=00000008 restored=00000001 again=00000100 first=00000001"
              " fresh=00000001\r\n");
    EXPECT_LT(growth, 128u << 20) << growth / (1 << 20) << " MiB";
}

} // namespace
} // namespace windows_test
