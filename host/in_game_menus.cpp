/*
 * Rebuilds the in-game menus from the present state of the machine, the game and the settings.
 * Items are told apart by numeric ids; those of discs, option groups, options and utilities are
 * computed from a position, so whatever handles them must use the same sums. In a label, `*_` and
 * `_*` enclose the accelerator key. The main and configuration menus finish by giving keys to
 * items without one, and the configuration build first takes its old menus off the menu stack.
 */
#include "game/game_preparation.h"
#include "host/os_interface_sdl_base.h"
#include "host/shortcut_text.h"
#include "lib/config_file.h"
#include "board/system.h"
#include "video/hercules.h"

#include <cctype>
#include <string>

namespace {

using string_t = zul::string_t<char>;

constexpr uint16_t midi_flags = hardware_mask::mt32 | hardware_mask::gmidi;

// A group with a single choice is hidden unless that choice uses MIDI; an empty group is hidden
// too. The main and configuration menus both filter with this, so they list the same groups.
bool configurable(const option_group_t& group)
{
    return group.options.size() >= 2 || (group.options.size() == 1 && (group.options[0].audio_mask & midi_flags));
}

// `back_to_game` changes only the wording; the id stays 4205.
void add_return_items(ui_menu_t& menu, const char* back_to_game)
{
    menu.add_separator();
    menu.add_item("*_R_*eturn To Previous Menu", 999).hotkey = 'r';
    menu.add_item(back_to_game, 4205).hotkey = 'r';
}

}

void os_interface_sdl_base_t::build_main_menu()
{
    // The pointer is loaded once, so every test below sees the same machine. Without a machine or
    // its configuration, `game` and `desc` are null and the items that depend on them are left
    // out.
    system_t* machine = system.load();
    game_preparation_t* game = machine && machine->config ? machine->config->game : nullptr;
    const system_desc_t* desc = machine && machine->config ? machine->config->desc : nullptr;

    main_menu.clear();
    main_menu.add_title("IN-GAME MENU");
    main_menu.add_item(("*_O_*ptions\xE2\x80\xA6" + shortcut_suffix("O")).c_str(), 4097).hotkey = 'o';
    main_menu.add_item(("*_V_*olume Controls\xE2\x80\xA6" + shortcut_suffix("V")).c_str(), 4098).hotkey = 'v';
    if (machine && machine->hercules)
        main_menu.add_item("*_H_*ercules Monitor Color\xE2\x80\xA6", 4099).hotkey = 'h';
    if (game && game->disc_sets.size() >= 2) {
        main_menu.add_separator();
        for (uint32_t n = 1; n <= game->disc_sets.size(); ++n) {
            string_t label = n == game->current_disc ? "\xE2\x98\x91" : "\xE2\x98\x90";
            label.append_format("  Insert Disc *_%u_*", n);
            label += shortcut_suffix(std::to_string(n)).c_str();
            // 48 is the character code of "0", so disc 1 gets id 4535 and the key "1" (49).
            main_menu.add_item(label.c_str(), static_cast<int32_t>(4534 + n)).hotkey = 48 + n;
        }
    }
    if (desc && (desc->floppymenu || desc->cdrommenu))
        main_menu.add_separator();
    if (desc && desc->floppymenu)
        main_menu.add_item(("*_F_*loppy Disk Media" + shortcut_suffix("F")).c_str(), 4203).hotkey = 'f';
    if (desc && desc->cdrommenu)
        main_menu.add_item(("*_C_*D-ROM Media" + shortcut_suffix("C")).c_str(), 4204).hotkey = 'c';
    if (game) {
        bool first = true;
        for (size_t i = 0; i < game->option_groups.size(); ++i) {
            if (!configurable(game->option_groups[i]))
                continue;
            if (first)
                main_menu.add_separator();
            first = false;
            // The id uses the index in option_groups, not the number of items shown: if group 1 is
            // skipped, groups 0 and 2 get 4100 and 4102.
            main_menu.add_item((game->option_groups[i].title + "\xE2\x80\xA6").c_str(), static_cast<int32_t>(4100 + i));
        }
    }
    main_menu.add_separator();
    main_menu.add_item("About *_V_*ELMOX\xE2\x80\xA6", 4207).hotkey = 'v';
    main_menu.add_item("*_S_*how Game Data", 4211).hotkey = 's';
    main_menu.add_item("R*_e_*start Game\xE2\x80\xA6", 4209).hotkey = 'e';
    main_menu.add_item(("E*_x_*it\xE2\x80\xA6" + shortcut_suffix("X")).c_str(), 4210).hotkey = 'x';
    main_menu.add_separator();
    main_menu.add_item("*_R_*esume Game", 4205).hotkey = 'r';
    assign_accelerators(main_menu);
}

