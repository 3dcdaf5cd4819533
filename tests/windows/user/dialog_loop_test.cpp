// Modal dialogs run as the calls of emulated threads: the owner disabled
// while the loop runs, EndDialog from another thread, WM_QUIT taken by the
// loop, modeless EndDialog; and the item calls.

#include "tests/windows/user/dialog_fixture.h"

namespace windows_test {
namespace {

constexpr uint32_t ws_popup = windows::ws_popup, ws_child = windows::ws_child, ws_visible = windows::ws_visible,
                   ws_disabled = windows::ws_disabled;
constexpr uint32_t child_visible = ws_child | ws_visible;

struct dialog_loop : dialog_fixture_t {
    uint32_t dialog_box(uint32_t owner, uint32_t address)
    {
        return process().DialogBoxIndirectParamAW<false>(0x400000, address, owner, window_procedure, 0);
    }
    bool enabled(uint32_t hwnd) { return !(wnd(hwnd)->style() & ws_disabled); }
};

TEST_F(dialog_loop, end_dialog_from_another_thread_ends_the_running_loop)
{
    // The caller owns the desktop, whose activation messages a loop on
    // another thread would wait for.
    const live_handle_t<thread_t> a = caller;
    const live_handle_t<thread_t> b = make_thread();
    const uint32_t owner = create(0, ws_popup | ws_visible, 0, 0, 100, 100);
    const uint32_t address = place(form(ws_popup, 0, 0, 50, 50, {{child_visible, 1, 0, 0, 10, 10, button_atom}}));
    start(a, [&] { return dialog_box(owner, address); });
    // Until the loop waits for its first message.
    for (int slice = 0; slice < 100 && a->modal_dialogs.empty(); ++slice)
        settle(10);
    ASSERT_FALSE(settle(20));
    ASSERT_EQ(a->modal_dialogs.size(), 1u);
    const uint32_t dialog = a->modal_dialogs.back().handle();
    EXPECT_FALSE(enabled(owner));
    EXPECT_TRUE(wnd(dialog)->style() & ws_visible);
    // The worker's EndDialog finds the loop on the dialog's thread and
    // wakes it: no destruction is queued behind the loop's back.
    start(b, [&] { return process().EndDialog(dialog, 7); });
    ASSERT_TRUE(settle());
    EXPECT_EQ(result(b), 1u);
    EXPECT_EQ(result(a), 7u);
    EXPECT_TRUE(enabled(owner));
    EXPECT_FALSE(wnd(dialog));
    EXPECT_TRUE(a->modal_dialogs.empty());
    EXPECT_EQ(a->dialog_ended, 0);
}

TEST_F(dialog_loop, a_quit_ends_the_loop_with_0_and_is_posted_again)
{
    const live_handle_t<thread_t> a = caller;
    // An owner disabled before stays disabled.
    const uint32_t owner = create(0, ws_popup | ws_visible | ws_disabled, 0, 0, 100, 100);
    const uint32_t address = place(form(ws_popup, 0, 0, 50, 50, {}));
    const uint32_t buffer = at(0x600);
    start(a, [&] {
        process().PostQuitMessage(3);
        const uint32_t answer = dialog_box(owner, address);
        if (!process().PeekMessageAW<false>(buffer, 0, 0, 0, 1))
            return 0xDEADu;
        return answer << 16 | get32(buffer + 4) << 8 | get32(buffer + 8);
    });
    ASSERT_TRUE(settle());
    EXPECT_EQ(result(a), 0x1203u);
    EXPECT_FALSE(enabled(owner));
}

TEST_F(dialog_loop, a_dialog_that_cannot_be_made_gives_its_owner_back)
{
    const uint32_t owner = create(0, ws_popup | ws_visible, 0, 0, 100, 100);
    const uint32_t address = place(form(ws_popup, 0, 0, 50, 50, {{child_visible, 1, 0, 0, 10, 10, 0x90}}));
    EXPECT_EQ(call("DialogBoxIndirectParamA", {0x400000, address, owner, window_procedure, 0}), 0u);
    EXPECT_TRUE(enabled(owner));
}

TEST_F(dialog_loop, end_dialog_on_a_modeless_dialog_destroys_it_at_the_next_retrieval)
{
    const uint32_t dialog = make_dialog(form(ws_popup, 0, 0, 50, 50, {}));
    EXPECT_EQ(call("EndDialog", {dialog, 5}), 1u);
    EXPECT_TRUE(wnd(dialog));
    call("PeekMessageA", {at(0x400), 0, 0, 0, 1});
    EXPECT_FALSE(wnd(dialog));
    EXPECT_EQ(call("EndDialog", {dialog, 5}), 0u);
    EXPECT_EQ(last_error(), 1400u);
}

TEST_F(dialog_loop, item_calls)
{
    const uint32_t radio = child_visible | bs_autoradiobutton;
    const uint32_t dialog = make_dialog(form(ws_popup, 0, 0, 100, 100,
                                             {{radio, 101, 0, 0, 30, 10, button_atom, "A"},
                                              {radio, 102, 0, 10, 30, 10, button_atom, "B"},
                                              {child_visible, 5, 0, 20, 30, 10, button_atom, "OK"}}));
    const uint32_t a = item(dialog, 101), b = item(dialog, 102);
    // A reversed range sends nothing.
    send(a, bm_setcheck, 1, 0);
    EXPECT_EQ(call("CheckRadioButton", {dialog, 5, 3, 4}), 1u);
    EXPECT_EQ(send(a, bm_getcheck, 0, 0), 1u);
    // 103 is missing: the others are set, and the last error says so.
    EXPECT_EQ(call("CheckRadioButton", {dialog, 101, 103, 102}), 1u);
    EXPECT_EQ(last_error(), 1168u);
    EXPECT_EQ(send(a, bm_getcheck, 0, 0), 0u);
    EXPECT_EQ(send(b, bm_getcheck, 0, 0), 1u);
    // The whole id range takes one pass over the children.
    EXPECT_EQ(call("CheckRadioButton", {dialog, 0, 0xFFFFFFFF, 101}), 1u);
    EXPECT_EQ(send(a, bm_getcheck, 0, 0), 1u);
    EXPECT_EQ(send(b, bm_getcheck, 0, 0), 0u);
    EXPECT_EQ(call("CheckRadioButton", {0x1234, 1, 2, 1}), 1u);
    EXPECT_EQ(last_error(), 1400u);

    EXPECT_EQ(call("IsDlgButtonChecked", {dialog, 101}), 1u);
    EXPECT_EQ(call("IsDlgButtonChecked", {dialog, 99}), 0u);
    EXPECT_EQ(call("CheckDlgButton", {dialog, 102, 1}), 1u);
    EXPECT_EQ(call("IsDlgButtonChecked", {dialog, 102}), 1u);
    EXPECT_EQ(call("CheckDlgButton", {dialog, 99, 1}), 0u);
    // Texts through the control; a missing one leaves the buffer alone.
    std::memcpy(host(at(0x700)), "untouched", 10);
    EXPECT_EQ(call("GetDlgItemTextA", {dialog, 99, at(0x700), 20}), 0u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(host(at(0x700)))), "untouched");
    EXPECT_EQ(call("SetDlgItemTextA", {dialog, 5, put(at(0x720), "Go")}), 1u);
    EXPECT_EQ(call("GetDlgItemTextA", {dialog, 5, at(0x700), 20}), 2u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(host(at(0x700)))), "Go");
    EXPECT_EQ(call("SendDlgItemMessageA", {dialog, 101, bm_getcheck, 0, 0}), 1u);
    EXPECT_EQ(call("GetDlgCtrlID", {b}), 102u);
    EXPECT_EQ(call("GetDlgCtrlID", {0x1234}), 0u);
    EXPECT_EQ(last_error(), 1400u);
    // Only direct children are found.
    const uint32_t inner = make_dialog(form(ws_child | ws_visible, 0, 0, 50, 50,
                                            {{child_visible, 200, 0, 0, 10, 10, button_atom}}),
                                       dialog);
    ASSERT_NE(inner, 0u);
    EXPECT_NE(item(inner, 200), 0u);
    EXPECT_EQ(item(dialog, 200), 0u);
    EXPECT_EQ(last_error(), 1168u);
    EXPECT_EQ(item(0x1234, 200), 0u);
    EXPECT_EQ(last_error(), 1400u);
}

} // namespace
} // namespace windows_test
