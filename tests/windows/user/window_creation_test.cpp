// Window creation, destruction, showing, positioning and activation
// through their user32 rows: each an expected table of the messages the
// guest procedure receives.

#include "tests/windows/user/tree_fixture.h"

#include "windows/user/hook.h"

#include <gtest/gtest.h>

namespace windows_test {
namespace {

using windows::ws_child;
using windows::ws_visible;
using windows::ws_popup;
using windows::ws_clipsiblings;
using msgs = std::vector<uint32_t>;


// Compares the complete log of messages, in order, with an expected list, so a message that is
// missing, added or out of place fails the test. A typical test builds its windows, clears the log
// so that their creation does not count, makes the call under test and then reads the log. Answers
// given to the guest procedure beforehand steer what the call does next. Windows are passed around
// as handles; wnd() turns one into its object when stored state is checked, and its rect holds x,
// y, width and height, not four edges.
struct window_creation : tree_fixture_t {};

TEST_F(window_creation, a_visible_child_is_created_then_shown)
{
    // The parent must be visible: the expected list has it erase its background while the child is
    // being shown.
    const uint32_t parent = create(0, ws_popup | ws_visible, 10, 10, 300, 200);
    procedures.clear_log();
    const uint32_t child = create(0, ws_child | ws_visible, 5, 6, 50, 40, parent, 0, 7);
    ASSERT_NE(child, 0u);
    const std::vector<std::pair<uint32_t, uint32_t>> expected = {
        {child, wm_nccreate},     {child, wm_nccalcsize},        {child, wm_create},
        {child, wm_size},         {child, wm_move},              {parent, wm_parentnotify},
        {child, wm_showwindow},   {child, wm_windowposchanging}, {parent, wm_erasebkgnd},
        {child, wm_windowposchanged}};
    EXPECT_EQ(deliveries(), expected);
    // Entry 5 is the parent's only message before the show. Its low word carries WM_CREATE and its
    // high word the child's id, the 7 passed last to create().
    const logged_call_t parent_notify = procedures.log()[5];
    EXPECT_EQ(parent_notify.wparam, 7u << 16 | wm_create);
    EXPECT_EQ(parent_notify.lparam, child);
    // WM_SIZE packs height over width and WM_MOVE packs y over x, so 50 by 40 at (5, 6) gives 40
    // and 6 in the high words.
    EXPECT_EQ(procedures.log()[3].lparam, 40u << 16 | 50u);
    EXPECT_EQ(procedures.log()[4].lparam, 6u << 16 | 5u);
    EXPECT_TRUE(wnd(child)->style() & ws_visible);
}

TEST_F(window_creation, creation_refused_by_nccreate_or_create)
{
    // A zero from WM_NCCREATE ends the creation at once: the window never saw WM_CREATE, so it
    // gets no WM_DESTROY or WM_NCDESTROY either.
    procedures.answer({{wm_nccreate, 0}});
    EXPECT_EQ(create(0, ws_popup, 0, 0, 10, 10), 0u);
    EXPECT_EQ(messages(), (msgs{wm_nccreate}));
    procedures.clear_log();
    // WM_NCCREATE has to succeed here to reach WM_CREATE, whose answer of -1 then tears the window
    // down with both destroy messages.
    procedures.answer({{wm_nccreate, 1}, {wm_create, 0xFFFFFFFF}});
    EXPECT_EQ(create(0, ws_popup, 0, 0, 10, 10), 0u);
    EXPECT_EQ(messages(), (msgs{wm_nccreate, wm_nccalcsize, wm_create, wm_destroy, wm_ncdestroy}));
}

TEST_F(window_creation, default_places_and_the_first_window_never_maximised)
{
    constexpr uint32_t cw_usedefault = 0x80000000, ws_maximize = 0x01000000;
    const uint32_t top = create(0, ws_popup | ws_maximize, int32_t(cw_usedefault), 5, int32_t(cw_usedefault), 9);
    // A default x replaces y as well, and a default width replaces the height: the 5 and the 9
    // passed are ignored.
    EXPECT_EQ(std::vector<int32_t>(wnd(top)->rect, wnd(top)->rect + 4), (std::vector<int32_t>{100, 100, 0, 0}));
    EXPECT_FALSE(wnd(top)->style() & ws_maximize);
    const uint32_t child = create(0, ws_child, 30, 20, int32_t(cw_usedefault), 0, top);
    // The default size of a child runs from its position to 640 by 480: 640 - 30 = 610 and 480 -
    // 20 = 460. The parent's own size, 0 by 0 here, plays no part.
    EXPECT_EQ(std::vector<int32_t>(wnd(child)->rect, wnd(child)->rect + 4), (std::vector<int32_t>{30, 20, 610, 460}));
    // No parent and a parent handle that names no window are told apart by the last error, 1406
    // against 1400.
    EXPECT_EQ(create(0, ws_child, 0, 0, 1, 1, 0), 0u);
    EXPECT_EQ(last_error(), 1406u);
    EXPECT_EQ(create(0, ws_child, 0, 0, 1, 1, 0x1234), 0u);
    EXPECT_EQ(last_error(), 1400u);
}

TEST_F(window_creation, showing_a_hidden_top_level_window)
{
    const uint32_t window = create(0, ws_popup, 10, 10, 100, 80);
    procedures.clear_log();
    // ShowWindow returns whether the window was visible before, hence 0 here and 1 for the
    // minimising call below.
    EXPECT_EQ(call("ShowWindow", {window, 1}), 0u);
    EXPECT_EQ(messages(), (msgs{wm_showwindow, wm_windowposchanging, wm_windowposchanging, wm_querynewpalette,
                                wm_activateapp, wm_ncactivate, wm_activate, wm_setfocus, wm_ncpaint, wm_erasebkgnd,
                                wm_windowposchanged, wm_size, wm_move}));
    EXPECT_EQ(call("GetActiveWindow", {}), window);
    EXPECT_EQ(call("GetFocus", {}), window);
    // Minimising hides: the activation moves to the next visible window.
    const uint32_t other = create(0, ws_popup | ws_visible, 300, 10, 100, 80);
    EXPECT_EQ(call("GetActiveWindow", {}), other);
    procedures.clear_log();
    EXPECT_EQ(call("ShowWindow", {other, 6}), 1u);
    EXPECT_FALSE(wnd(other)->style() & ws_visible);
    EXPECT_TRUE(wnd(other)->style() & windows::ws_minimize);
    EXPECT_EQ(call("GetActiveWindow", {}), window);
    // The minimising call starts by hiding: the first message is WM_SHOWWINDOW with wparam 0.
    EXPECT_EQ(procedures.log()[0].msg, wm_showwindow);
    EXPECT_EQ(procedures.log()[0].wparam, 0u);
}

TEST_F(window_creation, moving_and_resizing_a_visible_top_level_window)
{
    const uint32_t window = create(0, ws_popup | ws_visible, 10, 10, 100, 80);
    procedures.clear_log();
    // The old area spans (10, 10) to (110, 90) and the new one (20, 30) to (170, 150), so a strip
    // at the left and top is uncovered.
    EXPECT_EQ(call("SetWindowPos", {window, 0, 20, 30, 150, 120, 0}), 1u);
    // The uncovered strip goes to the desktop, painted at once.
    const std::vector<std::pair<uint32_t, uint32_t>> expected = {
        {window, wm_windowposchanging}, {window, wm_nccalcsize}, {desktop(), wm_ncpaint},
        {desktop(), wm_erasebkgnd},     {window, wm_ncpaint},    {window, wm_erasebkgnd},
        {window, wm_windowposchanged}};
    EXPECT_EQ(deliveries(), expected);
    EXPECT_EQ(std::vector<int32_t>(wnd(window)->rect, wnd(window)->rect + 4), (std::vector<int32_t>{20, 30, 150, 120}));
    // Nothing to do: WM_WINDOWPOSCHANGING only.
    procedures.clear_log();
    // 17h combines no size, no move, no z-order and no activation, so the zero coordinates are not
    // applied.
    EXPECT_EQ(call("SetWindowPos", {window, 0, 0, 0, 0, 0, 0x17}), 1u);
    EXPECT_EQ(messages(), (msgs{wm_windowposchanging}));
}

TEST_F(window_creation, destroying_a_parent_goes_down_then_up)
{
    const uint32_t parent = create(0, ws_popup, 0, 0, 100, 100);
    const uint32_t a = create(0, ws_child, 0, 0, 10, 10, parent);
    const uint32_t b = create(0, ws_child, 0, 0, 10, 10, parent);
    const uint32_t a1 = create(0, ws_child, 0, 0, 5, 5, a);
    procedures.answer({{wm_nccreate, 1}});
    procedures.clear_log();
    EXPECT_EQ(call("DestroyWindow", {parent}), 1u);
    // Each window gets WM_DESTROY before its children and WM_NCDESTROY after them. The end of a1
    // is notified to a and then on to the parent, which is why the parent sees three notifications
    // for two direct children.
    const std::vector<std::pair<uint32_t, uint32_t>> expected = {
        {parent, wm_destroy}, {parent, wm_parentnotify}, {a, wm_destroy}, {a, wm_parentnotify},
        {parent, wm_parentnotify}, {a1, wm_destroy}, {a1, wm_ncdestroy}, {a, wm_ncdestroy},
        {parent, wm_parentnotify}, {b, wm_destroy}, {b, wm_ncdestroy}, {parent, wm_ncdestroy}};
    EXPECT_EQ(deliveries(), expected);
    // The handles of destroyed windows no longer resolve, for the grandchild as well as for the
    // window named in the call.
    EXPECT_FALSE(wnd(parent));
    EXPECT_FALSE(wnd(a1));
    EXPECT_EQ(caller->thread_windows.size(), 1u);
}

} // namespace
} // namespace windows_test