void os_interface_sdl_base_t::build_options_menu()
{
    // Taken from the window itself rather than from a stored setting; without a window the toggle
    // shows off.
    const bool fullscreen = window && (sdl.get_window_flags(window) & SDL_WINDOW_FULLSCREEN);
    options_menu.clear();
    options_menu.add_title("IN-GAME OPTIONS");
    options_menu.add_toggle("*_A_*utomatically Pause in Background", 4212, auto_pause).hotkey = 'a';
    options_menu.add_separator();
    options_menu.add_toggle(("*_S_*mooth Graphics" + shortcut_suffix("S")).c_str(), 4213, smoothing).hotkey = 's';
    options_menu.add_toggle(("*_C_*orrect Aspect Ratio" + shortcut_suffix("A")).c_str(), 4214, fix_aspect).hotkey = 'c';
    options_menu.add_toggle(("*_I_*ntegral Video Scaling" + shortcut_suffix("I")).c_str(), 4215, integral_scaling)
        .hotkey = 'i';
    options_menu.add_toggle(("*_F_*ull Screen Mode" + shortcut_suffix("Return")).c_str(), 4216, fullscreen)
        .hotkey = 'f';
    options_menu.add_separator();
    options_menu.add_item(("*_G_*row Video One Step" + shortcut_suffix("+")).c_str(), 4217).hotkey = 'g';
    options_menu.add_item(("S*_h_*rink Video One Step" + shortcut_suffix("-")).c_str(), 4218).hotkey = 'h';
    options_menu.add_item(("*_T_*ake Screenshot" + shortcut_suffix("Backspace")).c_str(), 4208).hotkey = 't';
    add_return_items(options_menu, "*_R_*esume Game");
}

void os_interface_sdl_base_t::build_volume_menu()
{
    volume_menu.clear();
    volume_menu.add_title("VOLUME CONTROLS");
    volume_menu.add_level("Master *_V_*olume", 4219, static_cast<int32_t>(master_volume)).hotkey = 'v';
    volume_menu.add_level("*_M_*IDI Volume", 4220, static_cast<int32_t>(midi_volume)).hotkey = 'm';
    volume_menu.add_level("*_C_*D-DA Volume", 4221, static_cast<int32_t>(cdda_volume)).hotkey = 'c';
    add_return_items(volume_menu, "*_R_*eturn To Game");
}

void os_interface_sdl_base_t::build_hercules_menu()
{
    // The card read the game's stored colour when it was built.
    system_t* machine = system.load();
    // Without a card the colour falls back to 0, which ticks Green. The ids do not follow the
    // colour values: 0, 1 and 2 belong to 4223, 4224 and 4222.
    const uint8_t colour = machine && machine->hercules ? machine->hercules->monitor.load() : 0;
    hercules_menu.clear();
    hercules_menu.add_title("HERCULES COLOR");
    hercules_menu.add_checkbox("*_G_*reen", 4223, colour == 0).hotkey = 'g';
    hercules_menu.add_checkbox("*_A_*mber", 4224, colour == 1).hotkey = 'a';
    hercules_menu.add_checkbox("*_W_*hite", 4222, colour == 2).hotkey = 'w';
    add_return_items(hercules_menu, "*_R_*eturn To Game");
}

