/*
 * Keeps the list of layers the UI draws: the front end's screen at the bottom, then either the
 * status lines or the topmost dialog or menu, centred. Opening a box, or showing a status line on
 * the main thread, rebuilds that list through `update_layers`. Status lines wait under
 * `status_lock` and requested dialogs under `dialog_lock` until the main thread picks them up.
 * `run_ui` is the front end's loop, which sleeps until an event arrives or the next of 60 ticks a
 * second is due.
 */
#include "host/os_interface_sdl_base.h"
#include "host/os_interface_uionly.h"
#include "lib/config_file.h"

#include <thread>

namespace {

constexpr uint32_t first_button = uint32_t(ui_messagebox_t::first_button_id);
// Status lines keep this far from the canvas's top and bottom edges.
constexpr int32_t status_margin = 24;

void centre(ui_element_t& element, int32_t canvas_width, int32_t canvas_height)
{
    element.x = canvas_width / 2 - element.width / 2;
    element.y = canvas_height / 2 - element.height / 2;
}

}

// `focus` names the element to focus once the new layers stand; `keep_focus` leaves the focus
// alone. `ui.children` holds plain pointers to boxes the stacks own, so code that pops a box must
// rebuild the list before the layers are used again.
void os_interface_sdl_base_t::update_layers(uint32_t focus)
{
    // The pause can show a status line, which rebuilds the layers itself.
    update_pause();
    ui.changed = true;
    ui.children.clear();

    const bool stacks_empty = dialog_stack.empty() && menu_stack.empty();
    // A running machine with no box and no status line over it needs no layers, so the list stays
    // empty.
    if (system.load() && stacks_empty && !any_status_line_visible()) {
        wake();
        return;
    }
    if (ui_client)
        ui.children.push_back(&ui_client->screen);

    ui_element_t* top = nullptr;
    if (stacks_empty) {
        place_status_lines();
    } else {
        // A dialog goes before a menu. Boxes further down either stack stay off the screen until
        // they are on top again.
        top = !dialog_stack.empty() ? static_cast<ui_element_t*>(dialog_stack.back().box.get())
                                    : menu_stack.back().menu;
        if (ui_client)
            ui.children.push_back(&dim_layer);
        centre(*top, ui.width, ui.height);
        ui.children.push_back(top);
    }

    if (top) {
        // A point far outside clears the hover everywhere, then the top box alone is tested, in
        // its own coordinates: a pointer at x 700 over a box at x 500 tests x 200. What lies
        // behind the box can't be hovered.
        ui.update_hover(-10000, -10000);
        auto* target = static_cast<ui_compositor_t*>(top);
        hover_id = static_cast<uint32_t>(target->update_hover(pointer_x - top->x, pointer_y - top->y));
    } else {
        hover_id = static_cast<uint32_t>(ui.update_hover(pointer_x, pointer_y));
    }
    // Comes after the children are in place, since the id may belong to a box that this rebuild
    // has just added.
    if (focus != keep_focus)
        ui.set_focus(static_cast<int32_t>(focus));
    wake();
}

void os_interface_sdl_base_t::place_status_lines()
{
    std::lock_guard hold(status_lock);
    const uint64_t counter = sdl.performance_counter();
    for (int k = 0; k < 3; ++k) {
        status_line_t& line = status_lines[k];
        if (!line.visible || line.expires < counter)
            continue;
        // Only this thread touches the boxes; `show_status` left the text.
        line.box.set_image(line.image);
        if (line.box.body.text != line.text.c_str())
            line.box.set_text(line.text.c_str());
        // Position follows the new text and image, as they may change the box's size. On a canvas
        // 960 high, a box 40 high lands at y 24, 460 or 896.
        line.box.x = ui.width / 2 - line.box.width / 2;
        line.box.y = k == 0 ? status_margin
                   : k == 1 ? ui.height / 2 - line.box.height / 2
                            : ui.height - line.box.height - status_margin;
        ui.children.push_back(&line.box);
    }
}

// A `line` below 0 takes the top slot, 0 the middle and above 0 the bottom. A null `text` clears
// the slot, and a `duration` of 0 stands for 3600 seconds. Only the image's address is kept, so
// the image must live as long as its line.
void os_interface_sdl_base_t::show_status(int line, uint64_t duration, const zul::bitmap_t<uint32_t>* image,
                                          const char* text)
{
    {
        // The block ends before `update_layers` is called, because that takes `status_lock` again
        // on its way.
        std::lock_guard hold(status_lock);
        status_line_t& status = status_lines[line < 0 ? 0 : line == 0 ? 1 : 2];
        if (!text) {
            clear_status_line(status);
            return;
        }
        // The same text with the same image address only gets a new end time.
        if (!status.visible || status.text != text || status.image != image)
            status.changed = true;
        const uint64_t counter = sdl.performance_counter();
        status.expires = counter + (duration ? duration : 3600 * ticks_per_second());
        status.text = text;
        status.image = image;
        status.visible = true;
    }
    // Other threads leave the layers to the next tick's `expire_status_lines`.
    if (std::this_thread::get_id() == main_thread)
        update_layers(keep_focus);
}

void os_interface_sdl_base_t::clear_status_line(status_line_t& status)
{
    status.changed = status.visible;
    status.text.clear();
    status.image = nullptr;
    status.visible = false;
    status.expires = 0;
}

// The flags are gathered under the lock and the layers rebuilt once after it, however many lines
// changed.
void os_interface_sdl_base_t::expire_status_lines(uint64_t t)
{
    bool rebuild = false;
    {
        std::lock_guard hold(status_lock);
        for (status_line_t& status : status_lines) {
            // A visible line whose time is over gets its flag here, so the check below sees it in
            // the same pass.
            if (status.expires < t)
                clear_status_line(status);
            if (status.changed) {
                status.changed = false;
                rebuild = true;
            }
        }
    }
    if (rebuild)
        update_layers(keep_focus);
}

