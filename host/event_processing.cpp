/*
 * Turns SDL events into actions on the game, the menus or the window, and keeps the mouse, cursor
 * and joystick state that the game reads. process_event handles one event and returns true when
 * the event loop should end; game_mode decides whether keys and mouse go to the game or to the
 * interface. Mouse events gather position, movement and buttons under mouse_lock, and mouse_read
 * picks them up. The times of those reads in turn decide when update_mouse_capture holds the
 * pointer and when update_cursor hides it. Redraws, pointer warps and close requests are posted as
 * events, so that process_event carries them out.
 */
#include "game/system_config.h"
#include "host/os_interface_sdl_base.h"
#include "host/os_interface_uionly.h"
#include "host/scancode_table.h"
#include "board/keyboard.h"
#include "board/system.h"
#include "windows/core/windows.h"

#include <algorithm>
#include <cmath>

namespace {

// Marker in data1 of the close event that the Exit menu command and the
// game's unserved close post.
constexpr int32_t exit_command_close = -4211;

}

bool os_interface_sdl_base_t::game_mode()
{
    // A paused game still counts as game mode; callers that care test paused themselves.
    return system.load() && dialog_stack.empty() && menu_stack.empty();
}

bool os_interface_sdl_base_t::windows_crop()
{
    system_t* machine = system.load();
    return machine && machine->windows && machine->config && machine->config->win32crop;
}

void os_interface_sdl_base_t::wake()
{
    // Set before the event is queued, because process_event drops a present event that finds the
    // flag clear.
    present_pending.store(true);
    SDL_Event event{};
    event.type = present_event;
    sdl.push_event(event);
}

// The close event with the Exit command's marker, which skips the game's
// own handling and brings the confirmation.
void os_interface_sdl_base_t::ask_close()
{
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.event = SDL_WINDOWEVENT_CLOSE;
    event.window.data1 = exit_command_close;
    sdl.push_event(event);
}

void os_interface_sdl_base_t::post_warp(int x, int y)
{
    SDL_Event event{};
    event.type = warp_event;
    // The coordinates travel in the pointer fields themselves, so nothing has to be allocated or
    // freed; intptr_t carries negative values through unchanged.
    event.user.data1 = reinterpret_cast<void*>(static_cast<intptr_t>(x));
    event.user.data2 = reinterpret_cast<void*>(static_cast<intptr_t>(y));
    sdl.push_event(event);
}

uint8_t os_interface_sdl_base_t::button_mask(int sdl_button)
{
    // SDL numbers the middle button 2 and the right one 3; here right is the second bit and middle
    // the third. Buttons beyond X2 share the value 32.
    switch (sdl_button) {
    case SDL_BUTTON_LEFT: return 1;
    case SDL_BUTTON_RIGHT: return 2;
    case SDL_BUTTON_MIDDLE: return 4;
    case SDL_BUTTON_X1: return 8;
    case SDL_BUTTON_X2: return 16;
    default: return 32;
    }
}

