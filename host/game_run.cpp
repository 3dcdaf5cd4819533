/*
 * Runs a game from its start to its end and keeps its pause state. start_system binds the machine
 * and sets up window, joystick, sound and menus; run then starts the emulation thread and handles
 * frames and events on the calling thread until the machine is gone; stop_system releases the
 * devices. Both threads share the system pointer, which the emulation thread clears under lock
 * when execution ends, so the loop holds lock for each update and event. Failures on either side
 * end up in the error text that run returns.
 */
#include "cpu/i386.h"
#include "ui/ui_images.h"
#include "game/game_preparation.h"
#include "game/system_config.h"
#include "host/os_interface_sdl_base.h"
#include "host/shortcut_text.h"
#include "host/ui_texture_sdl.h"
#include "lib/config_file.h"
#include "lib/host_memory_error.h"
#include "board/keyboard.h"
#include "board/system.h"

#include <exception>

bool os_interface_sdl_base_t::start_system(system_t* machine)
{
    try {
        load_ui_images(&filesystems, dospath_t("png"));
    } catch (const zul::string_exception_t&) {
        // Without them the volume levels show no image; the next game tries again.
    }
    system.store(machine);
    ui_client = nullptr;
    // Events left over from before would otherwise reach the new game.
    sdl.flush_events(SDL_FIRSTEVENT, SDL_LASTEVENT);
    sdl.set_relative_mouse_mode(false);
    create_window();
    cursor = arrow_cursor;
    sdl.set_cursor(cursor);

    if (!joystick) {
        for (int index = 0; index < sdl.num_joysticks(); ++index) {
            SDL_Joystick* candidate = sdl.joystick_open(index);
            if (!candidate)
                continue;
            int axes = sdl.joystick_num_axes(candidate);
            int buttons = sdl.joystick_num_buttons(candidate);
            // The first joystick with at least two axes and two buttons stays open; those that
            // fall short are closed again.
            if (axes >= 2 && buttons >= 2) {
                joystick = candidate;
                joystick_axes = static_cast<uint32_t>(axes);
                joystick_buttons = static_cast<uint32_t>(buttons);
                // SDL reports a failure as a negative number, which would turn into a huge
                // unsigned count.
                joystick_hats = static_cast<uint32_t>(std::max(sdl.joystick_num_hats(candidate), 0));
                sdl.joystick_event_state(SDL_ENABLE);
                break;
            }
            sdl.joystick_close(candidate);
        }
    }
    restart_requested = false;
    machine->start();
    open_audio();
    build_main_menu();
    build_options_menu();
    build_volume_menu();
    if (machine->config->game)
        build_config_menu(*machine->config->game);
    build_hercules_menu();
    apply_volumes();
    // Level 0 stands for no statistics page, so the pages are shifted by one: page 2 asks for
    // level 3.
    machine->set_speed_level(stats_mode == 1 ? stats_page + 1u : 0u);
    return true;
}

