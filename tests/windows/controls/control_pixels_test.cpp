// The controls' exact pixels on the 32-bit screen: the check mark and the
// radio dot, the focus dots (the face inverted), the default button's
// black frame, the list box's highlight with and without focus and at 8
// bpp, the edit's selection pieces and its disabled text, the scroll
// bar's dithered track and its arrow; then a PNG sheet of every control
// for review.

#include "tests/windows/controls/controls_fixture.h"

#include "lib/png_streamer.h"
#include "windows/controls/listbox_data.h"
#include "windows/gdi/font.h"

#include <filesystem>

namespace windows_test {
namespace {

constexpr uint32_t bm_setcheck = 0xF1, lb_addstring = 0x180, lb_setcursel = 0x186, em_setsel = 0xB1,
                   wm_setfont = 0x30, wm_settext = 0x0C, sbm_setrange = 0xE2, pbm_setpos = 0x402;
constexpr uint32_t bs_defpushbutton = 1, bs_autocheckbox = 3, bs_autoradiobutton = 9, sbs_vert = 1;
constexpr uint32_t face = 0xD4D0C8, white = 0xFFFFFF, black = 0, highlight = 0x0A246A;

struct control_pixels : controls_fixture_t {
    void SetUp() override
    {
        controls_fixture_t::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        font = windows::make_font(*process().handles, u"tahoma", 13, 400);
        parent = create(0, windows::ws_popup | windows::ws_visible, 0, 0, 400, 300);
    }
    // A shown control at (x, y) of the parent, which is at the screen's
    // origin, with the test font and a text.
    uint32_t make(const char* row_name, uint32_t style, int32_t x, int32_t y, int32_t cx, int32_t cy,
                  const char* text = "")
    {
        const bool list = std::string_view(row_name) == "__ListboxWndProc";
        // Shown only once in place: the parent erases nothing behind a move.
        const uint32_t made = control(row_name, 80, windows::ws_child | style, parent, cx, cy, !list);
        if (list)
            wnd(made)->extra = std::make_unique<windows::listbox_data_t>();
        call("MoveWindow", {made, uint32_t(x), uint32_t(y), uint32_t(cx), uint32_t(cy), 0});
        send(made, wm_setfont, font.handle(), 0);
        if (*text)
            send(made, wm_settext, 0, put(at(0x500), text));
        call("ShowWindow", {made, 5});
        call("UpdateWindow", {made});
        return made;
    }
    uint32_t rgb(int32_t x, int32_t y) { return pixel(x, y) & 0xFFFFFF; }
    int count(uint32_t color, int32_t left, int32_t top, int32_t right, int32_t bottom)
    {
        int found = 0;
        for (int32_t y = top; y < bottom; ++y)
            for (int32_t x = left; x < right; ++x)
                found += rgb(x, y) == color;
        return found;
    }