bool os_interface_sdl_base_t::process_event(SDL_Event& event)
{
    system_t* machine = system.load();
    const uint32_t type = event.type;

    if (type == SDL_QUIT) {
        // SDL follows the close of the last window with a quit event. The close has been handled
        // by then, so one quit is swallowed.
        if (ignore_next_quit) {
            ignore_next_quit = false;
            return false;
        }
        // run already holds this lock when it calls here, so the mutex must be recursive. The
        // machine is loaded again under it, as the emulation thread clears the pointer under the
        // same lock.
        std::lock_guard hold(lock);
        machine = system.load();
        // A machine in state 0 turns the quit into a close request; without a machine, or in
        // another state, the quit ends the loop.
        if (machine && machine->state.load() == 0) {
            process_close();
            return false;
        }
        return true;
    }

    if (type == SDL_WINDOWEVENT) {
        switch (event.window.event) {
        // Exposure leaves the picture unchanged, so the texture is drawn again without a new
        // conversion if its size still fits.
        case SDL_WINDOWEVENT_EXPOSED: redraw(true); break;
        case SDL_WINDOWEVENT_MOVED: save_window_settings(); break;
        case SDL_WINDOWEVENT_RESIZED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            redraw(true);
            save_window_settings();
            break;
        case SDL_WINDOWEVENT_MINIMIZED:
            // A minimised window is treated as one without the focus as well.
            minimized = true;
            [[fallthrough]];
        case SDL_WINDOWEVENT_FOCUS_LOST:
            inactive = true;
            // Releases made while another window has the focus do not arrive here; without this
            // the game would see those keys as held.
            if (machine && machine->keyboard)
                machine->keyboard->release_all();
            break;
        case SDL_WINDOWEVENT_MAXIMIZED: maximized = true; break;
        case SDL_WINDOWEVENT_RESTORED:
            // Coming back from the taskbar the window manager puts the frame
            // where it was, and it is still mapping it when this event comes:
            // a placement then lands elsewhere. Only leaving the maximised
            // state puts the window back at its saved bounds.
            if (minimized) {
                minimized = false;
                hold_window_rect();
            } else {
                place_window(window_rect);
            }
            maximized = false;
            save_window_settings();
            [[fallthrough]];
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            inactive = false;
            if (machine && machine->keyboard)
                machine->keyboard->release_all();
            break;
        case SDL_WINDOWEVENT_CLOSE:
            // Without a machine the interface's client decides. With one, host_close_request may
            // take the close for itself; the Exit marker skips that question.
            if (!machine) {
                if (ui_client)
                    ui_client->close_request();
            } else if (event.window.data1 == exit_command_close || !machine->windows ||
                       !machine->windows->host_close_request()) {
                process_close();
            }
            ignore_next_quit = true;
            break;
        default: break;
        }
        return false;
    }

    if (type == SDL_KEYDOWN) {
        const int scancode = event.key.keysym.scancode;
        const uint8_t sc = static_cast<uint8_t>(scancode);
        // Media keys (scan codes from 256) would alias ordinary keys by their
        // low byte; they have no entry and are never tracked as held.
        const bool tracked = scancode < 256;
        // Keys pressed in the first quarter second of a run, such as the one that launched the
        // game, are marked and ignored. Their repeats stay ignored after that time too, until the
        // release clears the mark.
        if (tracked && now() < run_start + ticks_per_second() / 4) {
            held_at_start[sc] = true;
            return false;
        }
        if (tracked && held_at_start[sc])
            return false;
        if (tracked)
            keys_down[sc] = true;
        // Comes before the split below, so handle_key can claim a key both in the game and in
        // menus.
        if (handle_key(event.key))
            return false;
        if (game_mode()) {
            if (!paused.load()) {
                if (machine->keyboard)
                    machine->keyboard->key_down(pc_scancode(scancode));
            } else if (!is_modifier_key(event.key.keysym.sym)) {
                // The key that ends a pause is not passed to the game. Modifiers do not end it, so
                // a key combination can be started while paused.
                user_paused = false;
                update_pause();
            }
        } else {
            navigate_key(event.key);
        }
        return false;
    }

    if (type == SDL_KEYUP) {
        const int scancode = event.key.keysym.scancode;
        // Cleared wherever the release goes; a mark left standing would keep the key ignored for
        // the rest of the run.
        if (scancode < 256) {
            held_at_start[scancode] = false;
            keys_down[scancode] = false;
        }
        if (game_mode() && !paused.load() && machine->keyboard)
            machine->keyboard->key_up(pc_scancode(scancode));
        return false;
    }

    if (type == SDL_MOUSEMOTION) {
        if (!game_mode())
            pointer_event(event.motion.x, event.motion.y, 0);
        else if (!paused.load())
            game_mouse_event(event.motion.x, event.motion.y, mouse_buttons, event.motion.xrel, event.motion.yrel);
        return false;
    }

    if (type == SDL_MOUSEBUTTONDOWN || type == SDL_MOUSEBUTTONUP) {
        if (!game_mode()) {
            // The last argument tells a press (1) from a release (2); motion passes 0.
            pointer_event(event.button.x, event.button.y, type == SDL_MOUSEBUTTONDOWN ? 1 : 2);
            return false;
        }
        const uint8_t bit = button_mask(event.button.button);
        // A click on a paused game lifts the user's pause and is not passed on as a button press.
        if (type == SDL_MOUSEBUTTONDOWN && paused.load()) {
            user_paused = false;
            update_pause();
        } else if (!paused.load()) {
            // With left held (1), pressing right gives 1 | 2 = 3; releasing left then gives 3 & ~1
            // = 2.
            uint8_t buttons = type == SDL_MOUSEBUTTONDOWN ? mouse_buttons | bit : mouse_buttons & ~bit;
            game_mouse_event(event.button.x, event.button.y, buttons, 0, 0);
        }
        return false;
    }

    // A drop comes as a begin event, one event per file and a complete event; the paths are
    // collected so that they can be handed over together.
    if (type == SDL_DROPBEGIN) {
        dropped_files.clear();
        return false;
    }
    if (type == SDL_DROPFILE) {
        if (event.drop.file) {
            dropped_files.emplace_back(event.drop.file);
            // SDL leaves the path to the receiver of the event, who has to free it.
            SDL_free(event.drop.file);
        }
        return false;
    }
    if (type == SDL_DROPCOMPLETE) {
        if (!dropped_files.empty()) {
            if (window)
                sdl.raise_window(window);
            if (machine)
                process_drop_files(dropped_files);
            else if (ui_client)
                ui_client->drop_files(dropped_files);
        }
        return false;
    }

    if (type == present_event) {
        if (present_pending.load()) {
            // Takes out the present events still queued, so that several calls of wake cost one
            // redraw.
            sdl.remove_events(present_event);
            redraw(false);
            present_pending.store(false);
        }
        return false;
    }
    if (type == warp_event) {
        sdl.warp_mouse_in_window(window, static_cast<int>(reinterpret_cast<intptr_t>(event.user.data1)),
                                 static_cast<int>(reinterpret_cast<intptr_t>(event.user.data2)));
        return false;
    }
    if (type == dialog_event) {
        hand_over_dialog();
        return false;
    }
    return false;
}

