// Once the pool holds a record, an API call allocates nothing: the record,
// its cothread and its stack are reused, and the trace at its default level
// formats nothing.

#include "tests/windows/dispatch/counting_new.h"
#include "tests/windows/dispatch/dispatch_fixture.h"

namespace windows_test {
namespace {

using counting_new::allocations;
using counting_new::counting;

struct dispatch_allocation_test : dispatch_fixture_t {};

TEST_F(dispatch_allocation_test, steady_calls_allocate_nothing)
{
    const uint32_t muldiv = stub("MulDiv");
    place_frame(0x401005, {10, 10, 3});
    ASSERT_EQ(run_stub(muldiv), "");
    counting = true;
    for (int call = 0; call < 1000; ++call) {
        cpu().eip = muldiv;
        cpu().run(16);
    }
    counting = false;
    EXPECT_EQ(allocations, 0u);
    EXPECT_EQ(cpu().regs[i386::EAX], 0x21u);
    EXPECT_EQ(environment().call_pool.size(), 1u);
}

} // namespace
} // namespace windows_test
