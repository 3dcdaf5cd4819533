/*
 * Works out where the window goes and how large the picture in it is, and keeps both in the
 * settings. `window_rect` pairs the frame's top left corner with the client area's size, while
 * `max_pos` and `full_pos` keep the centres of the maximised and full-screen window. Mode changes
 * set `window_transition` and start a waiting time, during which `save_window_settings` doesn't
 * take over a position the window manager is still changing. Scale factors count renderer pixels,
 * so sizes pass through `window_to_pixels` and `pixels_to_window`.
 */
#include "fs/filesystem_collection.h"
#include "game/system_config.h"
#include "host/os_interface_sdl_base.h"
#include "lib/config_file.h"
#include "lib/exception.h"
#include "lib/png_bitmap.h"
#include "lib/safe_buffer.h"
#include "board/system.h"
#include "video/video_system.h"

#include <algorithm>

namespace {

constexpr int canvas_width = 1280;
constexpr int canvas_height = 960;
// A window manager answers in milliseconds; half a second leaves room for a
// loaded machine.
constexpr uint64_t window_settle_ms = 500;
// How much of a frame's top must lie on a display for the user to grab its
// title bar: a title bar's height, and a width that leaves room beside the
// title bar's buttons (or the whole width of a narrower frame).
constexpr int reachable_height = 32;
constexpr int reachable_width = 100;

// The overlap measure of a rectangle with a display's usable bounds.
uint32_t overlap(const SDL_Rect& r, const SDL_Rect& b)
{
    if (!(r.x + r.w > b.x && b.x + b.w > r.x && r.y + r.h > b.y && b.y + b.h > r.y))
        return 0;
    return static_cast<uint32_t>((std::min(b.x + b.w, r.x + r.w) - r.x) * (std::min(b.y + b.h, r.y + r.h) - r.y));
}

// The length of [start, start + length) that lies in [low, low + span).
int covered(int start, int length, int low, int span)
{
    // Ranges that don't meet would give a negative length, hence the 0. From -300, a length of 640
    // covers 340 of a display that starts at 0 and is 1920 wide.
    return std::max(std::min(start + length, low + span) - std::max(start, low), 0);
}

// `start` moved just far enough for [start, start + length) to lie in
// [low, low + span), or to begin at `low` when it is longer.
int within(int start, int length, int low, int span)
{
    // The `max` comes last so that `low` wins for a range that is too long. On 0 to 1920, a length
    // of 640 moves from 1800 to 1280 and from -300 to 0, while a length of 2000 begins at 0.
    return std::max(std::min(start, low + span - length), low);
}

}

config_section_t os_interface_sdl_base_t::settings_group()
{
    system_t* machine = system.load();
    // Without a machine or its config, and for a config with an `installid`, the shared "uionly"
    // group is used; other configs have a group of their own.
    if (!machine || !machine->config || !machine->config->definition.installid.empty())
        return config_section_t(settings, "uionly");
    return config_section_t(settings, machine->config->definition.configid.c_str());
}

// A value comes from the group first, then from the global section, then from the fallback. The
// stored positions fall back to the members' present values, so `window_rect` must hold a usable
// rectangle before the call.
void os_interface_sdl_base_t::load_window_settings()
{
    config_section_t global(settings);
    config_section_t group = settings_group();
    auto read_bool = [&](const char* name, bool fallback) {
        return group.get_bool(name, global.get_bool(name, fallback));
    };
    auto read_int = [&](const char* name, int32_t fallback) {
        return group.get_int(name, global.get_int(name, fallback));
    };
    integral_scaling = read_bool("window/integral", true);
    fix_aspect = read_bool("window/fixaspect", true);
    smoothing = read_bool("window/smoothing", false);
    auto_pause = read_bool("window/autopause", false);
    master_volume = static_cast<uint32_t>(read_int("volume/master", 10));
    midi_volume = static_cast<uint32_t>(read_int("volume/midi", 10));
    cdda_volume = static_cast<uint32_t>(read_int("volume/cdda", 10));
    // A stored left or top edge moves that edge and keeps the opposite one.
    int32_t x = read_int("window/bounds/x", window_rect.x);
    // With x 100 and width 640, a stored x of 60 gives width 680, and the right edge stays at 740.
    // A stored width replaces this further down.
    window_rect.w += window_rect.x - x;
    window_rect.x = x;
    int32_t y = read_int("window/bounds/y", window_rect.y);
    window_rect.h += window_rect.y - y;
    window_rect.y = y;
    window_rect.w = read_int("window/bounds/width", window_rect.w);
    window_rect.h = read_int("window/bounds/height", window_rect.h);
    max_pos.x = read_int("window/maxpos/x", max_pos.x);
    max_pos.y = read_int("window/maxpos/y", max_pos.y);
    full_pos.x = read_int("window/fullpos/x", full_pos.x);
    full_pos.y = read_int("window/fullpos/y", full_pos.y);
    // 0 means no limit.
    scale_max = static_cast<uint32_t>(read_int("window/scalemax", 0));
}