void os_interface_sdl_base_t::game_mouse_event(int x, int y, uint8_t buttons, int dx, int dy)
{
    std::lock_guard hold(mouse_lock);
    // Must precede the next line, as it compares with the old mask. It keeps a click that starts
    // and ends between two reads: going from 1 to 3 adds 3 & ~1 = 2.
    mouse_pressed |= buttons & ~mouse_buttons;
    mouse_buttons = buttons;
    // Without capture the movement is the difference of two window positions. With capture SDL's
    // own deltas are added up, and the zero deltas of button events move nothing.
    if (!sdl.get_relative_mouse_mode()) {
        int32_t new_x = static_cast<int16_t>(x), new_y = static_cast<int16_t>(y);
        mouse_dx += new_x - mouse_x;
        mouse_dy += new_y - mouse_y;
        mouse_x = new_x;
        mouse_y = new_y;
    } else {
        mouse_x += static_cast<int16_t>(dx);
        mouse_dx += static_cast<int16_t>(dx);
        mouse_y += static_cast<int16_t>(dy);
        mouse_dy += static_cast<int16_t>(dy);
    }
}

void os_interface_sdl_base_t::refresh_mouse_image_rect()
{
    // mouse_read and mouse_set_position use this stored copy, so they need not ask the window for
    // its geometry.
    SDL_Rect rect = game_image_rect();
    std::lock_guard hold(mouse_lock);
    mouse_image_rect = rect;
}

void os_interface_sdl_base_t::mouse_read(input_state_t* state, bool relative)
{
    std::lock_guard hold(mouse_lock);
    uint64_t t = sdl.performance_counter();
    // Both times steer the pointer: cursor_should_hide looks at the last read of either kind,
    // update_mouse_capture at the last relative one.
    last_mouse_read = t;
    if (relative)
        last_relative_read = t;
    *state = {};
    const SDL_Rect r = mouse_image_rect;
    // At least 1, so that an empty image rectangle does not cause a division by zero.
    const float width = static_cast<float>(std::max(r.w, 1));
    const float height = static_cast<float>(std::max(r.h, 1));
    if (relative) {
        // The running total of movement in image widths; reading does not reset it, so a caller
        // has to compare two reads.
        state->axes[0] = static_cast<float>(mouse_dx) / width;
        state->axes[1] = static_cast<float>(mouse_dy) / height;
    } else {
        // With the image at x 100 and 640 wide, a pointer at 420 gives 320 / 640 = 0.5. Positions
        // left of the image give 0, those right of it 1.
        state->axes[0] = static_cast<float>(std::clamp(mouse_x, r.x, r.x + r.w) - r.x) / width;
        state->axes[1] = static_cast<float>(std::clamp(mouse_y, r.y, r.y + r.h) - r.y) / height;
    }
    state->buttons = mouse_buttons | mouse_pressed;
    // Presses are reported once; a button still held stays visible through mouse_buttons.
    mouse_pressed = 0;
}

void os_interface_sdl_base_t::mouse_set_position(float x, float y)
{
    std::lock_guard hold(mouse_lock);
    const SDL_Rect r = mouse_image_rect;
    // Adding a half before truncating rounds to the nearest pixel: 0.25 of 639 is 159.75, which
    // becomes 160.
    mouse_x = r.x + static_cast<int32_t>(std::trunc(x * static_cast<float>(r.w) + 0.5f));
    mouse_y = r.y + static_cast<int32_t>(std::trunc(y * static_cast<float>(r.h) + 0.5f));
    // While captured, the position is just remembered; update_mouse_capture warps the pointer
    // there on release.
    if (!sdl.get_relative_mouse_mode())
        post_warp(mouse_x, mouse_y);
    // Counts as a relative read, so setting the position also starts or prolongs the capture.
    last_relative_read = sdl.performance_counter();
}

