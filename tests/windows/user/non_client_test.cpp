// The non-client area of windows whose procedure is DefWindowProcA: the
// frame, caption and button pixels on the 32-bpp screen, the solid caption
// of an 8-bpp mode, the hit codes, and a press on the close button.

#include "tests/windows/user/defproc_fixture.h"

#include "lib/bitmap.h"
#include "lib/png_streamer.h"
#include "windows/core/thread_messages.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace windows_test {
namespace {

using windows::message_t;
using windows::ws_popup;
using windows::ws_visible;

constexpr uint32_t wm_settext = 0x0C, wm_seticon = 0x80, wm_nchittest = 0x84, wm_nclbuttondown = 0xA1,
                   wm_syscommand = 0x112, wm_mousemove = 0x200, wm_lbuttonup = 0x202;
constexpr uint32_t htclose = 20, htcaption = 2;
constexpr uint32_t face = 0xD4D0C8, white = 0xFFFFFF, grey = 0x808080, black = 0;

constexpr uint32_t pack(int32_t x, int32_t y) { return uint32_t(y) << 16 | (uint32_t(x) & 0xFFFF); }

struct non_client : defproc_fixture_t {
    // A shown 400 x 300 window at the origin, active, with a caption and a
    // white client area.
    uint32_t framed(uint32_t style = ws_overlappedwindow, int32_t x = 0, int32_t y = 0)
    {
        if (!framed_class)
            framed_class = default_class("Framed", process().handles->stock_object(0).handle());
        const uint32_t window = create(0, style | ws_visible, x, y, 400, 300, 0, framed_class);
        call("SetActiveWindow", {window});
        defproc(window, wm_settext, 0, put(at(0x200), "Caption"));
        return window;
    }
    uint32_t rgb(int32_t x, int32_t y) { return pixel(x, y) & 0xFFFFFF; }
    std::vector<int32_t> part(uint32_t window, size_t index)
    {
        const int32_t* r = wnd(window)->nc_buttons[index].rect;
        return {r[0], r[1], r[2], r[3]};
    }
    message_t take_posted()
    {
        message_t taken{};
        if (call("PeekMessageA", {at(0x500), 0, wm_syscommand, wm_syscommand, 1}))
            std::memcpy(&taken, host(at(0x500)), sizeof taken);
        return taken;
    }
    // The window's pixels into a picture, at the right of `sheet` from x.
    void copy_into(zul::argb_bitmap_t& sheet, uint32_t x)
    {
        for (uint32_t v = 0; v < 300; ++v)
            for (uint32_t u = 0; u < 400; ++u)
                sheet.row(v)[x + u] = 0xFF000000 | rgb(int32_t(u), int32_t(v));
    }

