// Display mode changes: the desktop follows the size, the visible
// top-level windows repaint with their background, and ChangeDisplaySettings
// switches only to the modes offered.

#include "tests/windows/screen/screen_fixture.h"

#include <gtest/gtest.h>

namespace windows_test {
namespace {

using windows::display_mode_t;

// Drives set_display_mode directly and through ChangeDisplaySettings, then reads the mode record,
// the desktop bitmap, the desktop window's rectangle and the windows' update regions. The repaint
// tests mark their windows as painted just before the change, so an update region found afterwards
// comes from that change. The ChangeDisplaySettings test builds its DEVMODE in guest memory, and
// each of its calls starts from the mode the one before left.
constexpr uint32_t desktop_blue = 0x3A6EA5;

class display_modes : public screen_fixture_t {
protected:
    // Painted, so that only the mode change leaves anything to paint.
    void painted(const live_handle_t<wnd_t>& window)
    {
        window->update_rgn.clear();
        window->erase_pending = 0;
    }
    bool repaints_with_erase(const live_handle_t<wnd_t>& window)
    {
        return !window->update_rgn.empty() && window->update_rgn.bounds() == window->client_area() &&
               window->erase_pending == 1;
    }
    const display_mode_t& mode() { return environment().display_mode; }
    bitmap_t& screen() { return *process().handles->desktop_bitmap.object(); }
    // A DEVMODE of the form with the size and depth at their places.
    uint32_t devmode(bool wide, uint32_t width, uint32_t height, uint32_t bits_per_pixel)
    {
        // Depth, width and height lie next to each other in both forms, so one copy places them:
        // at offset 104 in the ANSI record, 168 in the wide one. The other fields stay zero, and
        // each call overwrites the record of the last.
        const uint32_t fields[3] = {bits_per_pixel, width, height};
        std::memset(host(at(0x800)), 0, 220);
        std::memcpy(host(at(0x800)) + (wide ? 168 : 104), fields, sizeof fields);
        return at(0x800);
    }
};

TEST_F(display_modes, the_current_mode_changes_nothing)
{
    fill_desktop(desktop_blue);
    const live_handle_t<wnd_t> window = shown(10, 10, 100, 100);
    painted(window);
    environment().set_display_mode({640, 480, 32, 60});
    EXPECT_TRUE(window->update_rgn.empty());
    // fill_desktop writes the bitmap's memory directly, so it does not set the flag itself.
    EXPECT_EQ(environment().screen_dirty, 0);
    EXPECT_EQ(pixel(5, 5), desktop_blue);
}

TEST_F(display_modes, a_new_depth_keeps_the_desktop_and_repaints_the_visible_windows)
{
    environment().set_display_mode({640, 480, 8, 60});
    fill_desktop(desktop_blue);
    const live_handle_t<wnd_t> window = shown(10, 10, 100, 100);
    const live_handle_t<wnd_t> hidden = shown(200, 10, 100, 100, windows::ws_popup);
    painted(window);
    painted(hidden);
    // Cleared after the first mode change and the window creation, so the 1 expected below comes
    // from the second change.
    environment().screen_dirty = 0;
    environment().set_display_mode({640, 480, 16, 60});
    EXPECT_EQ(mode(), (display_mode_t{640, 480, 16, 60}));
    EXPECT_EQ(pixel(5, 5), desktop_blue);
    EXPECT_TRUE(repaints_with_erase(window));
    EXPECT_TRUE(hidden->update_rgn.empty());
    EXPECT_EQ(environment().screen_dirty, 1);
    EXPECT_EQ(wnd(desktop())->rect[2], 640);
}

TEST_F(display_modes, a_new_size_gives_a_black_desktop_of_that_size)
{
    fill_desktop(desktop_blue);
    const live_handle_t<wnd_t> window = shown(10, 10, 100, 100);
    painted(window);
    environment().set_display_mode({800, 600, 32, 60});
    EXPECT_EQ(screen().width(), 800u);
    EXPECT_EQ(screen().height(), 600u);
    // A negative height means a top-down bitmap: row 0 is the top of the screen.
    EXPECT_LT(screen().header.biHeight, 0);
    EXPECT_EQ(pixel(5, 5), 0u);
    EXPECT_EQ(pixel(799, 599), 0u);
    const live_handle_t<wnd_t> desktop_window = wnd(desktop());
    EXPECT_EQ(desktop_window->rect[2], 800);
    EXPECT_EQ(desktop_window->rect[3], 600);
    EXPECT_EQ(desktop_window->client_area(), (wintypes::rect_t{0, 0, 800, 600}));
    EXPECT_TRUE(repaints_with_erase(window));
    EXPECT_EQ(call("GetSystemMetrics", {0}), 800u);
}

TEST_F(display_modes, change_display_settings_switches_only_to_offered_modes)
{
    EXPECT_EQ(call("ChangeDisplaySettingsA", {devmode(false, 320, 200, 8), 0}), 0u);
    EXPECT_EQ(mode(), (display_mode_t{320, 200, 8, 60}));
    EXPECT_EQ(screen().width(), 320u);
    // 320-pixel modes exist at 8 bits only; 24 bits not at all.
    EXPECT_EQ(call("ChangeDisplaySettingsA", {devmode(false, 320, 200, 16), 0}), uint32_t(-2));
    // -2 is DISP_CHANGE_BADMODE. A refused call must leave the mode as the last successful one set
    // it.
    EXPECT_EQ(call("ChangeDisplaySettingsW", {devmode(true, 640, 480, 24), 0}), uint32_t(-2));
    EXPECT_EQ(mode(), (display_mode_t{320, 200, 8, 60}));
    // A null DEVMODE asks for the default mode again, here 640 x 480 at 32 bits.
    EXPECT_EQ(call("ChangeDisplaySettingsA", {0, 0}), 0u);
    EXPECT_EQ(mode(), (display_mode_t{640, 480, 32, 60}));
    EXPECT_EQ(screen().width(), 640u);
    // Flag 4 is CDS_FULLSCREEN; the switch happens just as with flags 0.
    EXPECT_EQ(call("ChangeDisplaySettingsW", {devmode(true, 800, 600, 16), 4}), 0u);
    EXPECT_EQ(mode(), (display_mode_t{800, 600, 16, 60}));
}

} // namespace
} // namespace windows_test