void os_interface_sdl_base_t::save_window_settings()
{
    // During a mode change the window passes through sizes and places that must not be stored.
    if (window_transition || !window)
        return;
    SDL_Rect r = sdl.get_window_rect(window);
    SDL_Point centre{r.x + r.w / 2, r.y + r.h / 2};
    uint32_t flags = sdl.get_window_flags(window);
    bool fullscreen = flags & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_FULLSCREEN_DESKTOP);
    bool is_maximized = flags & SDL_WINDOW_MAXIMIZED;
    // A minimised window's position is wherever the window manager keeps
    // it meanwhile, not where the window comes back.
    if (!minimized && !(flags & SDL_WINDOW_MINIMIZED)) {
        // Only the position for the present mode is updated, so the window finds its old place
        // when it returns to another one. The plain window's rectangle also waits until
        // `window_settles_at`.
        if (fullscreen)
            full_pos = centre;
        else if (is_maximized)
            max_pos = centre;
        else if (!maximized && sdl.performance_counter() >= window_settles_at)
            window_rect = window_frame_rect();
    }

    auto write = [&](config_section_t& view) {
        view.set_bool("window/fullscreen", fullscreen);
        view.set_bool("window/maximized", is_maximized);
        view.set_bool("window/integral", integral_scaling);
        view.set_bool("window/fixaspect", fix_aspect);
        view.set_bool("window/smoothing", smoothing);
        view.set_bool("window/autopause", auto_pause);
        view.set_int("volume/master", static_cast<int32_t>(master_volume));
        view.set_int("volume/midi", static_cast<int32_t>(midi_volume));
        view.set_int("volume/cdda", static_cast<int32_t>(cdda_volume));
        view.set_int("window/bounds/x", window_rect.x);
        view.set_int("window/bounds/y", window_rect.y);
        view.set_int("window/bounds/width", window_rect.w);
        view.set_int("window/bounds/height", window_rect.h);
        view.set_int("window/maxpos/x", max_pos.x);
        view.set_int("window/maxpos/y", max_pos.y);
        view.set_int("window/fullpos/x", full_pos.x);
        view.set_int("window/fullpos/y", full_pos.y);
        view.set_int("window/scalemax", static_cast<int32_t>(scale_max));
    };
    config_section_t group = settings_group();
    write(group);
    // A machine's settings go to the global section too, where they become the defaults for groups
    // that store none. The front end's stay in its group.
    if (!ui_client) {
        config_section_t global(settings);
        write(global);
    }
}

// The origin is 0, 0 because the callers work relative to the client area. Without a window the
// size is 0.
SDL_Rect os_interface_sdl_base_t::window_client_rect()
{
    SDL_Rect r = window ? sdl.get_window_rect(window) : SDL_Rect{0, 0, 0, 0};
    return {0, 0, r.w, r.h};
}

// Converts window coordinates to renderer pixels, which differ on a scaled display. The rectangle
// comes back unchanged when either size is unknown.
SDL_Rect os_interface_sdl_base_t::window_to_pixels(SDL_Rect rect)
{
    SDL_Rect client = window_client_rect();
    int ow = 0, oh = 0;
    if (!renderer || !sdl.get_renderer_output_size(renderer, ow, oh) || client.w <= 0 || client.h <= 0)
        return rect;
    auto map = [](int a, int out, int in) { return (a * out + in / 2) / in; };
    // The edges are rounded, not the width, so rectangles that touch still touch afterwards. From
    // 1000 to 1500 units, x 3 with width 3 maps its edges to 5 and 9, which gives width 4.
    int x0 = map(rect.x, ow, client.w), x1 = map(rect.x + rect.w, ow, client.w);
    int y0 = map(rect.y, oh, client.h), y1 = map(rect.y + rect.h, oh, client.h);
    return {x0, y0, x1 - x0, y1 - y0};
}

