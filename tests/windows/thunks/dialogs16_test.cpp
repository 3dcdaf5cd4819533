// The 16-bit dialog and menu-window rows in a hand-built 16-bit process:
// WM_MENUSELECT both ways across the 16-bit/32-bit border, and the dialog
// rows' answers for a handle that is no window.

#include "tests/windows/thunks/thunk16_fixture.h"

#include "windows/core/handle_table.h"
#include "windows/user/menu.h"
#include "windows/user/menu_template.h"
#include "windows/user/window.h"
#include "windows/user/window_class.h"

#include <array>

namespace windows_test {
namespace {

using words_t = windows::windows_process_t::wndproc16_words_t;
using windows::live_handle_t;
using windows::mf_popup;

constexpr uint32_t hwnd = 0x00010024;
constexpr uint32_t wm_menuselect = 0x11F;
constexpr uint16_t mf_highlighted = 0x80;

struct dialogs16_test : thunk16_fixture_t {
    words_t to_16(uint32_t wparam, uint32_t lparam)
    {
        words_t seen{};
        p().message_to_16(hwnd, wm_menuselect, wparam, lparam, [&](const words_t& words) {
            seen = words;
            return 0u;
        });
        return seen;
    }
    std::array<uint32_t, 2> to_32(uint32_t wparam, uint32_t lparam)
    {
        std::array<uint32_t, 2> seen{};
        p().message_to_32(hwnd, wm_menuselect, wparam, lparam, [&](uint32_t, uint32_t, uint32_t w, uint32_t l) {
            seen = {w, l};
            return 0u;
        });
        return seen;
    }
    // File (Open) and a Help command on the bar.
    uint32_t bar()
    {
        return p().build_menu({{mf_popup, 0, u"&File", 0}, {0, 101, u"&Open", 1}, {0, 401, u"&Help", 0}});
    }
};

TEST_F(dialogs16_test, menuselect_packs_the_flags_and_menu_into_lparam_for_16bit_code)
{
    const uint32_t menu = bar();
    const uint32_t popup = p().GetSubMenu(menu, 0);
    ASSERT_NE(popup, 0u);
    ASSERT_LT(menu | popup, 0x10000u);
    // A popup is named by its handle; a command by its id.
    EXPECT_EQ(to_16(uint32_t(mf_popup | mf_highlighted) << 16 | 0, menu),
              (words_t{0x24, 0x11F, uint16_t(popup), uint16_t(menu), uint16_t(mf_popup | mf_highlighted)}));
    EXPECT_EQ(to_16(uint32_t(mf_highlighted) << 16 | 401, menu),
              (words_t{0x24, 0x11F, 401, uint16_t(menu), mf_highlighted}));
    // The menu closing: FFFFh flags and no menu.
    EXPECT_EQ(to_16(0xFFFF0000, 0), (words_t{0x24, 0x11F, 0, 0, 0xFFFF}));
}

TEST_F(dialogs16_test, menuselect_from_16bit_code_names_the_tracked_menu)
{
    const uint32_t menu = bar();
    const uint32_t lparam = uint32_t(menu) << 16 | mf_highlighted;
    // No menu loop: no menu.
    EXPECT_EQ(to_32(401, lparam), (std::array<uint32_t, 2>{uint32_t(mf_highlighted) << 16 | 401, 0}));

    windows::wndclass_record_t record;
    const live_handle_t<windows::windowclass_t> window_class = p().handles->create<windows::windowclass_t>(
        record, zul::string_t<char16_t>(u"Test"), 0u, uint8_t(0));
    const live_handle_t<windows::wnd_t> window = p().handles->create<windows::wnd_t>(
        0x400000u, live_handle_t<windows::thread_t>{}, window_class.handle(), zul::string_t<char16_t>(u""));
    window->menu = windows::lookup_as<windows::menu_t>(*p().handles, menu);
    p().menu_window = window;
    EXPECT_EQ(to_32(401, lparam), (std::array<uint32_t, 2>{uint32_t(mf_highlighted) << 16 | 401, menu}));
    p().menu_window.reset();
}

TEST_F(dialogs16_test, dialog_rows_for_a_handle_that_is_no_window)
{
    EXPECT_EQ(call("DEFDLGPROCA", {0x1234, 0x111, 1, 0, 0}), 0u);
    // The box's procedure takes any command as its answer, and nothing else.
    EXPECT_EQ(call("__MESSAGEBOXDIALOGPROC", {0x1234, 0x111, 1, 0, 0}), 1u);
    EXPECT_EQ(call("__MESSAGEBOXDIALOGPROC", {0x1234, 0x110, 0, 0, 0}), 0u);
    // HELP_QUIT opens no box.
    EXPECT_EQ(call("WINHELP", {0, 0, 0, 2, 0, 0}), 1u);
}

} // namespace
} // namespace windows_test