bool os_interface_sdl_base_t::update_mouse_capture(uint64_t t)
{
    std::lock_guard hold(mouse_lock);
    const bool relative = sdl.get_relative_mouse_mode();
    // A lost focus, a dialog or a menu ends the capture at once, without waiting for the second to
    // run out.
    const bool possible = !inactive && system.load() && dialog_stack.empty() && menu_stack.empty() &&
                          last_relative_read != 0;
    bool now_on;
    if (possible) {
        // The capture lasts until one second has passed without a relative read or a set position.
        const bool wanted = t < last_relative_read + ticks_per_second();
        if (wanted == relative)
            return relative;
        if (wanted) {
            SDL_Rect r = game_image_rect();
            post_warp(r.x + r.w / 2, r.y + r.h / 2);
            sdl.set_relative_mouse_mode(true);
            now_on = true;
        } else {
            sdl.set_relative_mouse_mode(false);
            now_on = false;
        }
    } else {
        if (!relative)
            return false;
        sdl.set_relative_mouse_mode(false);
        now_on = false;
    }
    if (!now_on) {
        // The pointer reappears where the game last had it, not where SDL left it.
        post_warp(mouse_x, mouse_y);
        sdl.set_cursor(hidden_cursor);
    }
    // Forgets the cursor set last, so that update_cursor sets its choice even if it is the same
    // one.
    cursor = nullptr;
    // A capture that ran out is forgotten. One cut short by a menu keeps its time and may resume
    // within the second.
    if (t >= last_relative_read + ticks_per_second())
        last_relative_read = 0;
    return now_on;
}

void os_interface_sdl_base_t::update_cursor(uint64_t t)
{
    int x = 0, y = 0;
    // Desktop coordinates; the window's origin is subtracted below before the test against the
    // image.
    sdl.get_global_mouse_state(x, y);
    if (x != global_mouse_x || y != global_mouse_y) {
        global_mouse_x = x;
        global_mouse_y = y;
        last_mouse_move = t;
    }
    if (!window)
        return;
    SDL_Rect r = sdl.get_window_rect(window);
    // Outside the window the cursor is left as it is.
    if (x < r.x || x >= r.x + r.w || y < r.y || y >= r.y + r.h)
        return;
    SDL_Cursor* wanted = arrow_cursor;
    if (cursor_should_hide(t, {x - r.x, y - r.y}))
        wanted = hidden_cursor;
    else if ((!system.load() || !dialog_stack.empty() || !menu_stack.empty()) && ui.hovered_id() != -1)
        wanted = hand_cursor;
    if (wanted != cursor) {
        cursor = wanted;
        sdl.set_cursor(cursor);
    }
}

bool os_interface_sdl_base_t::cursor_should_hide(uint64_t t, SDL_Point p)
{
    system_t* machine = system.load();
    // Tested first: a pause, dialog or menu shows the pointer even in fullscreen.
    if (!machine || !dialog_stack.empty() || !menu_stack.empty() || paused.load() || machine->state.load() != 0)
        return false;
    if (sdl.get_window_flags(window) & SDL_WINDOW_FULLSCREEN)
        return true;
    std::lock_guard hold(mouse_lock);
    if (last_relative_read != 0)
        return true;
    if (!point_in_game_image(p))
        return false;
    if (machine->windows)
        return true;
    // A game that read the mouse in the last quarter second hides the pointer; otherwise it hides
    // after resting for a second.
    if (t < last_mouse_read + ticks_per_second() / 4)
        return true;
    return t >= last_mouse_move + ticks_per_second();
}

bool os_interface_sdl_base_t::point_in_game_image(SDL_Point p)
{
    SDL_Rect r = game_image_rect();
    // The right and bottom edges are outside: x 100 with width 640 covers 100 to 739.
    return r.x <= p.x && p.x < r.x + r.w && r.y <= p.y && p.y < r.y + r.h;
}

void os_interface_sdl_base_t::joystick_read(input_state_t* state)
{
    *state = {};
    if (!joystick)
        return;
    // Keeps SDL from updating the joystick halfway, so buttons, hats and axes belong to one
    // moment.
    sdl.lock_joysticks();
    for (uint32_t b = 0; b < std::min(joystick_buttons, 32u); ++b)
        state->buttons |= static_cast<uint32_t>(sdl.joystick_get_button(joystick, static_cast<int>(b))) << b;
    for (uint32_t h = 0; h < std::min(joystick_hats, 4u); ++h)
        state->hats[h] = sdl.joystick_get_hat(joystick, static_cast<int>(h));
    // Dividing by 32768 maps -32768 to -1.0 and 32767 to just under 1.0.
    for (uint32_t a = 0; a < std::min(joystick_axes, 8u); ++a)
        state->axes[a] = static_cast<float>(sdl.joystick_get_axis(joystick, static_cast<int>(a))) * (1.0f / 32768.0f);
    sdl.unlock_joysticks();
}