SDL_Rect os_interface_sdl_base_t::pixels_to_window(SDL_Rect rect)
{
    SDL_Rect client = window_client_rect();
    int ow = 0, oh = 0;
    // The renderer's size is the divisor here, so that is what must not be 0.
    if (!renderer || !sdl.get_renderer_output_size(renderer, ow, oh) || ow <= 0 || oh <= 0)
        return rect;
    auto map = [](int a, int out, int in) { return (a * out + in / 2) / in; };
    int x0 = map(rect.x, client.w, ow), x1 = map(rect.x + rect.w, client.w, ow);
    int y0 = map(rect.y, client.h, oh), y1 = map(rect.y + rect.h, client.h, oh);
    return {x0, y0, x1 - x0, y1 - y0};
}

SDL_Rect os_interface_sdl_base_t::source_rect()
{
    system_t* machine = system.load();
    if (ui_client || !machine || !machine->video)
        return {0, 0, 320, 240};
    uint64_t size = machine->video->native_size();
    // The width is in the low 32 bits and the height in the high 32.
    return {0, 0, static_cast<int>(size & 0xFFFFFFFF), static_cast<int>(size >> 32)};
}

// The size of the picture at scale 1, with both sides at least 1, so callers can divide by them.
SDL_Point os_interface_sdl_base_t::display_size()
{
    SDL_Rect source = source_rect();
    // A frame may be 0 wide or high; every divisor below needs at least 1.
    int w = std::max(source.w, 1), h = std::max(source.h, 1);
    if (windows_crop() && !ui_client)
        return {w, h};
    // Very wide modes get their lines doubled and tall ones their columns, before the aspect is
    // set. 640x200 becomes 640x400 and then 640x480; 320x400 becomes 640x400 and then 640x480.
    if (3 * w > 8 * h)
        h *= 2;
    if (h > w)
        w *= 2;
    if (fix_aspect) {
        // These two modes grow by half instead, so 720x350 becomes 720x525, where the 4:3 rule
        // would give 540 lines.
        if (w == 720 && (h == 350 || h == 352))
            h = h * 3 / 2;
        else
            h = std::max(w * 3 / 4, 1);
    }
    return {w, h};
}

uint32_t os_interface_sdl_base_t::min_scale_factor()
{
    // A 320x240 picture is shown at no less than 640x480.
    return display_size().y <= 240 ? 2 : 1;
}

uint32_t os_interface_sdl_base_t::scale_factor_for(SDL_Rect area)
{
    SDL_Point size = display_size();
    // Two missing pixels are forgiven: an area of 1278x958 still holds a 640x480 picture twice.
    int factor = std::min((area.w + 2) / size.x, (area.h + 2) / size.y);
    // The minimum wins even where it doesn't fit, so callers must expect a picture larger than
    // `area`. The inner `max` keeps a negative factor from turning into a huge unsigned one.
    return std::max(static_cast<uint32_t>(std::max(factor, 0)), min_scale_factor());
}

uint32_t os_interface_sdl_base_t::current_scale_factor()
{
    int ow = 0, oh = 0;
    if (renderer)
        sdl.get_renderer_output_size(renderer, ow, oh);
    uint32_t factor = scale_factor_for({0, 0, ow, oh});
    // The limit applies to full-screen and maximised windows; a plain window is limited by its own
    // size.
    if (scale_max && window && (sdl.get_window_flags(window) & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_MAXIMIZED)))
        factor = std::min(factor, scale_max);
    return factor;
}

