/*
 * Turns pointer and key input into hover, focus, dialog answers and menu commands. Keys go to the
 * topmost dialog, else the topmost menu, else the front end, and the hover follows the same order.
 * A pointer press stores its element in `pressed_id`, and the release acts only if it ends on that
 * element. Closing a dialog restores the focus stored when it opened. The handlers finish by
 * rebuilding the layers where something changed, since a command may have altered the stacks.
 */
#include "host/os_interface_sdl_base.h"
#include "host/os_interface_uionly.h"
#include "lib/utf.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr uint32_t no_element = 0xFFFFFFFF;
constexpr uint32_t first_button = uint32_t(ui_messagebox_t::first_button_id);

bool is_element(uint32_t id) { return id != no_element && id != 0xFFFFFFFE; }

bool is_enter(SDL_Keycode key) { return key == SDLK_RETURN || key == SDLK_KP_ENTER; }

}

// The row is recognised by its mark alone: the first character must lie in U+E801 to U+E80B.
bool os_interface_sdl_base_t::is_volume_slider(const ui_menu_item_t& item)
{
    const char* mark = item.mark.text.c_str();
    const uint32_t glyph = zul::decode_utf8(mark);
    return glyph >= 0xE801 && glyph <= 0xE80B;
}

// The order must match `update_layers`, which puts a dialog above a menu and both above the
// screen.
ui_compositor_t& os_interface_sdl_base_t::pointer_target()
{
    if (!dialog_stack.empty())
        return *dialog_stack.back().box;
    if (!menu_stack.empty())
        return *menu_stack.back().menu;
    return ui;
}

void os_interface_sdl_base_t::refresh_hover()
{
    ui_compositor_t& target = pointer_target();
    if (&target != &ui)
        ui.update_hover(-10000, -10000);
    hover_id = static_cast<uint32_t>(target.update_hover(pointer_x - target.x, pointer_y - target.y));
}

// `kind` 0 is a move, 1 a press, and other values a release. `x` and `y` are in window
// coordinates.
void os_interface_sdl_base_t::pointer_event(int x, int y, int kind)
{
    const SDL_Rect c = canvas_rect();
    // Maps the window position to the UI's own size and clamps it to the canvas. With a canvas 640
    // wide at x 80 and a UI 1280 wide, x 400 gives 320 * 1280 / 640 = 640. The `max` keeps an
    // empty canvas from dividing by 0.
    pointer_x = x < c.x ? 0 : (std::min(c.x + c.w, x) - c.x) * ui.width / std::max(c.w, 1);
    pointer_y = y < c.y ? 0 : (std::min(c.y + c.h, y) - c.y) * ui.height / std::max(c.h, 1);
    const uint32_t previous_hover = hover_id;
    refresh_hover();

    if (kind == 0) {
        // While the button is held, the pressed element has the focus only as long as the pointer
        // is over it.
        if (pressed_id != no_element)
            ui.set_focus(hover_id == pressed_id ? static_cast<int32_t>(pressed_id) : -1);
    } else if (kind == 1) {
        pressed_id = hover_id;
        ui.set_focus(static_cast<int32_t>(hover_id));
        if (!is_element(hover_id)) {
            // A click beside everything.
            if (!dialog_stack.empty()) {
                // A box without buttons closes on a click beside it; one with buttons stays until
                // it gets an answer. `finish_dialog` rebuilds the layers itself, hence the return.
                if (dialog_stack.back().box->button_count() == 0) {
                    finish_dialog(0);
                    return;
                }
            } else if (!menu_stack.empty()) {
                menu_stack.pop_back();
            }
        }
        update_layers(keep_focus);
        return;
    } else {
        // Cleared whatever happens next, so that later moves no longer count as dragging.
        const uint32_t pressed = std::exchange(pressed_id, no_element);
        if (is_element(hover_id) && hover_id == pressed) {
            // The buttons have consecutive ids, so the distance from the first one is the answer,
            // 0 to 2.
            if (!dialog_stack.empty() && hover_id >= first_button && hover_id < first_button + 3) {
                finish_dialog(static_cast<int>(hover_id - first_button));
            } else if (dialog_stack.empty() && !menu_stack.empty()) {
                menu_select(hover_id);
            } else if (!handle_common_command(hover_id) && ui_client) {
                ui_client->handle_command(hover_id);
            }
            update_layers(keep_focus);
            return;
        }
    }
    // A plain move costs a rebuild only when it enters or leaves an element.
    if (hover_id != previous_hover)
        update_layers(keep_focus);
}

void os_interface_sdl_base_t::navigate_key(const SDL_KeyboardEvent& key)
{
    if (!dialog_stack.empty())
        dialog_key(key);
    else if (!menu_stack.empty())
        menu_key(key);
    else if (ui_client)
        ui_client->key_input(key);
}

