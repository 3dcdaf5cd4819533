// The small services dialogs build on: "#n" names, names on the emulated
// stack, and parent-client rectangles on the screen.

#include "tests/windows/user/tree_fixture.h"

#include "windows/core/guest_stack_string.h"

#include <gtest/gtest.h>

namespace windows_test {
namespace {

// Checks three helpers: the test for a "#n" name, the scoped object that turns a name into a
// number or a string on the guest stack, and the shift of a rectangle by its parent's client
// origin. The stack tests need a running guest call, so run_body installs a body and starts and
// finishes one script-row call on the caller thread. The name table needs no machine.
TEST(number_name, takes_a_hash_a_digit_and_a_last_digit)
{
    const std::pair<const char16_t*, bool> cases[] = {
        {u"#32770", true}, {u"#1", true},   {u"#12345", true}, {u"#123456", false}, {u"#", false},
        {u"#a1", false},   {u"#1a", false}, {u"1234", false},  {u"#1x2", true},     {u"", false}};
    for (const auto& [name, accepted] : cases)
        EXPECT_EQ(windows::is_number_name(name), accepted) << std::u16string(name).size();
}

class dialog_support : public tree_fixture_t {
protected:
    // The body on the calling thread, its stack and CPU in place.
    void run_body(std::function<void()> body)
    {
        process().body = [body] {
            body();
            return 0u;
        };
        start_call(caller, script_row, {});
        finish_call(caller);
    }
};

TEST_F(dialog_support, names_go_on_the_stack_or_become_their_number)
{
    run_body([&] {
        const uint32_t esp = cpu().regs[i386::ESP];
        {
            // With true, a number name becomes its value, 32770 = 8002h, and takes no stack.
            const windows::guest_stack_string_t number(process(), u"#32770", true);
            EXPECT_EQ(number.address(), 0x8002u);
            EXPECT_EQ(cpu().regs[i386::ESP], esp);
            // "#1x2": the units between count as their code - 30h.
            EXPECT_EQ(windows::guest_stack_string_t(process(), u"#1x2", true).address(), 100u + 72u * 10 + 2);
            const windows::guest_stack_string_t text(process(), u"Caf\u00E9", false);
            // Four one-byte characters and the terminator take 5 bytes, with no rounding to a
            // dword.
            EXPECT_EQ(text.address(), esp - 5);
            EXPECT_EQ(std::memcmp(process().guest_span(text.address(), 5).host, "Caf\xE9", 5), 0);
            const windows::guest_stack_string_t kept(process(), u"#32770", false);
            // With false even a number name stays text: 7 more bytes below the 5 of "text", which
            // is still alive.
            EXPECT_EQ(kept.address(), esp - 12);
            EXPECT_EQ(std::memcmp(process().guest_span(kept.address(), 7).host, "#32770", 7), 0);
        }
        // The inner block ends first, so the destructors have given the stack back by now.
        EXPECT_EQ(cpu().regs[i386::ESP], esp);
    });
}

TEST_F(dialog_support, parent_rectangles_move_by_the_parent_client_origin)
{
    const uint32_t top = create(0, windows::ws_popup | windows::ws_caption, 50, 40, 300, 200);
    const uint32_t child = create(0, windows::ws_child, 10, 20, 30, 30, top);
    // Only the parent's origin counts; the child's own 10, 20 must not show up in the result.
    const wintypes::rect_t on_screen = wnd(child)->parent_rect_to_screen({1, 2, 3, 4});
    const wintypes::point_t origin = wnd(child)->parent_client_origin();
    EXPECT_EQ(origin.x, 50 + wnd(top)->client[0]);
    EXPECT_EQ(on_screen.left, origin.x + 1);
    EXPECT_EQ(on_screen.bottom, origin.y + 4);
    // A top-level window's parent is the screen.
    const wintypes::rect_t same = wnd(top)->parent_rect_to_screen({1, 2, 3, 4});
    EXPECT_EQ(same.left, 1);
    EXPECT_EQ(same.top, 2);
}

} // namespace
} // namespace windows_test
