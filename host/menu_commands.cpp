/*
 * Turns key presses and menu choices into numbered commands and carries them out. While a machine
 * exists, a key goes to handle_hotkey, which maps it to a command id; otherwise the front end's
 * client gets it. route_command picks the handler by the same test, and both routes share
 * handle_common_command for links, configuration and MIDI choices. Open menus sit on menu_stack,
 * where each entry keeps the focus to restore when it is popped. The option commands change one
 * setting, update the item's mark and save the window settings.
 */
#include "dos/cdrom.h"
#include "game/game_folders.h"
#include "game/game_preparation.h"
#include "game/system_config.h"
#include "host/os_interface_sdl_base.h"
#include "host/os_interface_uionly.h"
#include "lib/config_file.h"
#include "board/keyboard.h"
#include "board/system.h"
#include "video/hercules.h"
#include "video/video_system.h"

namespace {

// KMOD_GUI is the mask of both GUI keys, so either one counts as the command key.
constexpr uint32_t command_keys = KMOD_GUI;

const char* check_mark(bool on) { return on ? "\xE2\x98\x91" : "\xE2\x98\x90"; }

// A menu without the item gives a negative index and is left as it is, so callers need not check
// which items were built.
void set_mark(ui_menu_t& menu, uint32_t id, const char* text)
{
    int32_t index = menu.item_index(static_cast<int32_t>(id));
    if (index >= 0)
        menu.items[static_cast<size_t>(index)]->set_shortcut(text);
}

// The command of a key pressed with the command key and without shift
// (4096 and up), or 0.
uint32_t command_key_id(SDL_Keycode key, bool shift, const system_desc_t* desc)
{
    // The digits map to nine consecutive ids: '1' gives 4535, '3' gives 4537 and '9' gives 4543.
    if (key >= '1' && key <= '9')
        return static_cast<uint32_t>(4535 + (key - '1'));
    switch (key) {
    case SDLK_BACKSPACE: return 4208;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return 4216;
    case SDLK_MINUS: return 4218;
    case SDLK_EQUALS: return 4217;
    case SDLK_a: return shift ? 0 : 4214;
    // The media shortcuts depend on the game's description; without one, or without that menu, the
    // key has no command.
    case SDLK_c: return desc && desc->cdrommenu ? 4204 : 0;
    case SDLK_f: return desc && desc->floppymenu ? 4203 : 0;
    // The floppy menu shows this shortcut for its combined item.
    case SDLK_0: return desc && desc->floppymenu ? 4225 : 0;
    case SDLK_i: return 4215;
    case SDLK_o: return 4097;
    case SDLK_p: return 4206;
    case SDLK_s: return 4213;
    case SDLK_u: return 4096;
    case SDLK_v: return shift ? 0 : 4098;
    case SDLK_x:
    case SDLK_F4: return 4210;
    default: return 0;
    }
}

}

// SDL builds these keycodes from a scancode with bit 30 set: E0h to E7h run from left Ctrl to
// right GUI, and 39h is Caps Lock.
bool os_interface_sdl_base_t::is_modifier_key(SDL_Keycode key)
{
    return (key >= 0x400000E0 && key <= 0x400000E7) || key == 0x40000039;
}

bool os_interface_sdl_base_t::handle_key(const SDL_KeyboardEvent& key)
{
    if (system.load())
        return handle_hotkey(key);
    return ui_client && ui_client->key_command(key);
}

// Returns true only when a command was carried out. F12 opens the main menu without the command
// key; everything else needs it.
bool os_interface_sdl_base_t::handle_hotkey(const SDL_KeyboardEvent& key)
{
    system_t* machine = system.load();
    const SDL_Keycode code = key.keysym.sym;
    if (code == SDLK_F12) {
        handle_menu_command(4096);
        return true;
    }
    if (!(key.keysym.mod & command_keys))
        return false;
    const bool shift = key.keysym.mod & KMOD_SHIFT;
    uint32_t id = 0;
    if (shift && code == SDLK_v) {
        step_stats(2, 4);
    } else if (shift && code == SDLK_a) {
        step_stats(3, 2);
    } else if (shift && code == SDLK_c) {
        // Undocumented: steps the speed level with the CPU figures.
        if (stats_mode != 1) {
            // Successive presses show pages 0, 1 and 2 at speed levels 1, 2 and 3. The fourth
            // press brings the page to 3, which ends the mode.
            stats_mode = 1;
            stats_page = 0;
            machine->set_speed_level(1);
        } else if (++stats_page == 3) {
            stats_mode = 0;
            machine->set_speed_level(4);
        } else {
            machine->set_speed_level(stats_page + 1u);
        }
    } else {
        id = command_key_id(code, shift, machine->config ? machine->config->desc : nullptr);
    }
    // Outside mode 1 the speed level goes back to 0, so switching to another statistics mode or
    // giving an ordinary command cannot leave a stepped level behind.
    if (stats_mode != 1)
        machine->set_speed_level(0);
    // The statistics shortcuts leave the id at 0, so they return false just like keys that have no
    // command.
    if (!id)
        return false;
    // A menu or box opened by the command may take the key-up events, so the machine's keys are
    // released first and none stays held.
    if (machine->keyboard)
        machine->keyboard->release_all();
    route_command(id);
    return true;
}

