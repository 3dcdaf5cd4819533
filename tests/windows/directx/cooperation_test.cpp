// SetCooperativeLevel over real windows: the window it moves and links, the
// levels it refuses, and the primary chain lost on leaving exclusive mode.

#include "tests/windows/user/tree_fixture.h"

#include "windows/directx/dd_surface.h"
#include "windows/core/windows.h"
#include "windows/directx/directdraw.h"

#include <cstring>
#include <vector>

namespace windows_test {
namespace {

using windows::dd_surface_t;
using windows::directdraw_t;

constexpr uint32_t ddscl_normal = 8, ddscl_fullscreen = 1, ddscl_exclusive = 0x10, ddscl_fpupreserve = 0x1000;

struct cooperation_test : tree_fixture_t {
    void SetUp() override
    {
        tree_fixture_t::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        process().create_com_stubs();
        ASSERT_EQ(process().DirectDrawCreate(0, at(0x600), 0), windows::dd_ok);
        dd = get32(at(0x600));
    }
    directdraw_t* object() { return process().directdraw_of(dd); }
    // The body on the calling thread, run to its end (it may send messages).
    uint32_t level(uint32_t window, uint32_t flags)
    {
        start(caller, [this, window, flags] { return process().IDD_SetCooperativeLevel(dd, window, flags); });
        EXPECT_TRUE(settle());
        return result(caller);
    }
    uint32_t mode(uint32_t width, uint32_t height, uint32_t bits, uint32_t refresh = 0)
    {
        start(caller, [=, this] { return process().IDD2_SetDisplayMode(dd, width, height, bits, refresh, 0); });
        EXPECT_TRUE(settle());
        return result(caller);
    }
    uint32_t dd = 0;
};

TEST_F(cooperation_test, exclusive_full_screen_moves_a_visible_window_over_the_screen)
{
    environment().display_mode = {640, 480, 16, 60};
    const uint32_t shown = create(0, windows::ws_popup | windows::ws_visible, 10, 20, 300, 200);
    ASSERT_EQ(level(shown, ddscl_fullscreen | ddscl_exclusive | ddscl_fpupreserve), windows::dd_ok);
    EXPECT_EQ(std::vector<int32_t>(wnd(shown)->rect, wnd(shown)->rect + 4), (std::vector<int32_t>{0, 0, 640, 480}));
    EXPECT_EQ(object()->cooperative_window.object(), wnd(shown).object());
    EXPECT_EQ(object()->cooperative_flags, 0x1011u);
    EXPECT_EQ(wnd(shown)->directdraw.object(), object());
    EXPECT_EQ(object()->gdi_visible, 0);
    EXPECT_EQ(process().fpu_preserve, 1u);

    // A hidden window is not moved.
    const uint32_t hidden = create(0, windows::ws_popup, 10, 20, 300, 200);
    ASSERT_EQ(level(hidden, ddscl_fullscreen | ddscl_exclusive), windows::dd_ok);
    EXPECT_EQ(wnd(hidden)->rect[0], 10);
    EXPECT_EQ(process().fpu_preserve, 0u);
    // The window named before keeps its link.
    EXPECT_EQ(wnd(shown)->directdraw.object(), object());

    // Closing a window the object has left changes nothing; closing its
    // window takes the window and the level from it.
    call("DestroyWindow", {shown});
    EXPECT_EQ(object()->cooperative_window.object(), wnd(hidden).object());
    EXPECT_EQ(object()->cooperative_flags, 0x11u);
    call("DestroyWindow", {hidden});
    EXPECT_FALSE(object()->cooperative_window);
    EXPECT_EQ(object()->cooperative_flags, 0u);
}

TEST_F(cooperation_test, half_levels_and_no_window_are_refused)
{
    const uint32_t window = create(0, windows::ws_popup | windows::ws_visible, 10, 20, 300, 200);
    for (const auto& [hwnd, flags] : {std::pair{window, ddscl_fullscreen}, {window, ddscl_exclusive}, {0u, ddscl_normal},
                                      {0x1234u, ddscl_normal}}) {
        EXPECT_EQ(level(hwnd, flags), windows::dderr_invalidobject) << flags;
        EXPECT_EQ(object()->cooperative_flags, 0u);
        EXPECT_FALSE(object()->cooperative_window);
    }
    EXPECT_EQ(wnd(window)->rect[0], 10);
    ASSERT_EQ(level(window, ddscl_normal), windows::dd_ok);
    EXPECT_EQ(object()->gdi_visible, 1);
}

TEST_F(cooperation_test, leaving_exclusive_mode_loses_the_primary_chain)
{
    environment().display_mode = {640, 480, 16, 60};
    const uint32_t window = create(0, windows::ws_popup | windows::ws_visible, 0, 0, 640, 480);
    ASSERT_EQ(level(window, ddscl_fullscreen | ddscl_exclusive), windows::dd_ok);
    windows::dd_surface_desc_t asked{};
    asked.dwSize = 124;
    asked.dwFlags = 1;
    asked.ddsCaps[0] = 0x200 | 0x10 | 0x8;
    std::memcpy(host(at(0x700)), &asked, sizeof asked);
    ASSERT_EQ(process().IDD_CreateSurface(dd, at(0x700), at(0x680), 0), windows::dd_ok);
    const dd_surface_t* primary = process().surface_of(get32(at(0x680))).object();
    // A surface's DC is the cooperative window's: GDI draws into the window.
    start(caller, [this] { return process().IDDS_GetDC(get32(at(0x680)), at(0x690)); });
    ASSERT_TRUE(settle());
    EXPECT_EQ(result(caller), windows::dd_ok);
    ASSERT_NE(dc(get32(at(0x690))), nullptr);
    EXPECT_EQ(dc(get32(at(0x690)))->window, window);
    start(caller, [this] { return process().IDDS_ReleaseDC(get32(at(0x680)), get32(at(0x690))); });
    ASSERT_TRUE(settle());
    EXPECT_EQ(result(caller), windows::dd_ok);

    // A mode change loses the surfaces of every top-level window's object.
    windows::drop_top_level_surfaces(*process().handles);
    EXPECT_TRUE(primary->lost());
    EXPECT_EQ(process().IDDS_Restore(get32(at(0x680))), windows::dd_ok);
    EXPECT_FALSE(primary->lost());
    // The step down to normal loses the chain.
    ASSERT_EQ(level(window, ddscl_normal), windows::dd_ok);
    EXPECT_TRUE(primary->lost());
    EXPECT_TRUE(primary->back_buffer->lost());
    EXPECT_EQ(object()->gdi_visible, 1);
}

// While an exclusive program shows its primary, its whole window is client
// area, and activating another window redraws everything it covered.
TEST_F(cooperation_test, an_exclusive_screen_is_all_client_and_leaving_it_repaints)
{
    constexpr uint32_t htclient = 1, httopleft = 13, ws_thickframe = 0x40000;
    environment().display_mode = {640, 480, 16, 60};
    const uint32_t game = create(0, windows::ws_caption | ws_thickframe | windows::ws_visible, 0, 0, 640, 480);
    const uint32_t other = create(0, windows::ws_popup | windows::ws_visible, 10, 10, 100, 100);
    ASSERT_EQ(level(game, ddscl_fullscreen | ddscl_exclusive), windows::dd_ok);
    // The test's window procedure leaves the client area whole: give it a frame.
    const int32_t framed[4] = {4, 23, 636, 476};
    std::memcpy(wnd(game)->client, framed, sizeof framed);
    EXPECT_EQ(process().nc_hit_test(wnd(game), 0, 0), httopleft) << "no primary yet";
    windows::dd_surface_desc_t asked{};
    asked.dwSize = 124;
    asked.dwFlags = 1;
    asked.ddsCaps[0] = 0x200;
    std::memcpy(host(at(0x700)), &asked, sizeof asked);
    ASSERT_EQ(process().IDD_CreateSurface(dd, at(0x700), at(0x680), 0), windows::dd_ok);
    EXPECT_EQ(process().nc_hit_test(wnd(game), 0, 0), htclient);

    for (const uint8_t gdi_visible : {uint8_t(1), uint8_t(0)}) {
        call("SetActiveWindow", {game});
        ASSERT_EQ(process().owner->thread_active_window().handle(), game);
        call("ValidateRect", {other, 0});
        ASSERT_TRUE(wnd(other)->update_rgn.empty());
        object()->gdi_visible = gdi_visible;
        call("SetActiveWindow", {other});
        EXPECT_EQ(wnd(other)->update_rgn.empty(), bool(gdi_visible)) << int(gdi_visible);
        object()->gdi_visible = 0;
    }
}

TEST_F(cooperation_test, display_modes_switch_only_in_exclusive_mode_and_lose_the_surfaces)
{
    const uint32_t window = create(0, windows::ws_popup, 10, 20, 300, 200);
    EXPECT_EQ(mode(640, 480, 16), windows::dderr_noexclusivemode);
    ASSERT_EQ(level(window, ddscl_normal), windows::dd_ok);
    EXPECT_EQ(mode(640, 480, 16), windows::dderr_noexclusivemode);
    ASSERT_EQ(level(window, ddscl_fullscreen | ddscl_exclusive), windows::dd_ok);
    EXPECT_EQ(mode(640, 480, 24), windows::dderr_unsupportedmode);
    EXPECT_EQ(environment().display_mode, (windows::display_mode_t{640, 480, 32, 60}));

    windows::dd_surface_desc_t asked{};
    asked.dwSize = 124;
    asked.dwFlags = 1;
    asked.ddsCaps[0] = 0x40;
    std::memcpy(host(at(0x700)), &asked, sizeof asked);
    ASSERT_EQ(process().IDD_CreateSurface(dd, at(0x700), at(0x680), 0), windows::dd_ok);
    const dd_surface_t* plain = process().surface_of(get32(at(0x680))).object();
    // The mode already set keeps the memory.
    EXPECT_EQ(mode(640, 480, 32), windows::dd_ok);
    EXPECT_FALSE(plain->lost());
    EXPECT_EQ(wnd(window)->rect[0], 0);
    EXPECT_NE(wnd(window)->style() & windows::ws_visible, 0u);

    // The refresh rate is not looked at; the hidden window was shown above.
    EXPECT_EQ(mode(800, 600, 16, 75), windows::dd_ok);
    EXPECT_EQ(environment().display_mode, (windows::display_mode_t{800, 600, 16, 60}));
    EXPECT_TRUE(plain->lost());
    EXPECT_EQ(std::vector<int32_t>(wnd(window)->rect, wnd(window)->rect + 4), (std::vector<int32_t>{0, 0, 800, 600}));
}

} // namespace
} // namespace windows_test