    uint32_t framed_class = 0;
};

TEST_F(non_client, an_active_overlapped_window_at_32_bpp)
{
    const uint32_t window = framed();
    EXPECT_EQ(wnd(window)->client[0], 3);
    EXPECT_EQ(wnd(window)->client[1], 22);
    // Three frames: face and black, white and grey, then face.
    EXPECT_EQ(rgb(0, 0), face);
    EXPECT_EQ(rgb(399, 0), black);
    EXPECT_EQ(rgb(0, 299), black);
    EXPECT_EQ(rgb(1, 1), white);
    EXPECT_EQ(rgb(398, 200), grey);
    EXPECT_EQ(rgb(2, 100), face);
    // The blue gradient from its left colour towards its right one.
    EXPECT_EQ(part(window, 5), (std::vector<int32_t>{3, 3, 397, 22}));
    EXPECT_EQ(rgb(3, 10), 0x0A246Au);
    const uint32_t right = rgb(396, 4);
    EXPECT_GT(right >> 16, 0x90u);
    EXPECT_GT(right & 0xFF, 0xE0u);
    // The buttons and their images: raised edge, black glyphs.
    EXPECT_EQ(part(window, 4), (std::vector<int32_t>{378, 5, 395, 20}));
    EXPECT_EQ(part(window, 3), (std::vector<int32_t>{360, 5, 378, 20}));
    EXPECT_EQ(part(window, 2), (std::vector<int32_t>{344, 5, 362, 20}));
    EXPECT_EQ(rgb(378, 6), white);
    EXPECT_EQ(rgb(378, 19), black);
    EXPECT_EQ(rgb(382, 9), black);
    EXPECT_EQ(rgb(384, 9), face);
    EXPECT_EQ(rgb(363, 8), black);
    // Creation takes bit 17 from a top-level style: the minimize box shows
    // disabled.
    EXPECT_EQ(rgb(348, 15), grey);
    // The caption text in white from x 5.
    uint32_t lit = 0, first = 400;
    for (int32_t y = 5; y < 20; ++y)
        for (int32_t x = 3; x < 344; ++x)
            if (rgb(x, y) == white) {
                ++lit;
                first = std::min(first, uint32_t(x));
            }
    EXPECT_GT(lit, 20u);
    EXPECT_GE(first, 5u);
    EXPECT_LT(first, 12u);
}

TEST_F(non_client, an_8_bpp_mode_gets_a_solid_caption_and_a_missing_box_shows_disabled)
{
    environment().display_mode.bits_per_pixel = 8;
    const uint32_t window = framed(ws_popup | windows::ws_caption | ws_sysmenu | ws_maximizebox);
    EXPECT_EQ(rgb(3, 10), 0x000080u);
    EXPECT_EQ(rgb(300, 10), 0x000080u);
    EXPECT_EQ(rgb(363, 8), black);
    EXPECT_EQ(rgb(348, 15), grey);
    // No maximize box: its image is the disabled one, its glyph grey.
    wnd(window)->set_style(ws_popup | ws_visible | windows::ws_caption | ws_sysmenu | ws_minimizebox);
    defproc(window, 0x85, 1, 0);
    EXPECT_EQ(rgb(363, 8), grey);
    EXPECT_EQ(rgb(348, 15), black);
    call("DestroyWindow", {window});
    // Without WS_SYSMENU no button at all.
    const uint32_t bare = framed(ws_popup | windows::ws_caption, 0, 0);
    EXPECT_EQ(rgb(382, 9), 0x000080u);
    EXPECT_EQ(defproc(bare, wm_nchittest, 0, pack(386, 12)), htcaption);
    environment().display_mode.bits_per_pixel = 32;
}

TEST_F(non_client, hit_codes_of_the_frame_caption_and_buttons)
{
    for (const int32_t left : {0, 100}) {
        const uint32_t window = framed(ws_overlappedwindow, left, 50);
        const struct {
            int32_t x, y;
            uint32_t hit;
        } rows[] = {
            {0, 0, 13},    {200, 1, 12},  {398, 150, 11}, {399, 299, 17}, {386, 12, 20}, {100, 10, 2},
            {200, 150, 1}, {370, 12, 9},  {350, 12, 8},   {1, 100, 10},   {1, 290, 16},  {395, 2, 14},
            {200, 298, 15},
        };
        for (const auto& row : rows) {
            SCOPED_TRACE(row.x * 1000 + row.y);
            EXPECT_EQ(defproc(window, wm_nchittest, 0, pack(left + row.x, 50 + row.y)), row.hit);
        }
        call("DestroyWindow", {window});
    }
}

TEST_F(non_client, a_press_on_close_posts_only_when_released_inside)
{
    const uint32_t window = framed();
    defproc(window, wm_nclbuttondown, htclose, pack(386, 12));
    EXPECT_EQ(call("GetCapture", {}), window);
    EXPECT_EQ(wnd(window)->pressed_button, 4u);
    // Sunken: black top edge, the glyph one pixel down and right.
    EXPECT_EQ(rgb(378, 6), black);
    EXPECT_EQ(rgb(383, 10), black);
    // Out and back: raised, pressed again; released outside: nothing.
    defproc(window, wm_mousemove, 0, pack(100, -10));
    EXPECT_EQ(rgb(378, 6), white);
    defproc(window, wm_mousemove, 0, pack(383, -10));
    EXPECT_EQ(rgb(378, 6), black);
    defproc(window, wm_lbuttonup, 0, pack(100, -10));
    EXPECT_EQ(call("GetCapture", {}), 0u);
    EXPECT_EQ(wnd(window)->pressed_button, 0u);
    EXPECT_EQ(rgb(378, 6), white);
    EXPECT_EQ(take_posted().message, 0u);
    // Released inside: SC_CLOSE with the point.
    defproc(window, wm_nclbuttondown, htclose, pack(386, 12));
    defproc(window, wm_lbuttonup, 0, pack(383, -10));
    const message_t posted = take_posted();
    EXPECT_EQ(posted.message, wm_syscommand);
    EXPECT_EQ(posted.wparam, 0xF060u);
    EXPECT_EQ(posted.lparam, pack(383, -10));
    EXPECT_EQ(rgb(378, 6), white);
}

// The vertical bar's place answers HTVSCROLL; drawing the frame repaints
// the bar, and a press there becomes the bar's own button-down.
TEST_F(non_client, the_scroll_bar_place_goes_to_the_bar)
{
    register_class("ScrollBar");
    const uint32_t window = framed(ws_overlappedwindow | windows::ws_vscroll);
    const uint32_t bar = wnd(window)->vscroll.handle();
    ASSERT_NE(bar, 0u);
    EXPECT_EQ(defproc(window, wm_nchittest, 0, pack(390, 150)), 7u);
    procedures.clear_log();
    defproc(window, 0x85, 1, 0);
    EXPECT_EQ(deliveries(), (std::vector<std::pair<uint32_t, uint32_t>>{{bar, wm_paint}}));
    procedures.clear_log();
    defproc(window, wm_nclbuttondown, 7, pack(390, 150));
    const wintypes::point_t origin = wnd(bar)->client_origin();
    ASSERT_EQ(procedures.log().size(), 1u);
    EXPECT_EQ(procedures.log()[0].hwnd, bar);
    EXPECT_EQ(procedures.log()[0].msg, 0x201u);
    EXPECT_EQ(procedures.log()[0].lparam, pack(390 - origin.x, 150 - origin.y));
}

// Disabled text is etched, white under grey, and the DC keeps its colour
// and mode; enabled text is drawn once in the DC's colour.
TEST_F(non_client, state_text_etches_disabled_text)
{
    const uint32_t window = create(0, ws_popup | ws_visible, 0, 0, 200, 100);
    const uint32_t hdc = call("GetDC", {window});
    windows::dc_t& d = *dc(hdc);
    d.set_font(process().handles->ui_font_bold);
    const auto count = [this](uint32_t colour) {
        uint32_t found = 0;
        for (int32_t y = 0; y < 40; ++y)
            for (int32_t x = 0; x < 120; ++x)
                found += rgb(x, y) == colour;
        return found;
    };
    for (const bool disabled : {true, false}) {
        SCOPED_TRACE(disabled);
        std::memset(process().handles->desktop_bitmap->bits.host, 0, 640 * 480 * 4);
        d.text_color = 0xFF123456;
        d.bk_mode = 1;
        wintypes::rect_t out;
        windows::windows_process_t::draw_state_text(d, {10, 10, 120, 40}, u"Etched", disabled, 0x20, out);
        EXPECT_EQ(count(white) > 0, disabled);
        EXPECT_EQ(count(grey) > 0, disabled);
        EXPECT_EQ(count(0x123456) > 0, !disabled);
        EXPECT_EQ(d.text_color, 0xFF123456u);
        EXPECT_EQ(d.bk_mode, 1u);
    }
    call("ReleaseDC", {window, hdc});
}

// The window active with an icon at 32 bpp, then inactive, then at 8 bpp.
TEST_F(non_client, captioned_window_for_review)
{
    zul::argb_bitmap_t sheet(3 * 400, 300);
    const uint32_t window = framed();
    defproc(window, wm_seticon, 0, stock_cursor(32512));
    EXPECT_EQ(part(window, 1), (std::vector<int32_t>{3 + 1, 3 + 1, 3 + 17, 3 + 17}));
    copy_into(sheet, 0);
    const uint32_t other = create(0, ws_popup | ws_visible, 500, 400, 10, 10);
    call("SetActiveWindow", {other});
    defproc(window, 0x85, 1, 0);
    EXPECT_EQ(rgb(3, 10), 0x808080u);
    copy_into(sheet, 400);
    call("SetActiveWindow", {window});
    environment().display_mode.bits_per_pixel = 8;
    defproc(window, 0x85, 1, 0);
    environment().display_mode.bits_per_pixel = 32;
    copy_into(sheet, 800);
    const std::filesystem::path path =
        std::filesystem::read_symlink("/proc/self/exe").parent_path() / "captioned_window.png";
    zul::png_streamer_t png(path.c_str(), sheet);
    EXPECT_TRUE(std::filesystem::exists(path));
}

} // namespace
} // namespace windows_test