SDL_Rect os_interface_sdl_base_t::canvas_rect()
{
    SDL_Rect client = window_client_rect();
    int w, h;
    // Comparing the products tells whether the width or the height is the tighter side. At
    // 1920x1080 it is the height: the canvas is 1440x1080 and starts at x 240.
    if (client.w * canvas_height <= client.h * canvas_width) {
        w = client.w;
        h = client.w * canvas_height / canvas_width;
    } else {
        h = client.h;
        w = client.h * canvas_width / canvas_height;
    }
    return {(client.w - w) / 2, (client.h - h) / 2, w, h};
}

SDL_Rect os_interface_sdl_base_t::best_display_bounds(SDL_Rect r)
{
    int count = sdl.get_num_video_displays();
    SDL_Rect best = sdl.get_display_usable_bounds(0);
    if (count < 2)
        return best;
    uint32_t best_measure = overlap(r, best);
    for (int display = 1; display < count; ++display) {
        SDL_Rect bounds = sdl.get_display_usable_bounds(display);
        uint32_t measure = overlap(r, bounds);
        // Ties keep the earlier display, so display 0 also serves a rectangle that meets none.
        if (measure > best_measure) {
            best = bounds;
            best_measure = measure;
        }
    }
    return best;
}

SDL_Rect os_interface_sdl_base_t::default_window_rect()
{
    SDL_Rect bounds = best_display_bounds({100, 100, 99, 99});
    // Aims at three quarters of the display. With 1920x1040 usable and a 320x240 picture, the area
    // of 1440x780 gives factor 3, so the window is 960x720 at 480, 160.
    uint32_t factor = scale_factor_for({0, 0, bounds.w * 3 / 4, bounds.h * 3 / 4});
    SDL_Point size = display_size();
    int w = size.x * static_cast<int>(factor), h = size.y * static_cast<int>(factor);
    // The minimum factor can still ask for more than the display has; the picture is then shrunk
    // to fit, with its proportions kept.
    if (w >= bounds.w || h >= bounds.h) {
        if (bounds.w * size.y <= bounds.h * size.x) {
            w = bounds.w;
            h = bounds.w * size.y / size.x;
        } else {
            h = bounds.h;
            w = bounds.h * size.x / size.y;
        }
    }
    return {bounds.x + (bounds.w - w) / 2, bounds.y + (bounds.h - h) / 2, w, h};
}

// The corner is the frame's but the size is the client's, which is just what `place_window` takes.
// With borders of 8 and 30, a client at 108, 130 gives 100, 100.
SDL_Rect os_interface_sdl_base_t::window_frame_rect()
{
    SDL_Rect r = sdl.get_window_rect(window);
    int top = 0, left = 0, bottom = 0, right = 0;
    sdl.get_window_borders(window, top, left, bottom, right);
    return {r.x - left, r.y - top, r.w, r.h};
}

// A window created or moved while SDL knows no borders (hidden, not yet
// managed, or no window manager) lands with its frame at the position given;
// once SDL knows them it places the client there. Adding the borders SDL
// knows now puts the frame at the same place either way.
void os_interface_sdl_base_t::place_window(const SDL_Rect& frame)
{
    int top = 0, left = 0, bottom = 0, right = 0;
    sdl.get_window_borders(window, top, left, bottom, right);
    sdl.set_window_position(window, frame.x + left, frame.y + top);
    sdl.set_window_size(window, frame.w, frame.h);
    // The window manager may move the window after these calls, so its rectangle isn't stored yet.
    hold_window_rect();
}

void os_interface_sdl_base_t::hold_window_rect()
{
    window_settles_at = sdl.performance_counter() + ticks_per_second() * window_settle_ms / 1000;
}

void os_interface_sdl_base_t::settle_window_rect(uint64_t t)
{
    if (window_settles_at == 0 || t < window_settles_at)
        return;
    // 0 marks that nothing is waiting, so the save happens once for each hold.
    window_settles_at = 0;
    save_window_settings();
}

