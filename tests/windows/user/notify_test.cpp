// WM_NOTIFY senders: the header on the guest stack for the send, wParam 0,
// and a page's answer taken from DWL_MSGRESULT.

#include "tests/windows/user/user_fixture.h"

#include <gtest/gtest.h>

namespace windows_test {
namespace {

constexpr uint32_t wm_notify = 0x4E;
constexpr uint32_t psn_apply = 0xFFFFFF36;

struct notify : user_fixture_t {
    // The header the receiver saw: the stack block stays as written after
    // the send, below the caller's frame.
    std::vector<uint32_t> header(uint32_t address, uint32_t dwords)
    {
        std::vector<uint32_t> found(dwords);
        std::memcpy(found.data(), process().guest_span(address, 4 * dwords).host, 4 * dwords);
        return found;
    }
};

TEST_F(notify, wm_notify_carries_the_header_and_gives_the_answer)
{
    const live_handle_t<wnd_t> parent = window();
    procedures.answer({{wm_notify, 0x55}});
    uint32_t esp = 0, esp_after = 0;
    start(caller, [&] {
        esp = cpu().regs[i386::ESP];
        const uint32_t answer = process().send_wm_notify(parent, 0x1234, 7, 0xFFFFFDD8);
        esp_after = cpu().regs[i386::ESP];
        return answer;
    });
    ASSERT_TRUE(settle());
    EXPECT_EQ(result(caller), 0x55u);
    EXPECT_EQ(esp_after, esp);
    ASSERT_EQ(procedures.log().size(), 1u);
    const logged_call_t sent = procedures.log()[0];
    EXPECT_EQ(sent.hwnd, parent.handle());
    EXPECT_EQ(sent.msg, wm_notify);
    EXPECT_EQ(sent.wparam, 0u);
    EXPECT_EQ(header(sent.lparam, 3), (std::vector<uint32_t>{0x1234, 7, 0xFFFFFDD8}));
}

TEST_F(notify, a_page_answers_through_dwl_msgresult)
{
    // The procedure's own answer is not the page's: that is its
    // DWL_MSGRESULT, cleared before the send.
    procedures.answer({{wm_notify, 1}});
    const live_handle_t<wnd_t> page = window(0, 0, 4);
    *page->long_entry(0) = 9;
    // A window without extra longs answers 0.
    const live_handle_t<wnd_t> bare = window();
    start(caller, [&] {
        return process().send_psn_notify(page, 0x2000, 3, psn_apply, 5) |
               process().send_psn_notify(bare, 0x2000, 4, psn_apply, 6);
    });
    ASSERT_TRUE(settle());
    EXPECT_EQ(result(caller), 0u);
    ASSERT_EQ(procedures.log().size(), 2u);
    EXPECT_EQ(procedures.log()[0].hwnd, page.handle());
    const logged_call_t sent = procedures.log()[1];
    EXPECT_EQ(sent.hwnd, bare.handle());
    EXPECT_EQ(sent.wparam, 0u);
    EXPECT_EQ(header(sent.lparam, 4), (std::vector<uint32_t>{0x2000, 4, psn_apply, 6}));
}

} // namespace
} // namespace windows_test