// Needs an open dialog. A box without buttons closes on the first key that isn't a modifier.
void os_interface_sdl_base_t::dialog_key(const SDL_KeyboardEvent& key)
{
    ui_messagebox_t& box = *dialog_stack.back().box;
    const int n = box.button_count();
    const SDL_Keycode code = key.keysym.sym;
    if (n == 0) {
        if (!is_modifier_key(code))
            close_top_dialog();
        return;
    }
    const int32_t focused = ui.focused_id() - ui_messagebox_t::first_button_id;
    // -1 means that no visible button has the focus.
    const int index = focused >= 0 && focused < n ? focused : -1;
    auto answer = [&](int k) {
        update_layers(first_button + static_cast<uint32_t>(k));
        finish_dialog(k);
    };
    if ((code == SDLK_TAB || code == SDLK_RIGHT) && n >= 2) {
        // Both directions wrap. In a box of three, Right goes from 2 to 0, and from no button (-1)
        // to 0; Left goes from 0 to (0 + 3 - 1) % 3 = 2.
        update_layers(first_button + static_cast<uint32_t>((index + 1) % n));
    } else if (code == SDLK_LEFT && n >= 2) {
        update_layers(first_button + static_cast<uint32_t>((index + n - 1) % n));
    } else if (is_enter(code)) {
        // Every visible button answers, the third of a three-button box too.
        if (index >= 0)
            answer(index);
    } else if (code == SDLK_ESCAPE) {
        // Escape gives the last button's answer, so a box's refusing choice belongs there.
        answer(n - 1);
    } else {
        const int32_t found = box.find_hotkey(static_cast<uint32_t>(code)) - ui_messagebox_t::first_button_id;
        if (found >= 0 && found < n)
            answer(found);
    }
}

// Needs an open dialog. The entry leaves the stack and the layers are rebuilt before the
// completion runs, so the completion can open another box without this one in the way. A box with
// fewer than two buttons reports 0 whatever `answer` is.
void os_interface_sdl_base_t::finish_dialog(int answer)
{
    dialog_entry_t entry = std::move(dialog_stack.back());
    dialog_stack.pop_back();
    const int n = entry.box->button_count();
    entry.box.reset();
    update_layers(entry.saved_focus);
    if (entry.completion)
        entry.completion(n < 2 ? 0 : answer);
}

// Unlike `finish_dialog`, this drops the completion uncalled. The focus is copied first because
// the pop destroys the entry that holds it.
void os_interface_sdl_base_t::close_top_dialog()
{
    const uint32_t focus = dialog_stack.back().saved_focus;
    dialog_stack.pop_back();
    update_layers(focus);
}

void os_interface_sdl_base_t::menu_key(const SDL_KeyboardEvent& key)
{
    ui_menu_t& menu = *menu_stack.back().menu;
    const SDL_Keycode code = key.keysym.sym;
    const int32_t focused = ui.focused_id();
    uint32_t focus = keep_focus;
    auto step = [&](int32_t steps, bool wrap) {
        const int32_t next = menu.step_selection(focused, steps, wrap);
        // A result of -1 leaves `focus` at `keep_focus`, so the rebuild below doesn't move it.
        if (next != -1)
            focus = static_cast<uint32_t>(next);
    };
    switch (code) {
    case SDLK_HOME: step(-100, false); break;
    case SDLK_END: step(100, false); break;
    case SDLK_DOWN: step(1, true); break;
    case SDLK_UP: step(-1, true); break;
    case SDLK_RIGHT:
    case SDLK_LEFT: {
        auto* item = dynamic_cast<ui_menu_item_t*>(ui.focused_element());
        if (item && is_volume_slider(*item))
            step_volume(*item, code == SDLK_RIGHT ? 1 : -1, false);
        break;
    }
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        if (focused != -1)
            menu_select(static_cast<uint32_t>(focused));
        break;
    case SDLK_ESCAPE:
        // Without a machine the menu stays on the stack and the front end gets command 999
        // instead.
        if (!system.load()) {
            if (ui_client)
                ui_client->handle_command(999);
        } else {
            pop_menu();
            return;
        }
        break;
    default: {
        // Hidden rows keep their letters (999 and 4205 share 'r').
        int32_t found = -1;
        // The first matching row wins, and rows with id -1 can't be chosen. The id is copied and
        // the loop left before `menu_select` runs, since a command may change the menus.
        for (const auto& item : menu.items)
            if (item->visible && item->hotkey == static_cast<uint32_t>(code) && item->id != -1) {
                found = item->id;
                break;
            }
        if (found != -1) {
            ui.set_focus(found);
            menu_select(static_cast<uint32_t>(found));
        }
        break;
    }
    }
    update_layers(focus);
}

// A slider row steps its volume instead of running its id as a command. Other ids go to the
// machine's menu handler when one is running, else to the common commands and then to the front
// end.
void os_interface_sdl_base_t::menu_select(uint32_t id)
{
    // The cast also gives null for an id that isn't found, so both cases end in the message below.
    auto* item = dynamic_cast<ui_menu_item_t*>(ui.find_element(static_cast<int32_t>(id)));
    if (!item) {
        std::fprintf(stderr, "ui_menu_handle_select with non-menu item %d\n", static_cast<int>(id));
        return;
    }
    if (is_volume_slider(*item))
        step_volume(*item, 1, true);
    else if (system.load())
        handle_menu_command(id);
    else if (!handle_common_command(id) && ui_client)
        ui_client->handle_command(id);
}
