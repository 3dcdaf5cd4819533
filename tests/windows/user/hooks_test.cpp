// SetWindowsHookEx, UnhookWindowsHookEx and CallNextHookEx through their
// rows, with the WH_CBT hooks that window creation runs.

#include "tests/windows/user/tree_fixture.h"

#include "windows/user/hook.h"

#include "programs/hook_procedures.h"

#include <gtest/gtest.h>

namespace windows_test {
namespace {

using windows::hook_t;

// These tests copy ready-made guest procedures into a page at a fixed address, hook them through
// SetWindowsHookExA and create popup windows so that the WH_CBT hooks run. Each run leaves a row
// in the same page, with the row count at 0x40C and the rows from 0x500, and the tests read them
// back to see which hook ran, in what order and with which arguments. The words at 0x400, 0x404
// and 0x408 go the other way: the tests set them as input for the procedures.
constexpr uint32_t hook_f = 0x610000, hook_g = 0x610010, one_shot = 0x610020;
constexpr uint32_t wh_msgfilter = 0xFFFFFFFF, wh_cbt = 5, wh_mouse_ll = 14;
constexpr uint32_t hcbt_createwnd = 3;

// The guest code writes these rows, so the order and the 4-byte size of the fields are fixed: a
// row takes 16 bytes, and the third one starts at 0x520.
struct hook_row_t {
    uint32_t id, code, wparam, lparam;
};

struct hooks : tree_fixture_t {
    void SetUp() override
    {
        tree_fixture_t::SetUp();
        // A fatal failure or a skip in the base SetUp only returns from that call, so it has to be
        // checked before process() is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The page must land exactly at base, because hook_f, hook_g and one_shot are absolute
        // addresses inside it.
        const windows_process_t::reservation_t page = process().reserve_virtual(0x1000, base);
        ASSERT_EQ(page.address, base);
        code = page.host;
        std::memcpy(code, programs::hook_procedures, sizeof programs::hook_procedures);
        set(0x400, process().get_proc_address("user32.dll", "UnhookWindowsHookEx"));
    }
    void set(uint32_t offset, uint32_t value) { std::memcpy(code + offset, &value, 4); }
    std::vector<hook_row_t> hook_log() const
    {
        uint32_t count;
        std::memcpy(&count, code + 0x40C, 4);
        const auto* first = reinterpret_cast<const hook_row_t*>(code + 0x500);
        return std::vector<hook_row_t>(first, first + count);
    }
    // The ids of the hooks that ran, in order, the log emptied.
    std::vector<uint32_t> ran()
    {
        // Zeroing the count is enough to empty the log, since hook_log() reads no further than the
        // count. A test that also needs the arguments must take its hook_log() copy first.
        std::vector<uint32_t> ids;
        for (const hook_row_t& row : hook_log())
            ids.push_back(row.id);
        set(0x40C, 0);
        return ids;
    }
    // A thread_id of 0 asks for a hook on all the threads there are.
    uint32_t hook(uint32_t type, uint32_t procedure, uint32_t thread_id)
    {
        return call("SetWindowsHookExA", {type, procedure, 0x400000, thread_id});
    }
    uint32_t popup() { return create(0, windows::ws_popup, 0, 0, 50, 40); }

