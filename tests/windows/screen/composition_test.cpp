// The frame the screen composes: the desktop with the cursor of the window
// under it, the crop to the game window, an exclusive DirectDraw surface at
// each depth, and what a retrace does.

#include "tests/windows/screen/screen_fixture.h"

#include "windows/core/event.h"
#include "windows/directx/dd_palette.h"
#include "windows/mm/directinput.h"

#include <gtest/gtest.h>

#include <mutex>

namespace windows_test {
namespace {

using windows::ws_caption;
using windows::ws_popup;
using windows::ws_visible;

// Colours in the form frame_pixel returns, 0x00RRGGBB with a zero top byte, so a test can compare
// them whole. White doubles as the XOR mask of the inverting cursor: desktop_blue ^ white is
// 0xC5915A.
constexpr uint32_t desktop_blue = 0x3A6EA5, white = 0xFFFFFF;

// Composes frames on demand, without waiting for a retrace. The tests put the pixels, windows and
// cursor in place by hand, call render, then read single pixels back from the frame.
class composition : public screen_fixture_t {
protected:
    // False means that no frame was made; the frame then keeps its former format, which the tests
    // use to detect it.
    bool render() { return environment().render(frame()); }
    // An opaque white 32 x 32 square.
    live_handle_t<icon_t> white_cursor() { return make_cursor(0x00, 0xFF); }
};

TEST_F(composition, the_desktop_with_the_cursor_of_the_window_under_it)
{
    fill_desktop(desktop_blue);
    shown(100, 50, 200, 100);
    const live_handle_t<icon_t> cursor = white_cursor();
    process().cursor = cursor.handle();
    // The cursor's top left is the position less the hotspot: 150 - 1 = 149 and 80 - 2 = 78. With
    // 32 pixels a side its last pixel is (180, 109). The checks below take both corners and the
    // pixels just outside the left, top and right edges.
    environment().cursor_pos[0] = 150;
    environment().cursor_pos[1] = 80;
    process().handles->desktop_bitmap->changed = 1;
    ASSERT_TRUE(render());
    EXPECT_EQ(frame().width, 640);
    EXPECT_EQ(frame().height, 480);
    EXPECT_EQ(frame().bpp, 32);
    EXPECT_EQ(process().handles->desktop_bitmap->changed, 0);
    EXPECT_EQ(frame_pixel(0, 0), desktop_blue);
    EXPECT_EQ(frame_pixel(639, 479), desktop_blue);
    // The hotspot (1, 2) lies on the cursor position.
    EXPECT_EQ(frame_pixel(149, 78), white);
    EXPECT_EQ(frame_pixel(180, 109), white);
    EXPECT_EQ(frame_pixel(148, 78), desktop_blue);
    EXPECT_EQ(frame_pixel(149, 77), desktop_blue);
    EXPECT_EQ(frame_pixel(181, 109), desktop_blue);
    // An inverting cursor XORs white onto the desktop.
    const live_handle_t<icon_t> inverting = make_cursor(0xFF, 0xFF);
    process().cursor = inverting.handle();
    // The first frame cleared the desktop's changed flag, and this one is still made: render draws
    // whenever it is asked, and the flag matters to the retrace.
    ASSERT_TRUE(render());
    EXPECT_EQ(frame_pixel(149, 78), desktop_blue ^ white);
}

TEST_F(composition, a_bottom_up_desktop_shows_its_top_row_first)
{
    windows::handle_table_t& table = *process().handles;
    // The desktop is replaced before it is filled and before `screen` is taken, so that both refer
    // to the new bitmap. The last argument asks for bottom-up rows, which a DIB header marks with
    // a positive height.
    table.set_desktop_bitmap(bitmap_t::create(table, 640, 480, 32, windows::guest_block_t(), true));
    fill_desktop(desktop_blue);
    bitmap_t& screen = *table.desktop_bitmap.object();
    ASSERT_GT(screen.header.biHeight, 0);
    const uint32_t top_left = 0x123456, bottom_right = 0x654321;
    // row_offset counts rows from the top of the picture, whatever their order in memory: what is
    // written at row 0 must come out at frame row 0. The last pixel of a row lies 639 * 4 = 2556
    // bytes into it.
    std::memcpy(screen.bits.host + screen.row_offset(0), &top_left, 4);
    std::memcpy(screen.bits.host + screen.row_offset(479) + 639 * 4, &bottom_right, 4);
    shown(0, 0, 50, 50);
    ASSERT_TRUE(render());
    EXPECT_EQ(frame_pixel(0, 0), top_left);
    EXPECT_EQ(frame_pixel(639, 479), bottom_right);
    EXPECT_EQ(frame_pixel(1, 0), desktop_blue);
}

TEST_F(composition, no_frame_without_an_active_window_nor_while_a_blit_draws)
{
    // An odd format as a marker: a refused render must leave the width at 10, while a composed
    // frame sets it to 640.
    frame().set_format(10, 10, 8);
    EXPECT_FALSE(render());
    shown(0, 0, 50, 50);
    bitmap_t& screen = *process().handles->desktop_bitmap.object();
    screen.changed = 1;
    {
        // Whoever draws on the desktop holds its `pixels` mutex. Render must report no frame
        // instead of waiting for it, and must leave `changed` at 1 so that the drawing still gets
        // its frame later.
        const std::lock_guard<std::mutex> blit(screen.pixels);
        EXPECT_FALSE(render());
    }
    EXPECT_EQ(frame().width, 10);
    EXPECT_EQ(screen.changed, 1);
    EXPECT_TRUE(render());
    EXPECT_EQ(frame().width, 640);
}

TEST_F(composition, a_hidden_cursor_belongs_to_its_process_alone)
{
    fill_desktop(desktop_blue);
    shown(0, 0, 100, 100);
    const live_handle_t<icon_t> mine = white_cursor();
    process().cursor = mine.handle();
    // A negative show count hides the cursor. It is counted per process, so the second process,
    // whose count is left alone, must still show its own.
    process().cursor_show_count = -1;
    const live_handle_t<process_t> other = add_process();
    windows_process_t& second = *other->process;
    const live_handle_t<wnd_t> theirs =
        make_window(second, make_thread(other), make_class(second, window_procedure), ws_popup | ws_visible);
    theirs->move_to(200, 0);
    theirs->set_size(100, 100);
    const live_handle_t<icon_t> their_cursor = white_cursor();
    second.cursor = their_cursor.handle();
    environment().cursor_pos[0] = 50;
    environment().cursor_pos[1] = 50;
    ASSERT_TRUE(render());
    EXPECT_EQ(frame_pixel(49, 48), desktop_blue);
    // Moves from the first window to the second, which covers x 200 to 299; y stays 50. The
    // cursor's top left is then (249, 48).
    environment().cursor_pos[0] = 250;
    ASSERT_TRUE(render());
    EXPECT_EQ(frame_pixel(249, 48), white);
}

// A game that acquired the DirectInput mouse of its active window draws
// its own pointer; a mouse not acquired, or another window's, leaves the
// cursor.
TEST_F(composition, no_cursor_while_the_active_windows_mouse_is_acquired)
{
    fill_desktop(desktop_blue);
    const live_handle_t<wnd_t> active = shown(0, 0, 100, 100);
    const live_handle_t<wnd_t> other = shown(200, 0, 100, 100);
    // Set explicitly because two windows are shown, and the outcome depends on which of them is
    // active.
    caller->active_window = active;
    const live_handle_t<icon_t> cursor = white_cursor();
    process().cursor = cursor.handle();
    windows::handle_table_t& table = *process().handles;
    const live_handle_t<windows::directinput_t> input = table.create<windows::directinput_t>();
    // Registers a mouse with the DirectInput object and links it and its window both ways. The
    // acquired flags are left to the cases below.
    const auto mouse_of = [&](const live_handle_t<wnd_t>& window) {
        const live_handle_t<windows::di_device_t> mouse =
            table.create<windows::di_device_t>(input, windows::di_device_t::mouse);
        input->devices.push_back(mouse);
        mouse->window = window;
        window->di_mouse = mouse;
        return mouse;
    };
    const live_handle_t<windows::di_device_t> mine = mouse_of(active), theirs = mouse_of(other);
    environment().cursor_pos[0] = 50;
    environment().cursor_pos[1] = 50;
    // The expected cursor is the opposite of mine_acquired in each row; theirs_acquired must make
    // no difference. The position stays over the active window throughout.
    const struct {
        bool mine_acquired, theirs_acquired, cursor;
    } cases[] = {{false, false, true}, {true, false, false}, {false, true, true}, {true, true, false}};
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << k.mine_acquired << k.theirs_acquired);
        mine->acquired = k.mine_acquired;
        theirs->acquired = k.theirs_acquired;
        ASSERT_TRUE(render());
        EXPECT_EQ(frame_pixel(49, 48), k.cursor ? white : desktop_blue);
    }
}