uint32_t os_interface_sdl_base_t::build_config_menu(game_preparation_t& game)
{
    // The pointer is kept after the call, so `game` must outlive its use as the current
    // configuration.
    config = &game;
    // Menus about to be rebuilt leave the stack first.
    std::erase_if(menu_stack, [this](const menu_entry_t& entry) {
        // Stack entries point to menus without owning them. Clearing config_submenus below
        // destroys the submenus, and an entry left behind would dangle.
        if (entry.menu == &config_menu)
            return true;
        for (const config_submenu_t& submenu : config_submenus)
            if (entry.menu == submenu.menu.get())
                return true;
        return false;
    });
    config_menu.clear();
    config_submenus.clear();
    config_menu.add_title("CONFIGURE GAME");
    uint32_t shown = 0;
    for (size_t i = 0; i < game.option_groups.size(); ++i) {
        const option_group_t& group = game.option_groups[i];
        if (!configurable(group))
            continue;
        string_t saved;
        {
            config_section_t section(settings, game.desc->configid.c_str());
            saved = section.get_string(group.id.c_str(), "");
        }
        // The index is stored because skipped groups make a submenu's position differ from its
        // group's.
        config_submenu_t& submenu = config_submenus.emplace_back(
            config_submenu_t{std::make_unique<ui_menu_t>(), 0, static_cast<uint32_t>(i)});
        config_menu.add_item((group.title + "\xE2\x80\xA6").c_str(), static_cast<int32_t>(4100 + i));
        string_t title = group.title;
        // Only ASCII letters change ("a", 97, becomes "A", 65); the bytes of other UTF-8
        // characters lie outside the range and stay whole.
        for (int32_t k = 0; k < title.length(); ++k)
            if (title[k] >= 'a' && title[k] <= 'z')
                title[k] = static_cast<char>(title[k] - 32);
        submenu.menu->add_title(title.c_str());
        for (size_t j = 0; j < group.options.size(); ++j) {
            const option_choice_t& option = group.options[j];
            string_t label = option.name;
            if (option.audio_mask & midi_flags)
                label += "\xE2\x80\xA6";
            // Each group has 50 ids: option 3 of group 2, both counted from 0, gets 4586 + 100 + 3
            // = 4689. A 51st option would take the next group's first id.
            const uint32_t id = static_cast<uint32_t>(4586 + 50 * i + j);
            const bool selected = option.id == saved;
            submenu.menu->add_checkbox(label.c_str(), static_cast<int32_t>(id), selected);
            if (selected)
                submenu.selected = id;
        }
        submenu.menu->add_separator();
        if (ui_client) {
            submenu.menu->add_item("*_B_*ack", 999).hotkey = 'b';
        } else {
            submenu.menu->add_item("*_R_*eturn To Previous Menu", 999).hotkey = 'r';
            submenu.menu->add_item("*_R_*esume Game", 4205).hotkey = 'r';
        }
        assign_accelerators(*submenu.menu);
        ++shown;
    }
    if (!game.desc->configutils.empty()) {
        if (shown)
            config_menu.add_separator();
        uint32_t n = 0;
        for (const configutil_desc_t& utility : game.desc->configutils) {
            if (!game.evaluate_condition(utility.condition))
                continue;
            // `n` counts only the utilities whose condition holds: if the first fails, the second
            // gets 4151.
            config_menu.add_item((game.expand(utility.name) + "\xE2\x80\xA6").c_str(), static_cast<int32_t>(4151 + n));
            ++n;
        }
        shown += n;
    }
    config_menu.add_separator();
    config_menu.add_item("*_B_*ack", 999).hotkey = 'b';
    assign_accelerators(config_menu);
    return shown;
}

ui_menu_t* os_interface_sdl_base_t::config_menu_for(game_preparation_t& game)
{
    // The rebuild happens in either case; a count of 0 gives null instead of a menu with nothing
    // to configure.
    return build_config_menu(game) ? &config_menu : nullptr;
}

// Works in two passes. Keys already marked in labels are reserved first, so unmarked items cannot
// take them, wherever they stand in the menu. Each item left then gets the earliest character of
// its label that is still free.
void os_interface_sdl_base_t::assign_accelerators(ui_menu_t& menu)
{
    string_t available = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    std::vector<ui_menu_item_t*> pending;
    for (auto& item : menu.items) {
        if (item->title || item->separator)
            continue;
        const std::string& label = item->label.text;
        size_t marker = label.find("*_");
        if (marker == std::string::npos) {
            pending.push_back(item.get());
        } else if (marker + 2 < label.size()) {
            int32_t at = available.find(static_cast<char>(std::toupper(static_cast<unsigned char>(label[marker + 2]))));
            if (at >= 0)
                available.erase(at, 1);
        }
    }
    // Position is the outer loop, so all first letters are tried before any second one. With
    // "Sound" and "Speed" unmarked and S and P free, "Sound" takes S in the first round and
    // "Speed" takes P in the second. An item that finds nothing in its first ten characters stays
    // without a key.
    for (size_t p = 0; p < 10; ++p) {
        for (auto it = pending.begin(); it != pending.end();) {
            ui_menu_item_t& item = **it;
            std::string label = item.label.text;
            if (label.size() <= p) {
                it = pending.erase(it);
                continue;
            }
            const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(label[p])));
            int32_t at = available.find(c);
            if (at < 0) {
                ++it;
                continue;
            }
            available.erase(at, 1);
            item.set_label((label.substr(0, p) + "*_" + label[p] + "_*" + label.substr(p + 1)).c_str());
            // Letters are stored in lower case, like the hotkeys set by the builders above; digits
            // stay as they are.
            item.hotkey = static_cast<uint32_t>(c >= 'A' && c <= 'Z' ? c + 32 : c);
            it = pending.erase(it);
        }
    }
    menu.update();
}