    static constexpr uint32_t base = 0x610000;
    uint8_t* code = nullptr;
};

TEST_F(hooks, only_the_newest_hook_of_a_type_runs)
{
    const uint32_t f = hook(wh_cbt, hook_f, caller->thread_id);
    const uint32_t g = hook(wh_cbt, hook_g, caller->thread_id);
    ASSERT_NE(f, 0u);
    ASSERT_NE(g, 0u);
    const uint32_t window = popup();
    ASSERT_NE(window, 0u);
    // The copy is taken before ran() zeroes the count below, so its size stays usable in the
    // comparison.
    const std::vector<hook_row_t> log = hook_log();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log[0].code, hcbt_createwnd);
    EXPECT_EQ(log[0].wparam, window);
    // Every row has to carry id 2, the mark of hook_g: a single 1 would mean that the older hook
    // ran as well.
    EXPECT_EQ(ran(), std::vector<uint32_t>(log.size(), 2u));
    EXPECT_EQ(call("UnhookWindowsHookEx", {g}), 1u);
    ASSERT_NE(popup(), 0u);
    const std::vector<uint32_t> after = ran();
    ASSERT_FALSE(after.empty());
    EXPECT_EQ(after, std::vector<uint32_t>(after.size(), 1u));
    // A hook for everyone reaches the threads there now, not later ones.
    EXPECT_EQ(call("UnhookWindowsHookEx", {f}), 1u);
    const uint32_t all = hook(wh_cbt, hook_f, 0);
    ASSERT_NE(all, 0u);
    EXPECT_EQ(caller->hook_chain(5)->front(), all);
    EXPECT_TRUE(make_thread()->hook_chain(5)->empty());
}

TEST_F(hooks, types_and_thread_ids)
{
    struct case_t {
        uint32_t type;
        bool accepted;
    };
    // The hook types run from -1 (WH_MSGFILTER) to 14 (WH_MOUSE_LL), so the cases are the two ends
    // and the first value past each: 0xFFFFFFFE is -2. Error 87 is ERROR_INVALID_PARAMETER.
    for (const case_t c : {case_t{0xFFFFFFFE, false}, {wh_msgfilter, true}, {wh_mouse_ll, true}, {15, false}}) {
        const uint32_t made = hook(c.type, hook_f, caller->thread_id);
        EXPECT_EQ(made != 0, c.accepted) << int32_t(c.type);
        if (!c.accepted)
            EXPECT_EQ(last_error(), 87u) << int32_t(c.type);
    }
    // A thread id no thread has still gives a hook, which never runs; the
    // wide form is the same body.
    ASSERT_NE(call("SetWindowsHookExW", {wh_cbt, hook_f, 0x400000, 0x9999}), 0u);
    // The accepted hooks of the loop are still installed here, but neither of their types is
    // WH_CBT, so the log stays empty.
    ASSERT_NE(popup(), 0u);
    EXPECT_TRUE(ran().empty());
    for (const uint32_t code : {0u, 3u, 0xFFFFFFFFu})
        EXPECT_EQ(call("CallNextHookEx", {0, code, 1, 2}), 0u);
    EXPECT_TRUE(ran().empty());
    hook_t described(*process().handles, hook_f, 5, 0);
    EXPECT_STREQ(described.describe(0xC40).c_str(), "C40h[Hook:5]");
}

TEST_F(hooks, another_process_with_the_same_thread_id_takes_no_hook)
{
    const live_handle_t<windows::process_t> other = add_process();
    const live_handle_t<thread_t> there = make_thread(other, true);
    // The ids have to be equal, or the empty chain below would prove nothing about the process
    // being compared too.
    ASSERT_EQ(there->thread_id, caller->thread_id);
    ASSERT_NE(hook(wh_cbt, hook_f, caller->thread_id), 0u);
    ASSERT_NE(hook(wh_cbt, hook_g, 0), 0u);
    EXPECT_EQ(caller->hook_chain(5)->size(), 2u);
    EXPECT_TRUE(there->hook_chain(5)->empty());
}

TEST_F(hooks, unhooking_frees_the_slot_and_a_second_unhook_fails)
{
    const uint32_t made = hook(wh_cbt, hook_f, 0);
    ASSERT_NE(made, 0u);
    EXPECT_EQ(call("UnhookWindowsHookEx", {made}), 1u);
    EXPECT_EQ(process().handles->lookup(made), nullptr);
    EXPECT_TRUE(caller->hook_chain(5)->empty());
    EXPECT_EQ(call("UnhookWindowsHookEx", {made}), 0u);
    EXPECT_EQ(last_error(), 87u);
    // A window's handle is live but names no hook, and it is refused like a stale one.
    EXPECT_EQ(call("UnhookWindowsHookEx", {popup()}), 0u);
    EXPECT_EQ(last_error(), 87u);
    // Hooking per dialog never runs out of slots.
    for (int round = 0; round < 5000; ++round)
        ASSERT_EQ(call("UnhookWindowsHookEx", {hook(wh_cbt, hook_f, 0)}), 1u) << round;
}

TEST_F(hooks, a_hook_that_unhooks_itself_runs_once)
{
    // The handle is known only once the hook is made, so it is stored at 0x404 afterwards and
    // before the popup, in time for the procedure to unhook itself with it.
    const uint32_t made = hook(wh_cbt, one_shot, caller->thread_id);
    ASSERT_NE(made, 0u);
    set(0x404, made);
    const uint32_t window = popup();
    ASSERT_NE(window, 0u);
    const std::vector<hook_row_t> log = hook_log();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].id, 3u);
    EXPECT_EQ(log[0].code, hcbt_createwnd);
    EXPECT_EQ(log[0].wparam, window);
    EXPECT_EQ(process().handles->lookup(made), nullptr);
    // Called only to empty the log; without it the row above would still be there after the next
    // popup.
    ran();
    ASSERT_NE(popup(), 0u);
    EXPECT_TRUE(ran().empty());
}

TEST_F(hooks, a_cbt_hook_answering_non_zero_stops_creation)
{
    ASSERT_NE(hook(wh_cbt, hook_f, caller->thread_id), 0u);
    set(0x408, 1);
    EXPECT_EQ(popup(), 0u);
    // The word at 0x408 is the procedure's answer; the row with id 1 shows that the hook really
    // ran, so the 0 came from its refusal.
    EXPECT_EQ(ran().front(), 1u);
}

} // namespace
} // namespace windows_test