TEST_F(composition, a_blank_cursor_shows_the_arrow_when_the_game_brings_its_ddraw)
{
    fill_desktop(desktop_blue);
    shown(0, 0, 100, 100);
    // An AND mask of ones with an XOR mask of zeros leaves every pixel under it as it was, which
    // is what `blank` records.
    const live_handle_t<icon_t> blank = make_cursor(0xFF, 0x00);
    ASSERT_EQ(blank->blank, 1);
    process().cursor = blank.handle();
    // The arrow is looked up in the process's cursor table under 0x7F00. It is white here, so the
    // fallback can be told from the blank cursor.
    process().cursors[0x7F00] = white_cursor();
    environment().cursor_pos[0] = 50;
    environment().cursor_pos[1] = 50;
    ASSERT_TRUE(render());
    EXPECT_EQ(frame_pixel(49, 48), desktop_blue);
    process().own_ddraw = 1;
    ASSERT_TRUE(render());
    EXPECT_EQ(frame_pixel(49, 48), white);
    // No cursor set: the arrow too; without an arrow, nothing.
    process().cursor = 0;
    // Back to 0, so that the arrow below comes from the missing cursor and not from own_ddraw.
    process().own_ddraw = 0;
    ASSERT_TRUE(render());
    EXPECT_EQ(frame_pixel(49, 48), white);
    process().cursors.clear();
    ASSERT_TRUE(render());
    EXPECT_EQ(frame_pixel(49, 48), desktop_blue);
}