    live_handle_t<windows::font_t> font;
    uint32_t parent = 0;
};

TEST_F(control_pixels, check_mark_and_radio_dot)
{
    // 100 x 20: the 16 x 16 image at (0, 2).
    const uint32_t box = make("__ButtonWndProc", bs_autocheckbox, 10, 10, 100, 20, "Check");
    const uint32_t radio = make("__ButtonWndProc", bs_autoradiobutton, 10, 40, 100, 20, "Radio");
    EXPECT_EQ(rgb(10 + 10, 12 + 5), white);
    EXPECT_EQ(rgb(10 + 7, 42 + 6), white);
    send(box, bm_setcheck, 1, 0);
    send(radio, bm_setcheck, 1, 0);
    EXPECT_EQ(rgb(10 + 10, 12 + 5), black);
    EXPECT_EQ(rgb(10 + 4, 12 + 7), black);
    EXPECT_EQ(rgb(10 + 5, 12 + 7), white);
    for (const auto& [x, y] : {std::pair{7, 6}, {8, 6}, {6, 7}, {9, 8}, {7, 9}})
        EXPECT_EQ(rgb(10 + x, 42 + y), black) << x << "," << y;
    EXPECT_EQ(rgb(10 + 6, 42 + 6), white);
}

TEST_F(control_pixels, default_frame_and_focus_dots)
{
    make("__ButtonWndProc", bs_defpushbutton, 10, 10, 80, 24, "OK");
    const uint32_t plain = make("__ButtonWndProc", 0, 100, 10, 80, 24, "Cancel");
    EXPECT_EQ(rgb(10, 10), black);
    EXPECT_EQ(rgb(89, 33), black);
    EXPECT_EQ(rgb(100, 10), white);
    EXPECT_EQ(rgb(179, 33), 0x404040u);
    // The focus rectangle three pixels in: every other pixel the face
    // inverted.
    EXPECT_EQ(count(0x2B2F37, 103, 13, 177, 14), 0);
    send(plain, wm_setfocus, 0, 0);
    const int dots = count(0x2B2F37, 103, 13, 177, 14);
    EXPECT_GE(dots, 36);
    EXPECT_EQ(dots + count(face, 103, 13, 177, 14), 74);
}

TEST_F(control_pixels, list_highlight_by_focus_and_depth)
{
    const uint32_t list = make("__ListboxWndProc", 0, 10, 10, 120, 100);
    for (const char* text : {"one", "two", "three"})
        send(list, lb_addstring, 0, put(at(0x500), text));
    send(list, lb_setcursel, 1, 0);
    const int32_t row = font->height();
    // Right of the text, inside the focus rectangle's edge.
    const int32_t x = 10 + 100, y = 10 + row + row / 2;
    EXPECT_EQ(rgb(x, y), face);
    send(list, wm_setfocus, 0, 0);
    EXPECT_EQ(rgb(x, y), highlight);
    environment().display_mode.bits_per_pixel = 8;
    send(list, 0x0A, 1, 0);
    EXPECT_EQ(rgb(x, y), 0x000080u);
    environment().display_mode.bits_per_pixel = 32;
    // The rows not selected keep the window colour.
    EXPECT_EQ(rgb(x, 10 + row / 2), white);
}

TEST_F(control_pixels, edit_selection_while_focused)
{
    const uint32_t field = make("__EditWndProc", 0, 10, 10, 150, 22, "Selected");
    EXPECT_EQ(count(highlight, 10, 10, 160, 32), 0);
    // Focus selects the whole text.
    send(field, wm_setfocus, 0, 0);
    EXPECT_GT(count(highlight, 10, 10, 160, 32), 0);
    EXPECT_GT(count(white, 10, 10, 160, 32), 0);
    const int whole = count(highlight, 10, 10, 160, 32);
    // Characters 2 to 4 alone: the highlight starts right of the first
    // piece and ends before the last.
    send(field, em_setsel, 2, 5);
    const int part = count(highlight, 10, 10, 160, 32);
    EXPECT_GT(part, 0);
    EXPECT_LT(part, whole);
    int left = 160, right = 0;
    for (int32_t x = 10; x < 160; ++x)
        if (count(highlight, x, 10, x + 1, 32)) {
            left = std::min(left, int(x));
            right = std::max(right, int(x));
        }
    EXPECT_GT(count(black, 10, 10, left, 32), 0);
    EXPECT_GT(count(black, right + 1, 10, 160, 32), 0);
    // Disabled, the text is drawn whole in the DC's colour: no highlight.
    call("EnableWindow", {field, 0});
    EXPECT_EQ(count(highlight, 10, 10, 160, 32), 0);
    EXPECT_GT(count(black, 10, 10, 160, 32), 0);
    call("EnableWindow", {field, 1});
    send(field, wm_setfocus, 0, 0);
    send(field, em_setsel, 0, 0);
    EXPECT_EQ(count(highlight, 10, 10, 160, 32), 0);
}

TEST_F(control_pixels, scroll_track_dither_and_arrow)
{
    const uint32_t bar = make("__ScrollbarWndProc", sbs_vert, 200, 10, 16, 200);
    send(bar, 0x47, 0, 0);
    send(bar, sbm_setrange, 0, 100);
    send(bar, 0x0A, 1, 0);
    // The track below the thumb alternates white and face in both
    // directions.
    const uint32_t a = rgb(206, 150), b = rgb(207, 150);
    EXPECT_TRUE((a == white && b == face) || (a == face && b == white)) << std::hex << a << " " << b;
    EXPECT_EQ(rgb(206, 151), b);
    EXPECT_EQ(rgb(207, 151), a);
    // The first arrow's glyph is black on the face.
    EXPECT_GT(count(black, 202, 12, 214, 24), 0);
    EXPECT_GT(count(face, 202, 12, 214, 24), 0);
}

TEST_F(control_pixels, every_control_for_review)
{
    make("__ButtonWndProc", bs_defpushbutton, 10, 10, 80, 24, "OK");
    make("__ButtonWndProc", 0, 100, 10, 80, 24, "Cancel");
    send(make("__ButtonWndProc", bs_autocheckbox, 10, 44, 120, 20, "Check box"), bm_setcheck, 1, 0);
    send(make("__ButtonWndProc", bs_autoradiobutton, 10, 68, 120, 20, "Radio button"), bm_setcheck, 1, 0);
    make("__StaticWndProc", 0, 10, 96, 120, 16, "A static label");
    const uint32_t field = make("__EditWndProc", windows::ws_border, 10, 120, 160, 24, "Edit text");
    send(field, wm_setfocus, 0, 0);
    send(field, em_setsel, 5, 9);
    const uint32_t list = make("__ListboxWndProc", windows::ws_border, 200, 10, 120, 90);
    for (const char* text : {"Alpha", "Beta", "Gamma", "Delta"})
        send(list, lb_addstring, 0, put(at(0x500), text));
    send(list, lb_setcursel, 2, 0);
    const uint32_t bar = make("__ScrollbarWndProc", sbs_vert, 340, 10, 16, 150);
    send(bar, 0x47, 0, 0);
    send(bar, sbm_setrange, 0, 100);
    send(bar, 0xE0, 40, 1);
    const uint32_t wide = make("__ScrollbarWndProc", 0, 10, 160, 200, 16);
    send(wide, 0x47, 0, 0);
    send(wide, sbm_setrange, 0, 10);
    send(wide, 0x0A, 1, 0);
    send(make("__ProgressWndProc", windows::ws_border, 10, 190, 204, 20), pbm_setpos, 60, 0);

    zul::argb_bitmap_t sheet(400, 300);
    for (uint32_t v = 0; v < 300; ++v)
        for (uint32_t u = 0; u < 400; ++u)
            sheet.row(v)[u] = 0xFF000000 | rgb(int32_t(u), int32_t(v));
    const std::filesystem::path path =
        std::filesystem::read_symlink("/proc/self/exe").parent_path() / "controls_sheet.png";
    zul::png_streamer_t png(path.c_str(), sheet);
    EXPECT_TRUE(std::filesystem::exists(path));
}

} // namespace
} // namespace windows_test
