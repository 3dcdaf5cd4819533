// Once warm, a steady stream of PostMessage and PeekMessage through their
// stubs allocates nothing: the queues and the call records are reused.

#include "tests/windows/dispatch/counting_new.h"
#include "tests/windows/user/user_fixture.h"

namespace windows_test {
namespace {

using counting_new::allocations;
using counting_new::counting;

struct message_allocation : user_fixture_t {};

TEST_F(message_allocation, steady_post_and_peek_allocate_nothing)
{
    const uint32_t post = process().get_proc_address("user32.dll", "PostMessageA");
    const uint32_t peek = process().get_proc_address("user32.dll", "PeekMessageA");
    const uint32_t h = window().handle();
    for (int i = 0; i < 9; ++i)
        window();
    for (int i = 0; i < 4; ++i)
        call("SetTimer", {h, uint32_t(i + 1), 100000, 0});
    uint32_t taken = 0;
    for (int pass = 0; pass < 2; ++pass) {
        counting = pass == 1;
        for (uint32_t i = 0; i < 1000; ++i) {
            through_stub(post, {h, 0x400, i, 0});
            taken += through_stub(peek, {at(0x800), 0, 0, 0, 1});
        }
    }
    counting = false;
    EXPECT_EQ(taken, 2000u);
    EXPECT_EQ(allocations, 0u);
}

} // namespace
} // namespace windows_test