TEST_F(composition, win32crop_shows_the_game_window_inside_its_frame)
{
    config.win32crop = true;
    environment().set_display_mode({800, 600, 32, 60});
    fill_desktop(desktop_blue);
    bitmap_t& screen = *process().handles->desktop_bitmap.object();
    // Markers for the first and last pixel inside the frame. The 640 x 480 window loses 3 pixels
    // left, right and below and 22 above, which leaves x 3 to 636 and y 22 to 476, or 634 x 455.
    const uint32_t corners[2] = {0x111111, 0x222222};
    std::memcpy(screen.bits.host + screen.row_offset(22) + 3 * 4, &corners[0], 4);
    std::memcpy(screen.bits.host + screen.row_offset(476) + 636 * 4, &corners[1], 4);
    // A caption with its dialog frame: 3 pixels a side, 19 more above.
    const live_handle_t<wnd_t> game = shown(0, 0, 640, 480, ws_popup | ws_visible | ws_caption);
    const live_handle_t<icon_t> cursor = white_cursor();
    process().cursor = cursor.handle();
    // Cursor positions stay in screen coordinates under the crop. Less the hotspot, this puts the
    // cursor's top left at (3, 22), which is frame pixel (0, 0).
    environment().cursor_pos[0] = 3 + 1;
    environment().cursor_pos[1] = 22 + 2;
    ASSERT_TRUE(render());
    EXPECT_EQ(frame().width, 634);
    EXPECT_EQ(frame().height, 455);
    // Right and bottom are exclusive: 637 - 3 = 634 and 477 - 22 = 455.
    EXPECT_EQ(environment().composition_rect, (wintypes::rect_t{3, 22, 637, 477}));
    EXPECT_EQ(frame_pixel(0, 0), white);
    EXPECT_EQ(frame_pixel(633, 454), corners[1]);
    // Moves the cursor out of the window to uncover the marker beneath it.
    environment().cursor_pos[0] = 700;
    ASSERT_TRUE(render());
    EXPECT_EQ(frame_pixel(0, 0), corners[0]);
    // Off the screen nothing is left of it: the whole screen shows.
    game->move_to(900, 0);
    ASSERT_TRUE(render());
    EXPECT_EQ(frame().width, 800);
    EXPECT_EQ(frame().height, 600);
}