void os_interface_sdl_base_t::create_window()
{
    screenshot_count = 0;
    if (!arrow_cursor) {
        hidden_cursor = sdl.create_blank_cursor(32, 32);
        arrow_cursor = sdl.create_system_cursor(SDL_SYSTEM_CURSOR_ARROW);
        hand_cursor = sdl.create_system_cursor(SDL_SYSTEM_CURSOR_HAND);
    }
    // The window and its renderer are kept from one game to the next and created just once.
    if (window) {
        // The last loop may have ended with the window's minimise or restore
        // among the events flushed since; the window's own state holds now.
        minimized = sdl.get_window_flags(window) & SDL_WINDOW_MINIMIZED;
    } else {
        window_rect = default_window_rect();
    }
    load_window_settings();
    // The saved bounds may lie on a display that is no longer connected.
    window_rect = onto_a_display(window_rect);

    system_t* machine = system.load();
    // A title that is already set stays, and no icon is requested then.
    if (machine && base_title.empty()) {
        base_title = "VELMOX - " + machine->config->definition.name;
        icon_pending = true;
    }

    if (!window) {
        window = sdl.create_window(base_title.c_str(), window_rect,
                                   SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
        if (!window)
            fatal_error("Failed to create window: %s\n", sdl.get_error());
        sdl.set_hint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
        sdl.set_hint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
        renderer = sdl.create_renderer(window, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
        if (!renderer)
            fatal_error("Failed to create renderer: %s\n", sdl.get_error());
        ui.texture = std::make_unique<ui_texture_sdl_t>(sdl, renderer);
        ui.changed = true;
    }
    // Loading waits until here because the window has to exist first.
    if (icon_pending) {
        icon_pending = false;
        load_game_icon(machine->config->definition.icon.c_str());
    }
    window_title = base_title;
    sdl.set_window_title(window, base_title.c_str());

    bool fullscreen, maximize;
    {
        config_section_t group = settings_group();
        fullscreen = group.get_bool("window/fullscreen", false);
        maximize = group.get_bool("window/maximized", false);
    }
    set_window_mode(fullscreen, maximize);
    // Placing a fullscreen or maximised window would work against the mode just set.
    if (!(sdl.get_window_flags(window) & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_MAXIMIZED)))
        place_window(window_rect);
    sdl.set_render_draw_color(renderer, 0, 0, 64, 255);
    sdl.render_clear(renderer);
    sdl.render_present(renderer);
    refresh_mouse_image_rect();
}

run_result_t os_interface_sdl_base_t::run(const char* launch_text)
{
    // Assigning to a thread object that is still joinable would terminate the process.
    if (emulation_thread.joinable())
        emulation_thread.join();
    try {
        emulation_thread = std::thread(&os_interface_sdl_base_t::emulation_thread_main, this, string_t(launch_text));
    } catch (const std::system_error& failure) {
        return {false, zul::failure_text(failure)};
    }

    // Waits until the machine runs. A machine that fails at once never gets that far, so a cleared
    // pointer ends the wait too.
    for (;;) {
        system_t* machine = system.load();
        if (!machine || machine->running.load())
            break;
        sdl.delay_microseconds(1000);
    }
    // Drops earlier quit events. If one came from a machine that has already ended, the loop below
    // still notices by its cleared pointer.
    sdl.flush_events(SDL_QUIT, SDL_QUIT);

    const uint64_t interval = ticks_per_second() / 60;
    uint64_t next = sdl.performance_counter() + interval;
    {
        config_section_t global(settings);
        if (global.get_bool("uihelp3", true)) {
            help_hint_shown = true;
            const std::string hint =
                "Use " + command_key_text("U") + " or F12 to display menus while the game is running.";
            show_status(-1, 3 * ticks_per_second(), nullptr, hint.c_str());
        }
    }
    // Starts the quarter second in which process_event ignores keys still held from the launch.
    run_start = now();
    held_at_start.fill(false);

    try {
        while (system.load()) {
            uint64_t t = sdl.performance_counter();
            if (t >= next) {
                std::lock_guard hold(lock);
                // Loaded again under the lock, since the emulation thread may have cleared it
                // after the loop's test.
                if (system.load())
                    frame_update();
                // Counted from now, not from the missed time, so a delay is not followed by a
                // burst of updates.
                next = t + interval;
            }
            uint64_t remaining = next > t ? next - t : 0;
            // Rounded up, so that the wait is never zero and the loop does not spin: 16.67 ms
            // remaining gives 17.
            int timeout = static_cast<int>(remaining * 1000 / ticks_per_second()) + 1;
            SDL_Event event;
            // Waits without the lock, which leaves the emulation thread free to finish meanwhile.
            if (sdl.wait_event_timeout(event, timeout)) {
                std::lock_guard hold(lock);
                if (process_event(event))
                    break;
            }
        }
    } catch (const std::exception& failure) {
        // Exceptions stop here because the emulation thread must still be stopped and joined
        // below.
        set_error_text(zul::failure_text(failure));
    } catch (...) {
        report_unexpected_exception();
        set_error_text("An unexpected exception occurred.");
    }

    sdl.flush_events(SDL_FIRSTEVENT, SDL_LASTEVENT);
    {
        // Held across test and call, so that the pointer cannot be cleared in between.
        std::lock_guard hold(lock);
        if (system_t* machine = system.load())
            machine->request_stop(2);
    }
    // Must come after the lock is released: the emulation thread needs it to clear the pointer,
    // and joining under it would deadlock.
    emulation_thread.join();
    std::lock_guard hold(error_lock);
    return {restart_requested, error_text};
}

void os_interface_sdl_base_t::emulation_thread_main(string_t launch_text)
{
    set_error_text("");
    try {
        system.load()->execute(launch_text.c_str());
    } catch (const std::exception& failure) {
        set_error_text(zul::failure_text(failure));
    } catch (...) {
        report_unexpected_exception();
        set_error_text("An unexpected exception occurred.");
    }
    {
        // Code that holds the lock can rely on the pointer it loaded; the clearing waits for it.
        std::lock_guard hold(lock);
        system.store(nullptr);
    }
    // Wakes the event loop from its wait, so that it sees the cleared pointer without delay.
    post_quit();
}

void os_interface_sdl_base_t::post_quit()
{
    SDL_Event event{};
    event.type = SDL_QUIT;
    sdl.push_event(event);
}

// Expects lock to be held and a machine to be set, as run ensures.
void os_interface_sdl_base_t::frame_update()
{
    system_t* machine = system.load();
    uint64_t t = sdl.performance_counter();
    if (settings.changed())
        settings.save();

    bool scan_code_waiting = machine->keyboard && machine->keyboard->scan_code_waiting.load();
    // While the keyboard has a scan code waiting, the background pause is neither set nor lifted.
    if (!inactive && background_paused && !scan_code_waiting)
        background_paused = false;
    if (!paused.load() && inactive && auto_pause && !scan_code_waiting)
        background_paused = true;

    refresh_mouse_image_rect();
    // A captured pointer is hidden already, so the cursor is left alone then.
    if (!update_mouse_capture(t))
        update_cursor(t);
    // Redraws at least about twice a second even if the game delivers no new frame.
    if (t - last_present > ticks_per_second() / 2)
        wake();
    expire_status_lines(t);
    settle_window_rect(t);
    update_pause();

    string_t title = current_title();
    if (window_title != title) {
        window_title = title;
        sdl.set_window_title(window, window_title.c_str());
    }
}

void os_interface_sdl_base_t::update_pause()
{
    system_t* machine = system.load();
    if (!machine)
        return;
    // With neither kind of pause set, the menus decide. Any menu but the volume menu on top pauses
    // the game, and so does a dialog without a menu. With the volume menu on top the game keeps
    // running, so that changes can be heard.
    if (!background_paused && !user_paused) {
        bool menu_wants = menu_stack.empty() || menu_stack.back().menu != &volume_menu;
        if (dialog_stack.empty())
            menu_wants = menu_wants && !menu_stack.empty();
        if (menu_wants == paused.load())
            return;
        if (!menu_wants) {
            resume_game();
            return;
        }
    } else if (paused.load()) {
        return;
    }
    uint32_t level = machine->idle_request.load();
    // Raises the request to at least 4 without lowering one made meanwhile: 2 becomes 4, 5 stays
    // 5. A failed exchange reloads level, and the loop tests it again.
    while (level < 4 && !machine->idle_request.compare_exchange_weak(level, 4)) {
    }
    if (machine->running.load() && machine->cpu)
        machine->cpu->keep_running.store(0, std::memory_order_relaxed);
    pause_game();
}

void os_interface_sdl_base_t::pause_game()
{
    if (paused.load())
        return;
    paused.store(true);
    // An hour stands in for no time limit; resume_game takes the message down.
    show_status(0, 3600 * ticks_per_second(), nullptr, "Game Paused. Press any key to resume.");
    pause_message_shown = true;
    set_paused(true);
    wake();
}

void os_interface_sdl_base_t::resume_game()
{
    paused.store(false);
    // Cleared only if the pause message was put up, so another text on that line survives.
    if (pause_message_shown)
        show_status(0, 0, nullptr, nullptr);
    pause_message_shown = false;
    set_paused(false);
    wake();
}

void os_interface_sdl_base_t::stop_system(bool hide_window)
{
    dialog_stack.clear();
    menu_stack.clear();
    ui.changed = true;
    ui.children.clear();
    if (audio_device) {
        sdl.pause_audio_device(audio_device, true);
        sdl.close_audio_device(audio_device);
        audio_device = 0;
    }
    if (joystick) {
        sdl.joystick_close(joystick);
        joystick = nullptr;
    }
    if (settings.changed())
        settings.save();
    // Comes before hiding the window, which would lose the focus and with it the key releases
    // waited for here.
    wait_for_held_keys();
    if (hide_window && window)
        sdl.hide_window(window);
}

void os_interface_sdl_base_t::wait_for_held_keys()
{
    // Gives up after one second, so a key that stays down cannot block the way back.
    const uint64_t deadline = now() + ticks_per_second();
    auto any_down = [this] {
        for (bool down : keys_down)
            if (down)
                return true;
        return false;
    };
    while (now() < deadline && any_down()) {
        int timeout = static_cast<int>((deadline - now()) * 1000 / ticks_per_second()) + 1;
        SDL_Event event;
        if (!sdl.wait_event_timeout(event, timeout))
            continue;
        // Other events that arrive during this wait are discarded.
        if (event.type == SDL_KEYDOWN || event.type == SDL_KEYUP)
            keys_down[event.key.keysym.scancode & 0xFF] = event.type == SDL_KEYDOWN;
    }
}

void os_interface_sdl_base_t::exit_game(bool restart)
{
    if (system_t* machine = system.load())
        machine->request_stop(1);
    background_paused = false;
    user_paused = false;
    // Reset before update_pause, so that resume_game does not touch the status line, which gets
    // its new text right after.
    pause_message_shown = false;
    update_pause();
    show_status(0, 3600 * ticks_per_second(), nullptr, restart ? "Restarting\xE2\x80\xA6" : "Exiting\xE2\x80\xA6");
    close_all_dialogs();
    // Returned by run after the emulation thread has ended; start_system resets it for the next
    // game.
    restart_requested = restart;
    post_quit();
}
