// Dialogs from templates in guest memory, run in-process: creation and
// its geometry, the default dialog procedure, focus and the default push
// button, the item calls and the walks.

#include "tests/windows/user/dialog_fixture.h"

namespace windows_test {
namespace {

constexpr uint32_t ws_popup = windows::ws_popup, ws_child = windows::ws_child, ws_visible = windows::ws_visible,
                   ws_disabled = windows::ws_disabled, ws_caption = windows::ws_caption;
constexpr uint32_t child_visible = ws_child | ws_visible;

struct dialogs : dialog_fixture_t {};

TEST_F(dialogs, a_template_becomes_a_dialog_with_its_controls)
{
    const auto [bx, by] = base_units();
    const uint32_t dialog = make_dialog(form(ws_popup | ws_caption | 0x80, 10, 20, 100, 50,
                                             {{child_visible | ws_tabstop, 10, 5, 6, 40, 12, edit_atom},
                                              {child_visible | ws_tabstop, 1, 4, 30, 30, 14, button_atom, "OK"},
                                              {child_visible | ws_tabstop | bs_defpushbutton, 2, 40, 30, 30, 14,
                                               button_atom, "Cancel"},
                                              {child_visible, 3, 80, 30, 30, 14, button_atom, "Help"}}));
    ASSERT_NE(dialog, 0u);
    const live_handle_t<wnd_t> window = wnd(dialog);
    // Hidden; a caption (19) and a dialog frame (3) around the client.
    EXPECT_FALSE(window->style() & ws_visible);
    EXPECT_EQ(window->exstyle() & 0x101, 0x101u);
    const int32_t px = (10 * bx + 2) / 4, py = (20 * by + 4) / 8;
    EXPECT_EQ(window->rect[0], px - 3);
    EXPECT_EQ(window->rect[1], py - 3 - 19);
    EXPECT_EQ(window->rect[2], (100 * bx + 2) / 4 + 6);
    EXPECT_EQ(window->rect[3], (50 * by + 4) / 8 + 6 + 19);
    const live_handle_t<wnd_t> edit = wnd(item(dialog, 10));
    ASSERT_TRUE(edit);
    EXPECT_EQ(edit->rect[0], (5 * bx + 2) / 4);
    EXPECT_EQ(edit->rect[3], (12 * by + 4) / 8);
    EXPECT_TRUE(edit->exstyle() & windows::ws_ex_noparentnotify);
    // The last BS_DEFPUSHBUTTON is the default; every push button is built
    // plain.
    EXPECT_EQ(data(dialog)->default_id, 2u);
    for (const uint32_t id : {1u, 2u, 3u})
        EXPECT_EQ(wnd(item(dialog, id))->style() & 0xF, 0u) << id;
    // WM_INITDIALOG got the first tab stop and the parameter, and the
    // focus went there.
    EXPECT_EQ(received(dialog, wm_initdialog), (std::vector<std::pair<uint32_t, uint32_t>>{{edit.handle(), 0x1234}}));
    EXPECT_EQ(data(dialog)->focus_control, edit.handle());
    EXPECT_EQ(send(dialog, wm_getfont, 0, 0), process().handles->stock_object(13).handle());
}

TEST_F(dialogs, placement_without_an_owner)
{
    const auto [bx, by] = base_units();
    // Moved right onto the screen, never resized.
    const live_handle_t<wnd_t> left = wnd(make_dialog(form(ws_popup, -10, 5, 40, 40, {})));
    ASSERT_TRUE(left);
    EXPECT_EQ(left->rect[0], 0);
    EXPECT_EQ(left->rect[2], (40 * bx + 2) / 4);
    // DS_CENTER wider than the screen: left by half the excess.
    const live_handle_t<wnd_t> wide = wnd(make_dialog(form(ws_popup | 0x800, 0, 0, 1000, 40, {})));
    ASSERT_TRUE(wide);
    const int32_t width = (1000 * bx + 2) / 4;
    EXPECT_EQ(wide->rect[2], width);
    EXPECT_EQ(wide->rect[0], (640 - width) / 2);
    EXPECT_LT(wide->rect[0], 0);
    // An owner: relative to its client area.
    const uint32_t owner = create(0, ws_popup | ws_visible, 100, 80, 300, 200);
    const live_handle_t<wnd_t> owned = wnd(make_dialog(form(ws_popup, 2, 4, 40, 40, {}), owner));
    ASSERT_TRUE(owned);
    EXPECT_EQ(owned->rect[0], 100 + (2 * bx + 2) / 4);
    EXPECT_EQ(owned->parent_or_owner, owner);
}

TEST_F(dialogs, failed_controls_and_other_classes)
{
    // An item of an unknown class ends the dialog, unless DS_NOFAILCREATE.
    const dialog_item_t missing{child_visible, 5, 0, 0, 10, 10, 0x90};
    const dialog_item_t ok{child_visible, 6, 0, 0, 10, 10, button_atom, "OK"};
    const size_t windows_before = caller->thread_windows.size();
    EXPECT_EQ(make_dialog(form(ws_popup, 0, 0, 50, 50, {ok, missing})), 0u);
    EXPECT_EQ(caller->thread_windows.size(), windows_before);
    const uint32_t kept = make_dialog(form(ws_popup | 0x10, 0, 0, 50, 50, {missing, ok}));
    ASSERT_NE(kept, 0u);
    EXPECT_NE(item(kept, 6), 0u);
    EXPECT_EQ(item(kept, 5), 0u);
    // A dialog of a control's class keeps that control's state: no dialog
    // data is forced on it, and focus and DefDlgProcA leave it alone.
    dialog_bytes_t t(false);
    t.d(ws_popup).d(0).w(1).w(0).w(0).w(50).w(50).w(0).text("ListBox").w(0);
    t.align().d(child_visible | ws_tabstop).d(0).w(0).w(0).w(10).w(10).w(7).w(0xFFFF).w(button_atom).w(0).w(0);
    const uint32_t listbox = make_dialog(t);
    ASSERT_NE(listbox, 0u);
    EXPECT_TRUE(wnd(listbox)->extra);
    EXPECT_EQ(data(listbox), nullptr);
    EXPECT_EQ(call("DefDlgProcA", {listbox, dm_getdefid, 0, 0}), 0u);
}

TEST_F(dialogs, a_template_on_an_unmapped_page_faults_before_any_window)
{
    // The header's first 8 bytes are mapped, the rest is not.
    const uint32_t end = hole() - 8;
    std::memset(process().guest_span(end, 8).host, 0, 8);
    const size_t windows_before = caller->thread_windows.size();
    EXPECT_NE(fails("CreateDialogIndirectParamA", {0x400000, end, 0, window_procedure, 0}), "");
    EXPECT_EQ(caller->thread_windows.size(), windows_before);
}

TEST_F(dialogs, default_procedure_answers)
{
    const uint32_t dialog = make_dialog(form(ws_popup, 0, 0, 50, 50, {}));
    ASSERT_NE(dialog, 0u);
    EXPECT_EQ(send(dialog, dm_getdefid, 0, 0), 0x534B0001u);
    EXPECT_EQ(send(dialog, dm_setdefid, 0, 0), 1u);
    EXPECT_EQ(send(dialog, dm_getdefid, 0, 0), 0u);
    // WM_CLOSE without a Cancel button still posts IDCANCEL.
    EXPECT_EQ(send(dialog, wm_close, 0, 0), 0u);
    ASSERT_TRUE(call("PeekMessageA", {at(0x400), 0, 0, 0, 1}));
    EXPECT_EQ(get32(at(0x404)), wm_command);
    EXPECT_EQ(get32(at(0x408)), 2u);
    EXPECT_EQ(get32(at(0x40C)), 0u);
    // A disabled Cancel button: nothing posted.
    const uint32_t guarded =
        make_dialog(form(ws_popup, 0, 0, 50, 50, {{child_visible | ws_disabled, 2, 0, 0, 10, 10, button_atom}}));
    send(guarded, wm_close, 0, 0);
    EXPECT_FALSE(call("PeekMessageA", {at(0x400), 0, 0, 0, 1}));
    // The procedure's own answers: a colour brush is returned as it is,
    // WM_INITDIALOG's 0 is the result.
    procedures.answer({{wm_nccreate, 1}, {0x135, 0xB005}, {wm_initdialog, 0}});
    EXPECT_EQ(call("DefDlgProcA", {dialog, 0x135, 0, 0}), 0xB005u);
    EXPECT_EQ(call("DefDlgProcA", {dialog, wm_initdialog, 0, 0}), 0u);
    // DM_REPOSITION at (-20, 700) on 640 x 480: onto the display, size kept.
    call("SetWindowPos", {dialog, 0, uint32_t(-20), 700, 0, 0, 0x15});
    const int32_t cx = wnd(dialog)->rect[2], cy = wnd(dialog)->rect[3];
    send(dialog, dm_reposition, 0, 0);
    EXPECT_EQ(wnd(dialog)->rect[0], 0);
    EXPECT_EQ(wnd(dialog)->rect[1], 480 - cy);
    EXPECT_EQ(wnd(dialog)->rect[2], cx);
}

TEST_F(dialogs, a_window_without_dialog_data_is_served_as_a_plain_window)
{
    // Its WM_NCCREATE went to the guest procedure, never to DefDlgProcA.
    const uint32_t plain = create(0, ws_popup, 0, 0, 50, 50);
    EXPECT_EQ(call("DefDlgProcA", {plain, dm_getdefid, 0, 0}), 0u);
    EXPECT_EQ(call("DefDlgProcA", {plain, dm_setdefid, 4, 0}), 0u);
    EXPECT_EQ(call("DefDlgProcA", {plain, wm_getfont, 0, 0}), call("DefWindowProcA", {plain, wm_getfont, 0, 0}));
    EXPECT_EQ(call("DefDlgProcA", {plain, wm_setfocus, 0, 0}), 0u);
    EXPECT_EQ(call("DefDlgProcA", {0x1234, dm_getdefid, 0, 0}), 0u);
}

} // namespace
} // namespace windows_test