// Adds a 640 x 480 window whose DirectDraw object holds the screen exclusively. The desktop is
// filled with blue, so a pixel tells whether the primary surface or the desktop was shown.
class exclusive_screen : public composition {
protected:
    void SetUp() override
    {
        composition::SetUp();
        // A fatal assertion or a skip in the base SetUp returns from that function alone; without
        // this check the set-up would go on with an unfinished machine.
        if (IsSkipped() || HasFatalFailure())
            return;
        game = shown(0, 0, 640, 480);
        make_exclusive(game);
        fill_desktop(desktop_blue);
    }
    // Copies raw pixels, already in the mode's depth, to the start of row y. Rows are lPitch bytes
    // apart; nothing checks that y and size stay inside the surface.
    void set_row(uint32_t y, const void* bytes, size_t size)
    {
        std::memcpy(primary->pixels.host + y * uint32_t(primary->desc.lPitch), bytes, size);
    }

    live_handle_t<wnd_t> game;
};

TEST_F(exclusive_screen, the_primary_surface_shows_in_the_modes_depth)
{
    environment().set_display_mode({640, 480, 16, 60});
    // Pure red, green and blue in 5-6-5. Full channels must widen to 0xFF, not to 0xF8 or 0xFC.
    const uint16_t words[3] = {0xF800, 0x07E0, 0x001F};
    set_row(479, words, sizeof words);
    ASSERT_TRUE(render());
    EXPECT_EQ(frame().width, 640);
    EXPECT_EQ(frame_pixel(0, 479), 0xFF0000u);
    EXPECT_EQ(frame_pixel(1, 479), 0x00FF00u);
    EXPECT_EQ(frame_pixel(2, 479), 0x0000FFu);
    EXPECT_EQ(frame_pixel(3, 479), 0u);
    environment().set_display_mode({640, 480, 8, 60});
    // With no palette attached a byte shows as a grey of that level: 0x40 becomes 0x404040.
    const uint8_t bytes[2] = {0x40, 0xFF};
    set_row(0, bytes, sizeof bytes);
    ASSERT_TRUE(render());
    EXPECT_EQ(frame_pixel(0, 0), 0x404040u);
    EXPECT_EQ(frame_pixel(1, 0), 0xFFFFFFu);
    environment().set_display_mode({640, 480, 32, 60});
    const uint32_t colour = 0x00ABCDEF;
    set_row(0, &colour, 4);
    ASSERT_TRUE(render());
    EXPECT_EQ(frame_pixel(0, 0), colour);
}

TEST_F(exclusive_screen, an_8_bit_screen_shows_the_primarys_palette_until_it_goes)
{
    environment().set_display_mode({640, 480, 8, 60});
    const uint8_t bytes[2] = {0x40, 0xFF};
    set_row(0, bytes, sizeof bytes);
    const live_handle_t<windows::dd_palette_t> palette = process().handles->create<windows::dd_palette_t>();
    palette->entries[0x40] = 0x80123456;
    // Surface and palette are linked both ways by hand. The test never clears primary->palette
    // itself, so the grey after the close shows that closing the palette detached it.
    primary->palette = palette;
    palette->surface = primary;
    ASSERT_TRUE(render());
    // The entry's flags byte is no colour.
    EXPECT_EQ(frame_pixel(0, 0), 0x123456u);
    // Entry 0xFF was never set and shows black, where the grey fallback would give white: an
    // attached palette replaces the greys entirely.
    EXPECT_EQ(frame_pixel(1, 0), 0u);
    process().handles->close(palette.handle());
    ASSERT_TRUE(render());
    EXPECT_EQ(frame_pixel(0, 0), 0x404040u);
}

