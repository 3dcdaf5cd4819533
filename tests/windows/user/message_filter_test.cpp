// WH_MSGFILTER as the modal dialog loop calls it: MSGF_DIALOGBOX (0) with
// the MSG's address before each message; a non-zero answer skips the
// message.

#include "tests/windows/user/dialog_fixture.h"

#include "programs/hook_procedures.h"

namespace windows_test {
namespace {

// Runs a modal dialog twice under a message filter hook, first with the hook answering 1 and then
// 0, and checks what the hook saw and what reached the dialog. The fixture copies guest hook code
// to a fixed page, and test and hook talk through words in it: the answer at 0x408, the row count
// at 0x40C and the rows from 0x500. One guest thread stays inside the dialog loop while a second
// posts the probe and ends the dialog.
constexpr uint32_t hook_f = 0x610000;
constexpr int32_t wh_msgfilter = -1;
constexpr uint32_t msgf_dialogbox = 0;
constexpr uint32_t probe = wm_user + 5;

struct hook_row_t {
    uint32_t id, code, wparam, lparam;
};

struct message_filter : dialog_fixture_t {
    void SetUp() override
    {
        dialog_fixture_t::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that function, so it has to
        // be checked here before the process is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        const windows_process_t::reservation_t page = process().reserve_virtual(0x1000, base);
        // The page must land exactly here, because hook_f repeats this address when the hook is
        // installed.
        ASSERT_EQ(page.address, base);
        code = page.host;
        std::memcpy(code, programs::hook_procedures, sizeof programs::hook_procedures);
    }
    void set(uint32_t offset, uint32_t value) { std::memcpy(code + offset, &value, 4); }
    std::vector<hook_row_t> hook_log() const
    {
        uint32_t count;
        std::memcpy(&count, code + 0x40C, 4);
        const auto* first = reinterpret_cast<const hook_row_t*>(code + 0x500);
        // Rows are 16 bytes each, so the 0xB00 bytes left in the page after 0x500 hold at most 176
        // of them.
        return std::vector<hook_row_t>(first, first + count);
    }

    static constexpr uint32_t base = 0x610000;
    uint8_t* code = nullptr;
};

TEST_F(message_filter, the_dialog_loop_asks_the_filter_before_each_message)
{
    const live_handle_t<thread_t> a = caller;
    const live_handle_t<thread_t> b = make_thread();
    const uint32_t address = place(form(windows::ws_popup, 0, 0, 50, 50, {}));
    ASSERT_NE(call("SetWindowsHookExA", {uint32_t(wh_msgfilter), hook_f, 0x400000, a->thread_id}), 0u);
    for (const uint32_t answer : {1u, 0u}) {
        set(0x408, answer);
        set(0x40C, 0);
        procedures.clear_log();
        start(a, [&] {
            return process().DialogBoxIndirectParamAW<false>(0x400000, address, 0, window_procedure, 0);
        });
        // DialogBoxIndirectParamAW returns only once the dialog ends, so the test advances in
        // short slices until the dialog is registered, giving up after 100.
        for (int slice = 0; slice < 100 && a->modal_dialogs.empty(); ++slice)
            settle(10);
        ASSERT_EQ(a->modal_dialogs.size(), 1u);
        const uint32_t dialog = a->modal_dialogs.back().handle();
        // From the worker: the caller is inside its loop.
        start(b, [&] { return process().PostMessageAW<false>(dialog, probe, 0x11, 0x22); });
        settle(20);
        // EndDialog is called directly rather than posted, so the dialog can end even while the
        // filter answers 1 to every message.
        start(b, [&] { return process().EndDialog(dialog, 7); });
        ASSERT_TRUE(settle());
        EXPECT_EQ(result(a), 7u);
        // Every row is MSGF_DIALOGBOX with wParam 0 and the MSG's address.
        const std::vector<hook_row_t> rows = hook_log();
        ASSERT_FALSE(rows.empty());
        for (const hook_row_t& row : rows) {
            EXPECT_EQ(row.code, msgf_dialogbox);
            EXPECT_EQ(row.wparam, 0u);
            EXPECT_NE(row.lparam, 0u);
        }
        // A non-zero answer keeps the message from the dialog.
        size_t delivered = 0;
        for (const logged_call_t& row : procedures.log())
            delivered += row.hwnd == dialog && row.msg == probe;
        EXPECT_EQ(delivered, answer ? 0u : 1u) << answer;
    }
}

} // namespace
} // namespace windows_test