bool os_interface_sdl_base_t::any_status_line_visible()
{
    std::lock_guard hold(status_lock);
    for (const status_line_t& status : status_lines)
        if (status.visible)
            return true;
    return false;
}

// `dialog_stack` owns the box, so the returned pointer is good only until the box leaves the
// stack. The focus of the moment is stored with it, for the box's closing to bring back.
ui_messagebox_t* os_interface_sdl_base_t::message_box(const char* title, const char* text, const char* button1,
                                                      uint32_t hotkey1, const char* button2, uint32_t hotkey2,
                                                      std::function<void(int)> completion)
{
    auto box = std::make_unique<ui_messagebox_t>();
    box->set_title(title);
    box->set_text(text);
    if (button1) {
        box->buttons[0].set_text(button1);
        box->buttons[0].hotkey = hotkey1;
    }
    if (button2) {
        box->buttons[1].set_text(button2);
        box->buttons[1].hotkey = hotkey2;
    }
    box->set_button_count(button2 ? 2 : button1 ? 1 : 0);
    ui_messagebox_t* shown = box.get();
    dialog_stack.push_back({std::move(box), std::move(completion), static_cast<uint32_t>(ui.focused_id())});
    update_layers(first_button);
    return shown;
}

// A call made before the last box was handed over replaces both that box and its callback.
void os_interface_sdl_base_t::choice_dialog(const char* title, const char* text, const char* button1,
                                            const char* button2, const char* button3,
                                            std::function<void(int)> completion)
{
    std::lock_guard hold(dialog_lock);
    pending_callback = std::move(completion);
    pending_dialog = std::make_unique<ui_messagebox_t>();
    pending_dialog->set_title(title);
    pending_dialog->set_text(text);
    // A label counts only when those before it were given, and an empty label ends the row as
    // well.
    const char* labels[3] = {button1, button1 ? button2 : nullptr, button1 && button2 ? button3 : nullptr};
    int count = 0;
    for (int i = 0; i < 3 && labels[i] && *labels[i]; ++i) {
        // "Yes" becomes "*_Y_*es" with hotkey 89 + 32 = 121, the key code of 'y'. The sum needs a
        // label that begins with a capital letter.
        zul::string_t<char> label = "*_";
        label += labels[i][0];
        label += "_*";
        label += labels[i] + 1;
        pending_dialog->buttons[i].set_text(label.c_str());
        pending_dialog->buttons[i].hotkey = static_cast<uint8_t>(labels[i][0]) + 32u;
        count = i + 1;
    }
    pending_dialog->set_button_count(count);
    SDL_Event event{};
    event.type = dialog_event;
    sdl.push_event(event);
}

void os_interface_sdl_base_t::hand_over_dialog()
{
    {
        std::lock_guard hold(dialog_lock);
        // Two requests can queue two events for one box, so the later event may find nothing.
        if (!pending_dialog)
            return;
        dialog_stack.push_back({std::move(pending_dialog), pending_callback, static_cast<uint32_t>(ui.focused_id())});
    }
    update_layers(first_button);
}

// The boxes go without their completions being called.
void os_interface_sdl_base_t::close_all_dialogs()
{
    dialog_stack.clear();
    menu_stack.clear();
    update_layers(keep_focus);
}

bool os_interface_sdl_base_t::run_ui(os_interface_uionly_t* client)
{
    // Without a machine, `update_layers` doesn't skip the front end's layers and menu commands can
    // reach `ui_client`.
    system.store(nullptr);
    ui_client = client;
    sdl.flush_events(SDL_FIRSTEVENT, SDL_LASTEVENT);
    sdl.set_relative_mouse_mode(false);
    create_window();
    cursor = arrow_cursor;
    sdl.set_cursor(cursor);
    for (int line = -1; line <= 1; ++line)
        show_status(line, 0, nullptr, nullptr);

    client->activate();
    update_layers(keep_focus);

    const uint64_t interval = ticks_per_second() / 60;
    uint64_t next = sdl.performance_counter() + interval;
    run_start = now();
    held_at_start.fill(false);
    for (;;) {
        uint64_t t = sdl.performance_counter();
        if (t >= next) {
            if (settings.changed())
                settings.save();
            SDL_Cursor* wanted = ui.hovered_id() != -1 ? hand_cursor : arrow_cursor;
            if (wanted != cursor) {
                cursor = wanted;
                sdl.set_cursor(cursor);
            }
            // The front end's status lines end on time too.
            expire_status_lines(t);
            settle_window_rect(t);
            client->tick();
            // Counts from this tick's start, so ticks missed during a long one are not made up.
            next = t + interval;
        }
        uint64_t remaining = next > t ? next - t : 0;
        // The extra millisecond rounds up, so the wait doesn't end just short of the tick and
        // spin. With 1,000,000 ticks a second, 16,666 remaining ticks give 16 + 1 = 17 ms.
        int timeout = static_cast<int>(remaining * 1000 / ticks_per_second()) + 1;
        SDL_Event event;
        if (sdl.wait_event_timeout(event, timeout) && process_event(event))
            break;
    }

    sdl.flush_events(SDL_FIRSTEVENT, SDL_LASTEVENT);
    dialog_stack.clear();
    menu_stack.clear();
    ui.changed = true;
    // The list may still point at boxes just destroyed with the stacks.
    ui.children.clear();
    if (settings.changed())
        settings.save();
    return true;
}