// The first press selects the mode at page 0 and later ones advance it. With 4 pages, presses one
// to four show pages 0 to 3, and the fifth reaches 4 and switches the statistics off. The page
// left at 4 does no harm, because the next start sets it to 0.
uint8_t os_interface_sdl_base_t::step_stats(uint8_t mode, uint8_t page_count)
{
    if (stats_mode != mode) {
        stats_mode = mode;
        stats_page = 0;
        return 0;
    }
    if (++stats_page == page_count)
        stats_mode = 0;
    return stats_page;
}

// The client sees only what handle_common_command declines. With a machine, handle_menu_command
// makes that same call itself, after its own ids.
void os_interface_sdl_base_t::route_command(uint32_t id)
{
    if (system.load())
        handle_menu_command(id);
    else if (ui_client && !handle_common_command(id))
        ui_client->handle_command(id);
}

// With a menu open the item's mark already shows the new state, so the text appears only when the
// stack is empty, for three seconds.
void os_interface_sdl_base_t::command_status(const char* text)
{
    system_t* machine = system.load();
    if (machine && menu_stack.empty())
        machine->show_status(-1, 3 * ticks_per_second(), "%s", text);
}

// The focus is read before update_layers changes it; pop_menu hands the saved value back.
void os_interface_sdl_base_t::push_menu(ui_menu_t& menu, uint32_t focus)
{
    menu_stack.push_back({&menu, static_cast<uint32_t>(ui.focused_id())});
    update_layers(focus);
}

void os_interface_sdl_base_t::pop_menu()
{
    if (menu_stack.empty())
        return;
    uint32_t focus = menu_stack.back().saved_focus;
    menu_stack.pop_back();
    update_layers(focus);
}

// Item 999 goes back one menu and 4205 closes them all, so exactly one of them is shown. Over the
// main or configuration menu the submenu is stacked and offers 999. Opened any other way, it
// replaces the whole stack and offers 999 only if a front end client exists. A focus of 0 selects
// whichever of the two is shown.
void os_interface_sdl_base_t::open_submenu(ui_menu_t& menu, uint32_t focus)
{
    if (!menu_stack.empty() && (menu_stack.back().menu == &main_menu || menu_stack.back().menu == &config_menu)) {
        menu.show_item(999, true);
        menu.show_item(4205, false);
        push_menu(menu, focus ? focus : 999);
        return;
    }
    menu_stack.clear();
    menu.show_item(999, ui_client != nullptr);
    menu.show_item(4205, ui_client == nullptr);
    push_menu(menu, focus ? focus : ui_client ? 999 : 4205);
}

void os_interface_sdl_base_t::process_close()
{
    const uint64_t t = sdl.performance_counter();
    // The time is stored even for a request that is then ignored, so a run of requests less than a
    // quarter second apart raises one box at most.
    const uint64_t previous = std::exchange(last_close_request, t);
    // One user action can deliver two close requests.
    if (t - previous < ticks_per_second() / 4)
        return;
    message_box("EXIT GAME?", "Exiting will lose any unsaved progress. Are you sure you want to exit now?",
                "E*_x_*it", 'x', "*_C_*ancel", 'c', [this](int answer) {
                    // Only answer 0, the first button, acts; the box returns its answer later
                    // through this callback, so nothing after message_box may rely on it.
                    if (answer == 0)
                        exit_game(false);
                });
}

void os_interface_sdl_base_t::handle_restart()
{
    message_box("RESTART GAME?", "Restarting will lose any unsaved progress. Are you sure you want to restart now?",
                "*_R_*estart", 'r', "*_C_*ancel", 'c', [this](int answer) {
                    if (answer == 0)
                        exit_game(true);
                });
}

// Closes both the colour menu and the menu it was opened from; if it was opened directly, the
// second pop finds an empty stack and does nothing. The marks are updated even when the machine
// has no Hercules card.
void os_interface_sdl_base_t::set_hercules_colour(uint32_t colour)
{
    pop_menu();
    pop_menu();
    system_t* machine = system.load();
    if (machine && machine->hercules)
        machine->hercules->set_monitor(colour);
    set_mark(hercules_menu, 4222, colour == 2 ? "\xEE\x80\x81" : "\xEE\x80\x80");
    set_mark(hercules_menu, 4223, colour == 0 ? "\xEE\x80\x81" : "\xEE\x80\x80");
    set_mark(hercules_menu, 4224, colour == 1 ? "\xEE\x80\x81" : "\xEE\x80\x80");
}