// Takes and returns a rectangle in the form of `window_rect`. A frame whose title bar can be
// reached on some display comes back unchanged.
SDL_Rect os_interface_sdl_base_t::onto_a_display(SDL_Rect frame)
{
    const int wide_enough = std::min(frame.w, reachable_width);
    auto reachable_on = [&](const SDL_Rect& b) {
        return covered(frame.x, frame.w, b.x, b.w) >= wide_enough &&
               covered(frame.y, reachable_height, b.y, b.h) == reachable_height;
    };
    int count = std::max(sdl.get_num_video_displays(), 1);
    bool meets_one = false;
    for (int display = 0; display < count; ++display) {
        SDL_Rect bounds = sdl.get_display_usable_bounds(display);
        if (reachable_on(bounds))
            return frame;
        meets_one = meets_one || overlap(frame, bounds);
    }
    // A frame that meets no display, for instance after a monitor was unplugged, is centred. The
    // `max` keeps the top left corner of a frame larger than the display in view.
    if (!meets_one) {
        SDL_Rect bounds = best_display_bounds({100, 100, 99, 99});
        frame.x = bounds.x + std::max((bounds.w - frame.w) / 2, 0);
        frame.y = bounds.y + std::max((bounds.h - frame.h) / 2, 0);
        return frame;
    }
    // Each direction in which the title bar is out of reach moves onto the
    // display that shows most of the frame; the other keeps the user's place.
    SDL_Rect bounds = best_display_bounds(frame);
    // On a display of 1920x1040, a 640x480 frame at 1850, 200 shows 70 columns, fewer than 100, so
    // x becomes 1280 and y stays 200.
    if (covered(frame.x, frame.w, bounds.x, bounds.w) < wide_enough)
        frame.x = within(frame.x, frame.w, bounds.x, bounds.w);
    if (covered(frame.y, reachable_height, bounds.y, bounds.h) < reachable_height)
        frame.y = within(frame.y, std::max(frame.h, reachable_height), bounds.y, bounds.h);
    return frame;
}

// The borders take their share of the display first, as the picture has the client area alone. The
// rest is turned into pixels because scale factors count those.
uint32_t os_interface_sdl_base_t::max_window_scale_factor()
{
    SDL_Rect bounds = best_display_bounds(sdl.get_window_rect(window));
    int top = 0, left = 0, bottom = 0, right = 0;
    sdl.get_window_borders(window, top, left, bottom, right);
    SDL_Rect area{bounds.x + left, bounds.y + top, bounds.w - left - right, bounds.h - top - bottom};
    return scale_factor_for(window_to_pixels(area));
}

// Changes between plain, maximised and full screen. A minimised window is left as it is, and
// `maximize` has no effect when `fullscreen` is set.
void os_interface_sdl_base_t::set_window_mode(bool fullscreen, bool maximize)
{
    uint32_t flags = sdl.get_window_flags(window);
    if (flags & SDL_WINDOW_MINIMIZED)
        return;
    window_transition = true;
    hold_window_rect();
    const bool is_fullscreen = flags & SDL_WINDOW_FULLSCREEN;
    const bool is_maximized = flags & SDL_WINDOW_MAXIMIZED;
    // Hides the window only when the mode really changes, so the steps in between don't show.
    // Between two modes that aren't full screen, the maximised state decides.
    if (!is_fullscreen && !fullscreen ? is_maximized != maximize : is_fullscreen != fullscreen)
        sdl.hide_window(window);
    auto finish = [this] {
        // Cleared in `finish`, which each path below must reach, or later saves would return
        // without storing anything.
        window_transition = false;
        sdl.show_window(window);
        wake();
        sdl.raise_window(window);
    };
    if (is_fullscreen != fullscreen) {
        if (fullscreen) {
            if (flags & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_MAXIMIZED))
                sdl.restore_window(window);
            // Lands on the display where the window was full screen last time.
            sdl.set_window_position(window, full_pos.x - 50, full_pos.y - 50);
            sdl.set_window_size(window, 100, 100);
            sdl.set_window_fullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP);
            finish();
            return;
        }
        sdl.set_window_fullscreen(window, 0);
        // Runs before the maximising below, so the window has its plain place to return to later.
        place_window(window_rect);
    } else if (fullscreen) {
        finish();
        return;
    }
    // Read again because leaving full screen may have changed them.
    flags = sdl.get_window_flags(window);
    if (!maximize && (flags & SDL_WINDOW_MAXIMIZED)) {
        sdl.restore_window(window);
        place_window(window_rect);
    } else if (maximize && !(flags & SDL_WINDOW_MAXIMIZED)) {
        sdl.set_window_position(window, max_pos.x - 50, max_pos.y - 50);
        sdl.set_window_size(window, 100, 100);
        sdl.maximize_window(window);
    }
    finish();
}