TEST_F(exclusive_screen, the_desktop_shows_for_the_gdi_surface_a_lost_surface_or_another_level)
{
    const uint32_t colour = 0x00ABCDEF;
    set_row(0, &colour, 4);
    // The exclusive screen is never cropped.
    config.win32crop = true;
    ASSERT_TRUE(render());
    EXPECT_EQ(frame_pixel(0, 0), colour);
    EXPECT_EQ(frame().width, 640);
    directdraw->gdi_visible = 1;
    ASSERT_TRUE(render());
    EXPECT_EQ(frame_pixel(0, 0), desktop_blue);
    directdraw->gdi_visible = 0;
    // Lacks the low bit of the 0x11 restored below, and that is enough to bring the desktop back.
    // Each condition is undone before the next, so each is tested alone.
    directdraw->cooperative_flags = 0x10;
    ASSERT_TRUE(render());
    EXPECT_EQ(frame_pixel(0, 0), desktop_blue);
    directdraw->cooperative_flags = 0x11;
    // A lost surface is one whose pixel block has no memory.
    primary->pixels.resize(0, true);
    ASSERT_TRUE(render());
    EXPECT_EQ(frame_pixel(0, 0), desktop_blue);
}

TEST_F(composition, a_retrace_releases_every_process_and_asks_for_a_frame_after_a_change)
{
    shown(0, 0, 100, 100);
    const live_handle_t<process_t> other = add_process();
    windows::windows_process_t* const processes[2] = {&process(), other->process.get()};
    // Manual-reset events that start unsignalled, so a signal given by the retrace is still there
    // when the test looks.
    for (windows::windows_process_t* p : processes)
        p->vblank_event = p->CreateEventAW<false>(0, 1, 0, 0);
    // Handles belong to a process, so each event is looked up in its own process's table.
    const auto signalled = [&](windows::windows_process_t* p) {
        return windows::lookup_as<windows::event_t>(*p->handles, p->vblank_event)->signalled;
    };
    bitmap_t& screen = *process().handles->desktop_bitmap.object();
    screen.changed = 1;
    frame().set_format(10, 10, 8);
    // The end of the retrace only ends it.
    environment().in_vertical_blank = 1;
    environment().vsync(0);
    EXPECT_EQ(environment().in_vertical_blank, 0);
    EXPECT_EQ(signalled(processes[0]), 0);
    EXPECT_EQ(screen.changed, 1);
    EXPECT_EQ(frame().width, 10);
    // The start of a retrace signals the event of each process and, as the desktop changed,
    // composes a frame, which clears the flag.
    environment().vsync(1);
    EXPECT_EQ(environment().in_vertical_blank, 1);
    for (windows::windows_process_t* p : processes)
        EXPECT_EQ(signalled(p), 1);
    EXPECT_EQ(frame().width, 640);
    EXPECT_EQ(screen.changed, 0);
    // Nothing changed: no frame.
    frame().set_format(10, 10, 8);
    environment().vsync(1);
    EXPECT_EQ(frame().width, 10);
    environment().mark_screen_changed();
    EXPECT_EQ(environment().screen_dirty, 1);
    environment().vsync(1);
    EXPECT_EQ(frame().width, 640);
}

TEST_F(exclusive_screen, a_retrace_asks_for_a_frame_when_the_exclusive_screen_changed)
{
    frame().set_format(10, 10, 8);
    bitmap_t& screen = *process().handles->desktop_bitmap.object();
    // While the screen is exclusive, a change to the desktop asks for no frame; screen_dirty
    // decides, and it is cleared here so that it cannot cause one.
    screen.changed = 1;
    environment().screen_dirty = 0;
    environment().vsync(1);
    EXPECT_EQ(frame().width, 10);
    // A surface that lost its memory still decides which flag counts.
    primary->pixels.resize(0, true);
    environment().screen_dirty = 1;
    // The frame now shows the desktop, as the surface has no memory, yet it is screen_dirty that
    // the retrace consumes.
    environment().vsync(1);
    EXPECT_EQ(environment().screen_dirty, 0);
    EXPECT_EQ(frame().width, 640);
}

} // namespace
} // namespace windows_test
