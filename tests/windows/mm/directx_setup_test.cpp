// DirectXSetup's box, run modally on the caller and closed with Return as a
// user would: its texts, its result and the caller's stack given back.

#include "tests/windows/user/dialog_fixture.h"

#include <string_view>

namespace windows_test {
namespace {

struct directx_setup : dialog_fixture_t {
    uint32_t esp_before = 0, esp_after = 0;
};

TEST_F(directx_setup, the_box_says_directx_is_there_and_setup_succeeds)
{
    static constexpr std::string_view text = "DirectX is already built into VELMOX. No need to run an installer!";
    static constexpr std::string_view caption = "Already Installed";
    const uint32_t owner = create(0, windows::ws_popup | windows::ws_visible, 100, 50, 400, 300);
    // Arguments that would fault if any were read.
    start(caller, [this, owner] {
        esp_before = cpu().regs[i386::ESP];
        const uint32_t result = process().DirectXSetup(owner, 0xDEAD0000, 0xFFFFFFFF);
        esp_after = cpu().regs[i386::ESP];
        return result;
    });
    for (int slice = 0; slice < 200 && caller->modal_dialogs.empty(); ++slice)
        settle(10);
    ASSERT_EQ(caller->modal_dialogs.size(), 1u);
    const uint32_t box = caller->modal_dialogs.back().handle();
    EXPECT_EQ(wnd(box)->text(), u"Already Installed");
    // The caller's window is not the owner, so it stays enabled.
    EXPECT_EQ(wnd(box)->parent_or_owner, 0u);
    EXPECT_FALSE(wnd(owner)->style() & windows::ws_disabled);
    bool text_shown = false;
    for (live_handle_t<wnd_t> part = wnd(wnd(box)->first_child); part; part = wnd(part->next_sibling))
        text_shown |= part->text() == u"DirectX is already built into VELMOX. No need to run an installer!";
    EXPECT_TRUE(text_shown);

    const live_handle_t<thread_t> other = make_thread();
    start(other, [this] {
        process().PostMessageAW<false>(caller->focus_window.handle(), wm_keydown, 0x0D, 0);
        return 0u;
    });
    ASSERT_TRUE(settle());
    EXPECT_EQ(result(caller), 0u);
    EXPECT_TRUE(caller->modal_dialogs.empty());
    // Both blocks were below the caller's stack pointer, the caption below
    // the text, and the pointer is back where it was.
    EXPECT_EQ(esp_after, esp_before);
    const uint32_t span = 0x100;
    const char* const below = reinterpret_cast<const char*>(process().guest_span(esp_before - span, span).host);
    const std::string_view stack(below, span);
    const size_t text_at = stack.find(std::string(text) + '\0');
    const size_t caption_at = stack.find(std::string(caption) + '\0');
    ASSERT_NE(text_at, std::string_view::npos);
    ASSERT_NE(caption_at, std::string_view::npos);
    EXPECT_LT(caption_at + caption.size() + 1, text_at + 1);
}

} // namespace
} // namespace windows_test