void os_interface_sdl_base_t::toggle_fullscreen()
{
    // Leaving full screen leads to a plain window, even if it was maximised before.
    set_window_mode(!(sdl.get_window_flags(window) & SDL_WINDOW_FULLSCREEN), false);
    update_layers(keep_focus);
    // The transition is over by now, so the new mode is stored; the plain window's rectangle still
    // waits for the hold to end.
    save_window_settings();
}

void os_interface_sdl_base_t::step_scale(int delta)
{
    uint32_t factor = current_scale_factor();
    uint32_t minimum = min_scale_factor();
    uint32_t largest = max_window_scale_factor();
    SDL_Point size = display_size();
    uint32_t flags = sdl.get_window_flags(window);
    if (!(flags & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_MAXIMIZED))) {
        // A window dragged wider than the exact size first snaps back to it.
        int ow = 0, oh = 0;
        sdl.get_renderer_output_size(renderer, ow, oh);
        // With a 640 wide picture at factor 2, a window 1400 wide takes the step of -1 as 0 and
        // shrinks to 1280.
        if (delta < 0 && ow > size.x * static_cast<int>(factor) + 1)
            ++delta;
        int wanted = static_cast<int>(factor) + delta;
        // Compared while signed, since a negative wish would turn into a huge unsigned number and
        // end up as `largest`.
        uint32_t n = wanted < static_cast<int>(minimum) ? minimum : std::min(largest, static_cast<uint32_t>(wanted));
        SDL_Rect r = pixels_to_window({0, 0, size.x * static_cast<int>(n), size.y * static_cast<int>(n)});
        sdl.set_window_size(window, r.w, r.h);
    } else {
        // "No limit" has to become a number before it can be stepped. With a largest factor of 4,
        // a step down gives 3; a step up from there reaches 4, which is stored as 0 again.
        if (scale_max == 0)
            scale_max = largest;
        uint32_t n = static_cast<uint32_t>(std::max(static_cast<int>(minimum), static_cast<int>(scale_max) + delta));
        scale_max = n < largest ? n : 0;
    }
    save_window_settings();
    wake();
    system_t* machine = system.load();
    // An open menu would cover the message, as `update_layers` shows no status lines then.
    if (machine && menu_stack.empty()) {
        SDL_Rect image = window_to_pixels(game_image_rect());
        machine->show_status(-1, 3 * ticks_per_second(), "Scaling to %d\xC3\x97%d (%u\xC3\x97)", image.w, image.h,
                             current_scale_factor());
    }
}

void os_interface_sdl_base_t::set_title(const char* text)
{
    // Kept in any case, but the window takes it directly only while the front end is in use.
    base_title = text;
    if (ui_client && window)
        sdl.set_window_title(window, text);
}

void os_interface_sdl_base_t::set_window_icon(const uint32_t* pixels, int width, int height, int row_pixels)
{
    // SDL wants the length of a row in bytes, and a pixel has 4.
    sdl.set_window_icon(window, pixels, width, height, row_pixels * 4);
}

void os_interface_sdl_base_t::load_game_icon(const char* name)
{
    constexpr uint64_t largest_icon = 104'857'600;
    try {
        zul::string_t<char> path = "json\\";
        path += name;
        std::unique_ptr<zul::file_interface_t> file = filesystems.open(dospath_t(path.c_str()), 0);
        if (!file)
            return;
        // The buffer is limited to 104,857,600 bytes however large the file says it is, and then
        // cut to what was really read.
        std::vector<uint8_t> bytes(static_cast<size_t>(std::min(file->size(), largest_icon)));
        bytes.resize(file->read(bytes.data(), static_cast<uint32_t>(bytes.size())));
        zul::png_bitmap_t icon{zul::safe_buffer_t(std::move(bytes))};
        set_window_icon(icon.pixels.data(), static_cast<int>(icon.width), static_cast<int>(icon.height),
                        static_cast<int>(icon.stride));
    } catch (const zul::string_exception_t&) {
        // No icon: the window keeps none.
    }
}