// In each case the mark is set before update_layers rebuilds the layers, and keep_focus leaves the
// user on the same item.
void os_interface_sdl_base_t::toggle_option(uint32_t id)
{
    system_t* machine = system.load();
    switch (id) {
    case 4212:
        auto_pause = !auto_pause;
        set_mark(options_menu, id, check_mark(auto_pause));
        save_window_settings();
        update_layers(keep_focus);
        break;
    case 4213:
        smoothing = !smoothing;
        set_mark(options_menu, id, check_mark(smoothing));
        save_window_settings();
        update_layers(keep_focus);
        wake();
        command_status(smoothing ? "Graphics Smoothing Enabled" : "Graphics Smoothing Disabled");
        break;
    case 4214: {
        const uint64_t native = machine && machine->video ? machine->video->native_size() : 0;
        // The native size packs the width into the low 32 bits and the height into the high 32.
        const uint32_t w = static_cast<uint32_t>(native), h = static_cast<uint32_t>(native >> 32);
        // A 4:3 picture needs no correction: 640 by 480 gives 1920 on both sides and stops here,
        // while 320 by 200 gives 960 against 800 and goes on. Without video both sides are 0,
        // which stops here too.
        if (3 * w == 4 * h)
            break;
        // The client area and the old picture must be measured before fix_aspect flips, for
        // comparison with the picture afterwards.
        const SDL_Rect client = window_client_rect();
        const SDL_Rect before = game_image_rect();
        fix_aspect = !fix_aspect;
        wake();
        const SDL_Rect after = game_image_rect();
        // A fullscreen or maximized window keeps its size. Otherwise the window is refitted when
        // the picture's width changed or the old picture filled the client height.
        if (!(sdl.get_window_flags(window) & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_MAXIMIZED)) &&
            (after.w != before.w || before.h >= client.h)) {
            const SDL_Point display = display_size();
            // The width stays and the height follows the display's proportions: a picture 960 wide
            // with a display size of 640 by 480 gives 480 * 960 / 640 = 720. Multiplying first
            // keeps the precision, and the lower bound of 1 prevents division by zero.
            sdl.set_window_size(window, client.w, display.y * before.w / std::max(display.x, 1));
        }
        save_window_settings();
        command_status(fix_aspect ? "Corrected Aspect Ratio" : "Uncorrected Aspect Ratio");
        set_mark(options_menu, id, check_mark(fix_aspect));
        update_layers(keep_focus);
        break;
    }
    case 4215:
        integral_scaling = !integral_scaling;
        set_mark(options_menu, id, check_mark(integral_scaling));
        update_layers(keep_focus);
        wake();
        save_window_settings();
        command_status(integral_scaling ? "Integral Video Scaling Enabled" : "Integral Video Scaling Disabled");
        break;
    case 4216: {
        // The current mode is read from the window itself, not from a stored flag, and the mark is
        // set for the mode about to be entered.
        const bool fullscreen = !(sdl.get_window_flags(window) & SDL_WINDOW_FULLSCREEN);
        set_mark(options_menu, id, check_mark(fullscreen));
        set_window_mode(fullscreen, false);
        update_layers(keep_focus);
        save_window_settings();
        break;
    }
    default: break;
    }
}

