// GetSystemMetrics, SystemParametersInfo and the system colours: constants
// of the classic look, with the screen's size from the current mode.

#include "board/system.h"
#include "windows/core/handle_table.h"
#include "windows/core/windows.h"
#include "windows/core/windows_process.h"
#include "windows/gdi/brush.h"
#include "windows/user/system_colors.h"
#include "windows/user/window.h"

#include <array>

namespace windows {

namespace {

// Which metrics follow the screen; the rest are the constants below.
enum class screen_t : uint8_t { none, width, height, width_less, height_less };

// One answer of GetSystemMetrics: a plain constant, or an offset added to the screen's width or
// height when the call is made.
struct metric_t {
    screen_t screen = screen_t::none;
    int32_t value = 0;
};

constexpr std::array<metric_t, 82> make_metrics()
{
    // Value-initialised, so an index that no call below names answers 0.
    std::array<metric_t, 82> m{};
    const auto set = [&m](std::initializer_list<unsigned> indexes, int32_t value, screen_t screen = screen_t::none) {
        for (unsigned i : indexes)
            m[i] = {screen, value};
    };
    set({0, 16, 78}, 0, screen_t::width);
    set({1, 79}, 0, screen_t::height);
    set({17}, -19, screen_t::height);
    set({59}, 12, screen_t::width);
    set({60}, 12, screen_t::height);
    set({61}, 8, screen_t::width);
    set({62}, 8, screen_t::height);
    set({2, 3, 9, 10, 20, 21, 49, 50, 51}, 16);
    set({4, 15}, 19);
    set({5, 6}, 1);
    set({7, 8}, 3);
    set({11, 12, 13, 14}, 32);
    set({19, 75, 80, 81}, 1);
    set({28, 34}, 112);
    set({29, 35}, 27);
    set({30, 31, 54, 55}, 18);
    set({32, 33, 36, 37, 43, 68, 69}, 4);
    set({38, 39}, 75);
    set({45, 46}, 2);
    set({47, 57}, 160);
    set({48, 58}, 24);
    set({52}, 12);
    set({53}, 15);
    set({56}, 8);
    set({63}, 3);
    set({71, 72}, 13);
    return m;
}

// Evaluated while compiling, so an index past 81 in the lists above fails the build instead of
// writing out of bounds.
constexpr std::array<metric_t, 82> metrics = make_metrics();

constexpr uint32_t spi_getmouse = 3, spi_setmouse = 4, spi_getscreensaveactive = 16, spi_setscreensaveactive = 17,
                   spi_getworkarea = 48;

} // namespace

uint32_t windows_process_t::GetSystemMetrics(uint32_t nIndex)
{
    if (nIndex >= metrics.size())
        return 0;
    const metric_t& m = metrics[nIndex];
    switch (m.screen) {
    // The offset is added as unsigned and wraps to the right result: index 17 on a 480-line screen
    // gives 480 - 19 = 461.
    case screen_t::width: return owner->display_mode.width + uint32_t(m.value);
    case screen_t::height: return owner->display_mode.height + uint32_t(m.value);
    default: return uint32_t(m.value);
    }
}

// The second and fourth arguments are ignored, and nothing the guest sets is stored.
template <bool wide>
uint32_t windows_process_t::SystemParametersInfoAW(uint32_t uiAction, uint32_t, uint32_t pvParam, uint32_t)
{
    switch (uiAction) {
    case spi_getmouse: {
        const int32_t mouse[3] = {6, 10, 1};
        write_guest(pvParam, mouse, sizeof mouse);
        return 1;
    }
    case spi_setmouse: return 0;
    case spi_getscreensaveactive: {
        const int32_t active = 1;
        write_guest(pvParam, &active, sizeof active);
        return 1;
    }
    // Reports success without keeping the value, so the matching query still answers 1.
    case spi_setscreensaveactive: return 1;
    case spi_getworkarea: {
        // Prefers the desktop window's own rectangle; the display mode's size stands in while
        // there is no desktop window.
        const live_handle_t<wnd_t> desktop = handles->desktop_window;
        int32_t area[4] = {0, 0, int32_t(owner->display_mode.width), int32_t(owner->display_mode.height)};
        if (desktop) {
            // The window stores x, y, width and height, while the guest expects edges: 10, 20,
            // 100, 50 becomes 10, 20, 110, 70.
            const wintypes::rect_t edges = outer_edges(desktop->rect);
            area[0] = edges.left, area[1] = edges.top, area[2] = edges.right, area[3] = edges.bottom;
        }
        write_guest(pvParam, area, sizeof area);
        return 1;
    }
    // An unknown action stops here with its number rather than returning a failure the program
    // might ignore.
    default: machine->fatal_error("Unsupported SystemParametersInfoA action %Xh\n", uiAction);
    }
}

// 0xFFRRGGBB to the COLORREF 0x00BBGGRR.
uint32_t windows_process_t::GetSysColor(uint32_t nIndex)
{
    if (nIndex >= system_colors.size())
        return 0;
    const uint32_t c = system_colors[nIndex];
    // Swaps the outer colour bytes, keeps green in place and drops the top byte: 0xFF112233
    // becomes 0x00332211.
    return (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF);
}

uint32_t windows_process_t::GetSysColorBrush(uint32_t nIndex)
{
    if (nIndex >= system_colors.size())
        return 0;
    // A reference into the cache, so the brush made on the first request is stored there and later
    // calls for the same index return the same handle.
    live_handle_t<brush_t>& slot = sys_color_brushes[nIndex];
    // The brush takes the table's colour as it stands, without the byte swap GetSysColor applies.
    if (!slot)
        slot = handles->create<brush_t>(0u, system_colors[nIndex], 0u);
    return slot.handle();
}

// The template's body is in this source file, so both variants are instantiated here for callers
// elsewhere to link against.
template uint32_t windows_process_t::SystemParametersInfoAW<false>(uint32_t, uint32_t, uint32_t, uint32_t);
template uint32_t windows_process_t::SystemParametersInfoAW<true>(uint32_t, uint32_t, uint32_t, uint32_t);

} // namespace windows
