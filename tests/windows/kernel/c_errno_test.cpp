// _errno: the slot at offset 16 of the calling thread's information block,
// one per thread.

#include "tests/windows/kernel/files_fixture.h"

namespace windows_test {
namespace {

struct c_errno : files_fixture_t {};

TEST_F(c_errno, each_thread_has_its_slot)
{
    const uint32_t slot = call("_errno", {}, "msvcrt.dll").eax;
    EXPECT_EQ(slot, caller->info_address() + 16);
    EXPECT_NE(caller->info_address(), 0u);
    EXPECT_EQ(call("_errno", {}, "msvcrt.dll").eax, slot);

    caller = make_running_thread();
    const uint32_t other = call("_errno", {}, "msvcrt.dll").eax;
    EXPECT_EQ(other, caller->info_address() + 16);
    EXPECT_NE(other, slot);
}

} // namespace
} // namespace windows_test