void os_interface_sdl_base_t::handle_menu_command(uint32_t id)
{
    system_t* machine = system.load();
    switch (id) {
    case 4096: {
        {
            config_section_t global(settings);
            global.set_bool("uihelp3", false);
        }
        const system_desc_t* desc = machine && machine->config ? machine->config->desc : nullptr;
        // The floppy item is hidden only for a game known to run on win32; without a description
        // it stays.
        main_menu.show_item(4203, !desc || desc->osenv != osenv_t::win32);
        push_menu(main_menu, 4205);
        break;
    }
    case 4097: {
        const uint64_t native = machine && machine->video ? machine->video->native_size() : 0;
        // This is the same 4:3 test as in toggle_option, so the aspect item is offered only where
        // the command would have an effect.
        options_menu.show_item(4214, 3 * static_cast<uint32_t>(native) != 4 * static_cast<uint32_t>(native >> 32));
        open_submenu(options_menu, 0);
        break;
    }
    case 4098:
        // The sliders for MIDI and CD audio appear only when the machine has such a source; the
        // focus starts on 4219, which is not hidden here.
        volume_menu.show_item(4220, machine && machine->midi);
        volume_menu.show_item(4221, machine && machine->cdrom && machine->cdrom->get_cdda_generator(false));
        open_submenu(volume_menu, 4219);
        break;
    case 4099: {
        const uint8_t colour = machine && machine->hercules ? machine->hercules->monitor.load() : 0;
        // The focus starts on the colour in use: 2 is item 4222, 1 is 4224, and 0 or no card is
        // 4223.
        open_submenu(hercules_menu, colour == 1 ? 4224 : colour == 2 ? 4222 : 4223);
        break;
    }
    case 4203:
    case 4204:
        open_submenu(build_media_menu(id == 4204), 0);
        break;
    case 4205:
        menu_stack.clear();
        update_layers(keep_focus);
        break;
    case 4206:
        // Pausing is refused while a box or menu is open.
        if (machine && dialog_stack.empty() && menu_stack.empty()) {
            user_paused = true;
            update_pause();
        }
        break;
    case 4207: handle_about(); break;
    case 4208: take_screenshot(); break;
    case 4209: handle_restart(); break;
    case 4210: ask_close(); break;
    case 4211:
        if (machine && machine->config && machine->config->desc)
            open_folder(game_data_path(user_folders_t{user_folder, program_folder, settings, filesystems},
                                       *machine->config->desc));
        break;
    case 4212:
    case 4213:
    case 4214:
    case 4215:
    case 4216: toggle_option(id); break;
    case 4217: step_scale(1); break;
    case 4218: step_scale(-1); break;
    case 4222: set_hercules_colour(2); break;
    case 4223: set_hercules_colour(0); break;
    case 4224: set_hercules_colour(1); break;
    case 4225: select_media(false, -1); break;
    case 4277: select_media(true, -1); break;
    case 999: pop_menu(); break;
    default:
        // The shared handler goes first, and only ids it declines are tried as disc and image
        // commands.
        if (!handle_common_command(id))
            handle_media_command(id);
        break;
    }
}

// Returns false for an id it does not own, which lets the caller try its next handler. Ids 4100 to
// 4150 open a configuration submenu, 4586 to 7085 choose an option, and the rest from 4151 up are
// offered to the MIDI menu.
bool os_interface_sdl_base_t::handle_common_command(uint32_t id)
{
    if (id == uint32_t(ui_link_id)) {
        open_focused_link();
        return true;
    }
    if (id < 4100)
        return false;
    if (id < 4151) {
        // Items carry the group's index among all groups, shown or not.
        for (config_submenu_t& submenu : config_submenus)
            if (submenu.group == id - 4100) {
                open_submenu(*submenu.menu, submenu.selected);
                return true;
            }
        return false;
    }
    if (id >= 4586 && id <= 7085) {
        // Each group owns 50 consecutive ids, so 4690 is 104 past the base and means group 2,
        // option 4. An option that does not exist still counts as handled, so the id goes no
        // further.
        const uint32_t c = (id - 4586) / 50, o = (id - 4586) % 50;
        if (config_option(c, o))
            handle_config_change(c, o, nullptr);
        return true;
    }
    return handle_midi_choice(id);
}

void os_interface_sdl_base_t::open_focused_link()
{
    ui_element_t* focused = ui.focused_element();
    // The cast gives null both for no focus and for an element that is not text.
    auto* text = dynamic_cast<ui_text_element_t*>(focused);
    if (!text)
        return;
    const int32_t link = text->hovered_link;
    string_t target;
    // A negative or outdated link index leaves the target empty, and open_link does nothing with
    // an empty target.
    if (link >= 0 && static_cast<size_t>(link) < text->link_targets.size())
        target = text->link_targets[static_cast<size_t>(link)].c_str();
    open_link(target);
}

void os_interface_sdl_base_t::open_link(const string_t& target)
{
    auto starts = [&](const char* prefix) { return target.rfind(prefix, 0) == 0; };
    if (starts("http:") || starts("https:") || starts("mailto:")) {
        string_t url = target;
        // A mail link with a subject gets the report identity added at its end, as in " [7]" for
        // uid 7; a uid of 0 means there is none.
        if (starts("mailto:") && target.find("subject=") >= 0 && uid != 0)
            url.append_format(" [%u]", uid);
        open_url(url.c_str());
        return;
    }
    if (starts("Telemetry:")) {
        // The last character decides: N switches telemetry off, anything else on. The box is then
        // closed and built again so that it shows the new state.
        set_telemetry(!target.empty() && target.back() != 'N');
        if (!dialog_stack.empty())
            close_top_dialog();
        handle_about();
        return;
    }
    // Box texts carry file names and error texts from outside; only a
    // folder is shown, since opening a file would start its handler.
    std::error_code error;
    // The overload taking an error code reports an unreadable path as false instead of throwing.
    if (!target.empty() && std::filesystem::is_directory(target.c_str(), error))
        open_folder(target.c_str());
}
