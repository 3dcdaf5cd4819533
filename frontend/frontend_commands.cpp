/*
 * Turns command ids and key presses into front-end actions. handle_command is the centre: a switch
 * in which many cases first test the current screen state, so a command that does not fit the
 * screen does nothing. key_command maps F12 and the GUI-modifier shortcuts to ids and calls
 * handle_command directly, while key_input sends accelerators and Return through the host's
 * route_command. Longer work such as scanning, copying or verifying runs in task objects held in
 * scanner, copier and verifier, which must be stopped before they are destroyed.
 */
#include "frontend/frontend.h"

#include "host/os_interface_sdl_base.h"

namespace stdfs = std::filesystem;

namespace {

// The result owns its text, so it stays valid if the source list is rebuilt. An empty list gives
// an empty vector, which cmd_reverify uses as its test for no installed games.
std::vector<std::string> as_strings(const std::vector<zul::string_t<char>>& texts)
{
    return {texts.begin(), texts.end()};
}

} // namespace

// main_screen is read once, before a case can change the screen. After the switch control reaches
// the focus step at the end, except for icon commands, which call this method again with another
// id and return.
void frontend_t::handle_command(uint32_t id)
{
    const bool main_screen = on_main_screen();
    switch (id) {
    case cmd_close_menu:
        host->pop_menu();
        break;
    case cmd_add_games:
        if (main_screen)
            set_screen(state_add_games);
        break;
    case cmd_return:
        if (main_screen)
            set_screen(state_games);
        break;
    // The -1 asks select_variant for the copy used last time, falling back to the first entry.
    case cmd_configure_launch:
        if (state == state_games)
            select_variant(-1);
        break;
    // A plain launch passes an empty command and status. The option commands in the default case
    // call the same launch with the values config_utility returned.
    case cmd_launch:
        if (state == state_details && host_free())
            launch({}, {}, selected_variant_ref());
        break;
    case cmd_search:
        if (state == state_add_games) {
            std::vector<stdfs::path> roots;
            for (const zul::string_t<char>& root : host->game_search_roots())
                roots.emplace_back(root.c_str());
            start_scan(roots);
        }
        break;
    case cmd_options:
        if (main_screen && host_free())
            set_screen(state_options);
        break;
    case cmd_exit:
        host->pop_menu();
        // The status gets an hour's worth of ticks and is drawn at once, so it is on screen while
        // the tasks stop. stop_tasks comes before the resets, and the host is told to exit only
        // when none of the three task objects is left.
        if (scanner || copier || verifier) {
            host->show_status(0, 3600 * host->ticks_per_second(), nullptr, "Canceling operation\u2026");
            host->redraw(true);
            stop_tasks();
            verifier.reset();
            copier.reset();
            scanner.reset();
        }
        host->exit_game(false);
        break;
    // The range test depends on the order of the state enumerators: a state added between
    // state_scanning and state_reverify_done would answer this command too. Having no current task
    // also passes, so a screen without one can still move on.
    case cmd_next:
        // A task's results are read only once it has stopped.
        if (state >= state_scanning && state <= state_reverify_done &&
            !(current_task() && current_task()->state == asynchronous_task_t::running))
            advance_flow();
        break;
    case cmd_cancel:
        if (state == state_game_busy)
            cancel_game_wait();
        else
            cancel_task();
        break;
    case cmd_install:
        if (state == state_scan_offer)
            add_copy_begin();
        break;
    case cmd_delete_folder:
        if (state == state_reverify_offer && verify_index < verify_folders.size()) {
            // The folder is copied and captured by value, because the callbacks may run after this
            // case has returned and after verify_index has moved on.
            const stdfs::path folder = verify_folders[verify_index];
            const auto skip = [this] {
                verifier.reset();
                reverify_next();
            };
            // Both callbacks end in skip, so the re-verification goes on to the next folder
            // whether or not this one was deleted. The deletion comes first, then
            // replacement_done, the same order as in the uninstall path.
            when_game_free(
                replacing, folder,
                [this, folder, skip] {
                    remove_installed_copy(folders, folder);
                    replacement_done();
                    skip();
                },
                skip);
        }
        break;
    case cmd_skip_folder:
        if (state == state_reverify_offer || state == state_reverify_message) {
            verifier.reset();
            reverify_next();
        }
        break;
    case cmd_view_folder:
        if (state == state_install_folder)
            host->open_folder(install_folder(folders));
        break;
    // The default goes through install_folder_change like a folder the user picked, so it meets
    // the same suitability test and ends early if it is already the current one.
    case cmd_reset_folder:
        if (state == state_install_folder)
            install_folder_change(default_install_folder(folders));
        break;
    case cmd_set_install_folder:
        if (main_screen)
            set_screen(state_install_folder);
        break;
    case cmd_reverify:
        if (!main_screen)
            break;
        // There are three outcomes: a message if nothing is installed, a check of every folder if
        // none is unrecognized, and otherwise a question. With 12 folders and 1 unrecognized the
        // text reads "12 total games, 1 of which is".
        if (const std::vector<std::string> names = as_strings(folders_in_view()); names.empty()) {
            message_box("NO GAMES INSTALLED", "No games were found in the installation directory.", "*_O_*K", 'o',
                        nullptr, 0, {});
        } else if (unrecognized.empty()) {
            reverify_begin(names);
        } else {
            const std::string text = "VELMOX detected " + std::to_string(names.size()) + " total games, " +
                                     std::to_string(unrecognized.size()) +
                                     (unrecognized.size() == 1 ? " of which is" : " of which are") +
                                     " not recognized as official releases.\n\nDo you want to re-verify all "
                                     "installed games or just the unrecognized ones?";
            message_box("RE-VERIFY WHICH GAMES?", text.c_str(), "*_U_*nrecognized Only", 'u', "*_A_*ll Games", 'a',
                        [this](int answer) {
                            // Answer 0 is the first button. Both lists are read when the answer
                            // arrives, not when the box opens, and unrecognized is copied so that
                            // both branches yield the same vector type.
                            reverify_begin(answer == 0 ? std::vector<std::string>(unrecognized)
                                                       : as_strings(folders_in_view()));
                        });
        }
        break;
    case cmd_about:
        if (main_screen)
            host->handle_about();
        break;
    case cmd_fullscreen:
        host->toggle_fullscreen();
        break;
    case cmd_size_up:
    case cmd_size_down:
        host->step_scale(id == cmd_size_up ? 1 : -1);
        break;
    case cmd_status_tab:
    case cmd_manage_tab:
    case cmd_configure_tab:
        if (state == state_details)
            select_tab(id == cmd_status_tab ? status_tab : id == cmd_manage_tab ? manage_tab : configure_tab);
        break;
    case cmd_view_data:
    case cmd_view_install:
    case cmd_view_screenshots:
        if (state == state_details) {
            // The menu closes even if no copy turns out to be selected. The check on ref must stay
            // ahead of open_folder, whose arguments dereference ref.desc.
            host->pop_menu();
            const variant_ref_t ref = selected_variant_ref();
            if (!ref.desc || !ref.variant)
                break;
            host->open_folder(id == cmd_view_data      ? game_data_path(folders, *ref.desc)
                              : id == cmd_view_install ? game_install_path(folders, ref)
                                                       : game_screenshot_path(folders, *ref.desc));
        }
        break;
    case cmd_previous_variant:
    case cmd_next_variant:
        if (state == state_details)
            refresh_details(id == cmd_next_variant ? 1 : -1);
        break;
    case cmd_verify:
        if (state == state_details) {
            host->pop_menu();
            if (const variant_ref_t ref = selected_variant_ref(); ref.desc && ref.variant)
                reverify_begin({ref.key()});
        }
        break;
    case cmd_uninstall:
        if (state == state_details) {
            host->pop_menu();
            prelaunch_remove_game();
        }
        break;
    case cmd_refresh:
        if (main_screen) {
            // What another process's stopped replacement left goes first.
            finish_replacements(folders);
            refresh_game_list(false);
            set_screen(state_games, true);
        }
        break;
    default:
        // An icon's id is cmd_first_icon plus its index in games, so cmd_first_icon + 3 selects
        // games[3]. The bound at cmd_view_folder keeps a long list from running into the ids that
        // start there.
        if (id >= cmd_first_icon && id < cmd_first_icon + games.size() && id < cmd_view_folder) {
            // selected_game must be set before the nested call, since select_variant reads it to
            // find the group.
            selected_game = id - cmd_first_icon;
            handle_command(cmd_configure_launch);
            return;
        }
        // Options need details_config, which refresh_details fills once the copy has been
        // prepared. The id's offset from cmd_first_option tells config_utility which option was
        // chosen.
        if (id >= cmd_first_option && id <= cmd_last_option && state == state_details && details_config) {
            while (!host->menu_stack.empty())
                host->pop_menu();
            const auto [command, status] = host->config_utility(*details_config, id - cmd_first_option);
            launch(command, status, selected_variant_ref());
        }
        break;
    }
    // A button the user activated keeps no focus highlight.
    ui_element_t* focused = screen.focused_element();
    // The case above may have changed the screen, so the focused element can be null or a
    // different one. Matching the id and the button type leaves any other focus alone.
    if (focused && focused->id == int32_t(id) && dynamic_cast<ui_button_t*>(focused)) {
        focused->set_focused(false);
        host->redraw(true);
    }
}

