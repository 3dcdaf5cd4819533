// The dialog keyboard and mouse interface: the default push button's look
// following the focus, IsDialogMessage's key table, and the tab and group
// walks, bounded where a walk would never meet its start again.

#include "tests/windows/user/dialog_fixture.h"

namespace windows_test {
namespace {

constexpr uint32_t ws_popup = windows::ws_popup, ws_child = windows::ws_child, ws_visible = windows::ws_visible,
                   ws_disabled = windows::ws_disabled;
constexpr uint32_t child_visible = ws_child | ws_visible;
constexpr uint32_t vk_tab = 9, vk_return = 0x0D, vk_escape = 0x1B, vk_down = 0x28;

struct dialog_navigation : dialog_fixture_t {
    // A shown (so active) dialog of the items.
    uint32_t shown(const std::vector<dialog_item_t>& items)
    {
        const uint32_t dialog = make_dialog(form(ws_popup | ws_visible, 0, 0, 200, 100, items));
        EXPECT_NE(dialog, 0u);
        procedures.clear_log();
        return dialog;
    }
    uint32_t is_dialog_message(uint32_t dialog, uint32_t hwnd, uint32_t msg, uint32_t wparam)
    {
        const uint32_t record[7] = {hwnd, msg, wparam, 0, 0, 0, 0};
        std::memcpy(host(at(0x500)), record, sizeof record);
        return call("IsDialogMessageA", {dialog, at(0x500)});
    }
    uint32_t button_type(uint32_t hwnd) { return wnd(hwnd)->style() & 0xF; }
    uint32_t focus() { return call("GetFocus", {}); }
};

TEST_F(dialog_navigation, the_default_look_follows_the_focus)
{
    const uint32_t dialog = shown({{child_visible | ws_tabstop, 10, 0, 0, 40, 12, edit_atom},
                                   {child_visible | ws_tabstop, 1, 0, 20, 30, 14, button_atom, "A"},
                                   {child_visible | ws_tabstop, 2, 40, 20, 30, 14, button_atom, "B"}});
    const uint32_t edit = item(dialog, 10), a = item(dialog, 1), b = item(dialog, 2);
    EXPECT_EQ(focus(), edit);
    EXPECT_EQ(button_type(a), 1u);
    send(dialog, 0x28, b, 1);
    EXPECT_EQ(focus(), b);
    EXPECT_EQ(button_type(b), 1u);
    EXPECT_EQ(button_type(a), 0u);
    send(dialog, 0x28, edit, 1);
    EXPECT_EQ(button_type(b), 0u);
    EXPECT_EQ(button_type(a), 1u);
    EXPECT_EQ(data(dialog)->focus_control, edit);
}

TEST_F(dialog_navigation, the_focus_comes_back_to_the_control_that_had_it)
{
    const uint32_t dialog = shown({{child_visible | ws_tabstop, 10, 0, 0, 40, 12, edit_atom},
                                   {child_visible | ws_tabstop, 1, 0, 20, 30, 14, button_atom, "OK"}});
    const uint32_t ok = item(dialog, 1);
    send(dialog, 0x28, ok, 1);
    // Hiding keeps the thread's focus window as the dialog's.
    call("ShowWindow", {dialog, 0});
    EXPECT_EQ(data(dialog)->focus_control, ok);
    call("ShowWindow", {dialog, 5});
    call("SetFocus", {dialog});
    EXPECT_EQ(focus(), ok);
}

TEST_F(dialog_navigation, keys_of_the_dialog)
{
    const uint32_t dialog = shown({{child_visible | ws_tabstop, 10, 0, 0, 40, 12, edit_atom},
                                   {child_visible | ws_tabstop, 1, 0, 20, 30, 14, button_atom, "OK"},
                                   {child_visible | ws_tabstop, 7, 40, 20, 30, 14, button_atom, "Other"}});
    const uint32_t edit = item(dialog, 10), ok = item(dialog, 1), other = item(dialog, 7);
    // Enter on the edit control sends the default id.
    EXPECT_EQ(is_dialog_message(dialog, edit, wm_keydown, vk_return), 1u);
    EXPECT_EQ(received(dialog, wm_command), (std::vector<std::pair<uint32_t, uint32_t>>{{1, ok}}));
    procedures.clear_log();
    // Escape: IDCANCEL on the way down, swallowed on the way up, without a
    // Cancel button.
    EXPECT_EQ(is_dialog_message(dialog, edit, wm_keydown, vk_escape), 1u);
    EXPECT_EQ(is_dialog_message(dialog, edit, wm_keyup, vk_escape), 1u);
    EXPECT_EQ(received(dialog, wm_command), (std::vector<std::pair<uint32_t, uint32_t>>{{2, 0}}));
    procedures.clear_log();
    // No default id: the key goes to the control.
    send(dialog, dm_setdefid, 0, 0);
    procedures.clear_log();
    EXPECT_EQ(is_dialog_message(dialog, edit, wm_keydown, vk_return), 1u);
    EXPECT_TRUE(received(dialog, wm_command).empty());
    // Tab wraps over the tab stops, Shift+Tab goes back.
    EXPECT_EQ(is_dialog_message(dialog, edit, wm_keydown, vk_tab), 1u);
    EXPECT_EQ(focus(), ok);
    is_dialog_message(dialog, ok, wm_keydown, vk_tab);
    is_dialog_message(dialog, other, wm_keydown, vk_tab);
    EXPECT_EQ(focus(), edit);
    process().key_state[0x10] = 0x80;
    is_dialog_message(dialog, edit, wm_keydown, vk_tab);
    EXPECT_EQ(focus(), other);
    process().key_state[0x10] = 0;
    // Enter on a push button sends its own id.
    procedures.clear_log();
    is_dialog_message(dialog, other, wm_keydown, vk_return);
    EXPECT_EQ(received(dialog, wm_command), (std::vector<std::pair<uint32_t, uint32_t>>{{7, other}}));
    // A character for a push button is swallowed; the dialog's own
    // messages are not its controls'.
    procedures.clear_log();
    EXPECT_EQ(is_dialog_message(dialog, other, wm_char, 'a'), 1u);
    EXPECT_TRUE(received(dialog, wm_command).empty());
    EXPECT_EQ(is_dialog_message(dialog, dialog, wm_keydown, vk_tab), 0u);
    EXPECT_EQ(is_dialog_message(0x1234, edit, wm_keydown, vk_tab), 0u);
    EXPECT_EQ(last_error(), 1400u);
}

TEST_F(dialog_navigation, arrows_move_in_the_radio_group_and_check)
{
    const uint32_t dialog =
        shown({{child_visible | ws_tabstop | ws_group | bs_autoradiobutton, 1, 0, 0, 30, 10, button_atom, "1"},
               {child_visible | bs_autoradiobutton, 2, 0, 10, 30, 10, button_atom, "2"},
               {child_visible | ws_group | ws_tabstop, 3, 0, 20, 30, 10, button_atom, "Go"}});
    const uint32_t first = item(dialog, 1), second = item(dialog, 2);
    // An unchecked radio button is no tab stop: the first focus passed it.
    EXPECT_EQ(focus(), item(dialog, 3));
    send(dialog, 0x28, first, 1);
    EXPECT_EQ(focus(), first);
    EXPECT_EQ(is_dialog_message(dialog, first, wm_keydown, vk_down), 1u);
    EXPECT_EQ(focus(), second);
    EXPECT_EQ(send(second, bm_getcheck, 0, 0), 1u);
    // Down again wraps inside the group.
    is_dialog_message(dialog, second, wm_keydown, vk_down);
    EXPECT_EQ(focus(), first);
    EXPECT_EQ(send(first, bm_getcheck, 0, 0), 1u);
    EXPECT_EQ(send(second, bm_getcheck, 0, 0), 0u);
}

TEST_F(dialog_navigation, a_click_moves_the_focus_unless_the_control_is_disabled)
{
    const uint32_t dialog = shown({{child_visible | ws_tabstop, 10, 0, 0, 40, 12, edit_atom},
                                   {child_visible | ws_disabled, 1, 0, 20, 30, 14, button_atom, "Off"},
                                   {child_visible, 2, 40, 20, 30, 14, button_atom, "On"}});
    const uint32_t edit = item(dialog, 10);
    EXPECT_EQ(is_dialog_message(dialog, item(dialog, 1), wm_lbuttondown, 1), 1u);
    EXPECT_EQ(focus(), edit);
    EXPECT_EQ(is_dialog_message(dialog, item(dialog, 2), wm_lbuttondown, 1), 1u);
    EXPECT_EQ(focus(), item(dialog, 2));
}

TEST_F(dialog_navigation, group_walks)
{
    const uint32_t dialog = shown({{child_visible | ws_group, 1, 0, 0, 10, 10, button_atom},
                                   {child_visible, 2, 0, 10, 10, 10, button_atom},
                                   {child_visible, 3, 0, 20, 10, 10, button_atom},
                                   {child_visible | ws_group, 4, 0, 30, 10, 10, button_atom}});
    const uint32_t one = item(dialog, 1), two = item(dialog, 2), three = item(dialog, 3), four = item(dialog, 4);
    EXPECT_EQ(call("GetNextDlgGroupItem", {dialog, three, 0}), one);
    EXPECT_EQ(call("GetNextDlgGroupItem", {dialog, one, 0}), two);
    EXPECT_EQ(call("GetNextDlgGroupItem", {dialog, one, 1}), three);
    EXPECT_EQ(call("GetNextDlgGroupItem", {dialog, two, 1}), one);
    // A group of one.
    EXPECT_EQ(call("GetNextDlgGroupItem", {dialog, four, 0}), four);
    EXPECT_EQ(call("GetNextDlgGroupItem", {0x1234, one, 0}), 0u);
}

TEST_F(dialog_navigation, walks_that_never_meet_their_start_end)
{
    // Visible but disabled: nothing in the first group qualifies, and a
    // start outside the dialog is never met again.
    const uint32_t dialog = shown({{child_visible | ws_disabled | ws_group, 1, 0, 0, 10, 10, button_atom},
                                   {child_visible | ws_disabled, 2, 0, 10, 10, 10, button_atom}});
    EXPECT_EQ(call("GetNextDlgGroupItem", {dialog, 0, 0}), 0u);
    // The start disabled and first in its group.
    EXPECT_EQ(call("GetNextDlgGroupItem", {dialog, item(dialog, 1), 0}), item(dialog, 1));
    // A tab stop inside a window the walk does not enter.
    const uint32_t plain = make_dialog(form(ws_popup, 0, 0, 100, 100, {}));
    const uint32_t inner_parent = create(0, ws_child | ws_visible, 0, 0, 50, 50, plain);
    const uint32_t inner = create(0, ws_child | ws_visible | ws_tabstop, 0, 0, 10, 10, inner_parent);
    EXPECT_EQ(call("GetNextDlgTabItem", {plain, inner, 0}), inner);
    EXPECT_EQ(call("GetNextDlgTabItem", {plain, inner, 1}), inner);
}

TEST_F(dialog_navigation, the_tab_walk_enters_control_parents)
{
    const uint32_t dialog = make_dialog(form(ws_popup, 0, 0, 100, 100, {}));
    const uint32_t first = create(0, child_visible | ws_tabstop, 0, 0, 10, 10, dialog);
    const uint32_t box = create(ws_ex_controlparent, child_visible, 0, 10, 50, 50, dialog);
    const uint32_t inside = create(0, child_visible | ws_tabstop, 0, 0, 10, 10, box);
    const uint32_t last = create(0, child_visible | ws_tabstop, 0, 70, 10, 10, dialog);
    EXPECT_EQ(call("GetNextDlgTabItem", {dialog, first, 0}), inside);
    EXPECT_EQ(call("GetNextDlgTabItem", {dialog, inside, 0}), last);
    EXPECT_EQ(call("GetNextDlgTabItem", {dialog, last, 0}), first);
    EXPECT_EQ(call("GetNextDlgTabItem", {dialog, last, 1}), inside);
    EXPECT_EQ(call("GetNextDlgTabItem", {dialog, inside, 1}), first);
    // No start: forward from the last child, so the first tab stop.
    EXPECT_EQ(call("GetNextDlgTabItem", {dialog, 0, 0}), first);
    EXPECT_EQ(call("GetNextDlgTabItem", {0x1234, 0, 0}), 0u);
}

} // namespace
} // namespace windows_test