// Returns true when the key maps to a command, even if handle_command then ignores it in the
// current state. Id 0 means no match, so a command reached from here must not have that value.
bool frontend_t::key_command(const SDL_KeyboardEvent& key)
{
    const SDL_Keycode sym = key.keysym.sym;
    const bool command = key.keysym.mod & KMOD_GUI;
    uint32_t id = 0;
    if (sym == SDLK_F12)
        id = cmd_options;
    else if (command)
        switch (sym) {
        case SDLK_a:
            id = cmd_add_games;
            break;
        case SDLK_u:
            id = cmd_options;
            break;
        case SDLK_x:
        case SDLK_F4:
            id = cmd_exit;
            break;
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            id = cmd_fullscreen;
            break;
        case SDLK_EQUALS:
            id = cmd_size_up;
            break;
        case SDLK_MINUS:
            id = cmd_size_down;
            break;
        default:
            break;
        }
    if (id == 0)
        return false;
    handle_command(id);
    return true;
}

// Accelerators are tried before the switch, so a visible element whose hotkey is x takes Alt+X
// away from the exit shortcut below. A match on a hidden element falls through to the switch
// instead.
void frontend_t::key_input(const SDL_KeyboardEvent& key)
{
    const SDL_Keycode sym = key.keysym.sym;
    // Hidden elements stay in some lists (the details page's other tabs);
    // their accelerators must not answer. An accelerator acts as a click.
    const int32_t hotkey = screen.find_hotkey(uint32_t(sym));
    if (hotkey != -1) {
        const ui_element_t* element = screen.find_element(hotkey);
        if (!element || element->visible) {
            host->route_command(uint32_t(hotkey));
            return;
        }
    }
    const bool shift = key.keysym.mod & KMOD_SHIFT;
    switch (sym) {
    case SDLK_TAB:
        move_focus(shift ? -1 : 1);
        break;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        // As a click: the host's configuration commands first.
        if (const int32_t focused = screen.focused_id(); focused != -1)
            host->route_command(uint32_t(focused));
        break;
    case SDLK_ESCAPE:
        // An escape_command of -1 means Escape does nothing on this screen.
        if (escape_command != -1)
            handle_command(uint32_t(escape_command));
        break;
    case SDLK_F5:
        handle_command(cmd_refresh);
        break;
    case SDLK_RIGHT:
    case SDLK_LEFT:
        if (state == state_games)
            select_game(sym == SDLK_RIGHT ? 1 : -1, true);
        break;
    case SDLK_DOWN:
        move_focus(1);
        break;
    case SDLK_UP:
        move_focus(-1);
        break;
    case SDLK_x:
        if (key.keysym.mod & KMOD_ALT)
            handle_command(cmd_exit);
        break;
    default:
        break;
    }
}
