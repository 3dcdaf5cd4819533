/*
 * Carries a change of a game option from the menu into the settings, asking for a MIDI device
 * first when the option uses one. handle_config_change parks such a choice in
 * pending_config_change and shows the menu from build_midi_menu; handle_midi_choice turns the
 * picked id back into a value and calls handle_config_change again with it. That second pass
 * stores both values, at once under ui_client and otherwise after a restart is agreed to. Menu ids
 * are a base plus a list position, so the lists must not change between building the menu and the
 * pick.
 */
#include "fs/filesystem_collection.h"
#include "game/game_folders.h"
#include "game/game_preparation.h"
#include "host/os_interface_sdl_base.h"
#include "lib/config_file.h"

#include <cctype>

namespace {

using string_t = zul::string_t<char>;

constexpr uint16_t midi_flags = hardware_mask::mt32 | hardware_mask::gmidi;

// Works byte by byte; the cast to unsigned char is needed because tolower is undefined for
// negative values other than EOF.
string_t lower_case(const string_t& text)
{
    string_t lower = text;
    for (int32_t k = 0; k < lower.length(); ++k)
        lower[k] = static_cast<char>(std::tolower(static_cast<unsigned char>(lower[k])));
    return lower;
}

// The last component of a stored path, whichever separator it uses.
string_t file_name_part(const string_t& path)
{
    const size_t at = path.find_last_of("/\\");
    return at == std::string::npos ? path : string_t(path.substr(at + 1).c_str());
}

// When both flags are set MT-32 wins, which agrees with the menu that handle_config_change asks
// build_midi_menu for.
const char* midi_key(uint16_t flags) { return flags & hardware_mask::mt32 ? "mt32config" : "gmidiconfig"; }

}

// Gives null when no configuration is loaded or either index is out of range. The pointer leads
// into config and is good only while its option lists stay as they are.
const option_choice_t* os_interface_sdl_base_t::config_option(uint32_t c, uint32_t o)
{
    if (!config || c >= config->option_groups.size() || o >= config->option_groups[c].options.size())
        return nullptr;
    return &config->option_groups[c].options[o];
}

void os_interface_sdl_base_t::handle_config_change(uint32_t c, uint32_t o, const char* midi_value)
{
    const option_choice_t* option = config_option(c, o);
    if (!option)
        return;
    const uint16_t flags = option->audio_mask & midi_flags;
    // The first pass stops here with nothing stored. It keeps the two indices, and the second pass
    // looks the option up again from them.
    if (!midi_value && flags) {
        pending_config_change = {c, o};
        uint32_t focus = 999;
        build_midi_menu(flags & hardware_mask::mt32, focus);
        push_menu(midi_menu, focus);
        return;
    }
    const string_t group_id = config->option_groups[c].id;
    const string_t option_id = option->id;
    const string_t midi = midi_value ? midi_value : "";
    const string_t configid = config->desc->configid;
    string_t stored, stored_midi;
    {
        config_section_t section(settings, configid.c_str());
        stored = section.get_string(group_id.c_str(), "");
        if (midi_value)
            stored_midi = section.get_string(midi_key(flags), "");
    }
    // Nothing would change, so no restart is asked for. The MIDI value counts only in a pass that
    // brings one.
    if (stored == option_id && (!midi_value || midi == stored_midi)) {
        pop_menu();
        return;
    }
    // Captures copies of the strings, because it may run from the dialog's answer after the locals
    // here are gone. An empty MIDI value leaves the stored device untouched.
    auto store = [this, configid, group_id, option_id, midi, flags] {
        config_section_t section(settings, configid.c_str());
        section.set_string(group_id.c_str(), option_id.c_str());
        if (!midi.empty())
            set_midi_config(section, flags, midi.c_str());
    };
    if (!ui_client) {
        message_box("RESTART GAME?", "Changing configuration settings requires a restart. Do you wish to restart now?",
                    "*_R_*estart", 'r', "*_C_*ancel", 'c', [this, store](int answer) {
                        // Answer 0 is the restart button; any other answer leaves the settings as
                        // they were. The save comes before exit_game so that the new values are on
                        // file for the restart.
                        if (answer != 0)
                            return;
                        store();
                        if (settings.changed())
                            settings.save();
                        exit_game(true);
                    });
        return;
    }
    store();
    pop_menu();
    // A pass with a MIDI value has the MIDI menu lying on top of the option's menu, so two menus
    // are closed.
    if (!midi.empty())
        pop_menu();
    for (config_submenu_t& submenu : config_submenus) {
        if (submenu.group != c)
            continue;
        const std::vector<option_choice_t>& options = config->option_groups[c].options;
        for (size_t i = 0; i < options.size(); ++i) {
            // Each group has a block of 50 ids: option 3 of group 2 is 4586 + 100 + 3 = 4689.
            // Options without an item in the menu are skipped.
            const uint32_t id = static_cast<uint32_t>(4586 + 50 * c + i);
            const int32_t index = submenu.menu->item_index(static_cast<int32_t>(id));
            if (index < 0)
                continue;
            // Every item present is marked anew, so the previously selected one loses its mark.
            const bool selected = options[i].id == option_id;
            submenu.menu->items[static_cast<size_t>(index)]->set_shortcut(selected ? "\xEE\x80\x81" : "\xEE\x80\x80");
            if (selected)
                submenu.selected = id;
        }
    }
    if (settings.changed())
        settings.save();
}

void os_interface_sdl_base_t::refresh_midi_lists(filesystem_collection_t& sound_data)
{
    soundfont_names = soundfont_files(sound_data);
    mt32_ports.clear();
    gmidi_ports.clear();
    const std::vector<midi_port_t> ports = midi_port_list();
    for (uint32_t i = 0; i < ports.size(); ++i) {
        const string_t& name = ports[i].name;
        // Kind 2 goes only into the MT-32 list, and kind 1 into both lists in GMIDI mode. A port
        // of any other kind is offered to MT-32 games twice, once for each mode. The entries keep
        // the port's position in the full list.
        if (ports[i].kind == 2) {
            mt32_ports.push_back({i, name + " (MT-32 mode)"});
        } else if (ports[i].kind == 1) {
            gmidi_ports.push_back({i, name});
            mt32_ports.push_back({i, name + " (GMIDI mode)"});
        } else {
            gmidi_ports.push_back({i, name});
            mt32_ports.push_back({i, name + " (GMIDI mode)"});
            mt32_ports.push_back({i, name + " (MT-32 mode)"});
        }
    }
}

// Rebuilds the shared midi_menu and returns a reference to it. focus changes only when an entry
// matches the saved value, so the caller presets it to 999, the return item.
ui_menu_t& os_interface_sdl_base_t::build_midi_menu(bool mt32, uint32_t& focus)
{
    filesystem_collection_t sound_data;
    mount_sound_data(sound_data, folders());
    refresh_midi_lists(sound_data);
    string_t current;
    if (config) {
        config_section_t section(settings, config->desc->configid.c_str());
        current = section.get_string(mt32 ? "mt32config" : "gmidiconfig", "");
    }
    const string_t lower = lower_case(current);
    auto choice = [&](const char* label, uint32_t id, bool selected) {
        midi_menu.add_checkbox(label, static_cast<int32_t>(id), selected);
        if (selected)
            focus = id;
    };

    midi_menu.clear();
    midi_menu.add_title(mt32 ? "ROLAND MT-32 CONFIGURATION" : "GENERAL MIDI CONFIGURATION");
    // Munt is offered only when its library and both ROMs are present.
    if (mt32 && mt32emu_library && sound_data.exists(dospath_t("C:\\mt32_pcm.rom")) &&
        sound_data.exists(dospath_t("C:\\mt32_control.rom")))
        choice("Emulator: Munt (mt32emu)", 4329, lower == "mt32emu");
    choice("Emulator: OPL MIDI (GMIDI)", 4432, lower == "oplmidi");
    if (!soundfont_names.empty()) {
        midi_menu.add_separator();
        // The saved value may be a full path, so only its last component is compared, ignoring
        // case: "/sounds/GM.SF2" selects the entry "gm.sf2".
        const string_t wanted = file_name_part(lower);
        for (uint32_t n = 0; n < soundfont_names.size(); ++n)
            choice(("SoundFont: " + soundfont_names[n]).c_str(), (mt32 ? 4330 : 4433) + n,
                   lower_case(soundfont_names[n]) == wanted);
    }
    const std::vector<midi_port_entry_t>& ports = mt32 ? mt32_ports : gmidi_ports;
    if (!ports.empty()) {
        midi_menu.add_separator();
        for (uint32_t n = 0; n < ports.size(); ++n)
            choice(("MIDI Port: " + ports[n].label).c_str(), (mt32 ? 4381 : 4484) + n, ports[n].label == current);
    }
    midi_menu.add_separator();
    midi_menu.add_item("*_R_*eturn To Configuration", 999).hotkey = 'r';
    return midi_menu;
}

// The MT-32 and General MIDI menus use separate id ranges, so the id alone tells which list to
// index: 4383 is mt32_ports[2]. Ports are passed on by label, mode suffix included, which is the
// text build_midi_menu compares later. Returns false for an id that is not a device choice.
bool os_interface_sdl_base_t::handle_midi_choice(uint32_t id)
{
    auto choose = [this](const string_t& value) {
        handle_config_change(pending_config_change.first, pending_config_change.second, value.c_str());
        return true;
    };
    if (id == 4432)
        return choose("oplmidi");
    if (id == 4329)
        return choose("mt32emu");
    if (id >= 4330 && id < 4330 + soundfont_names.size())
        return choose(soundfont_names[id - 4330]);
    if (id >= 4381 && id < 4381 + mt32_ports.size())
        return choose(mt32_ports[id - 4381].label);
    if (id >= 4433 && id < 4433 + soundfont_names.size())
        return choose(soundfont_names[id - 4433]);
    if (id >= 4484 && id < 4484 + gmidi_ports.size())
        return choose(gmidi_ports[id - 4484].label);
    return false;
}

// n counts only the utilities whose condition holds. If the first and third of three qualify, n =
// 1 passes the first, skips the second and returns the third. When too few qualify, both strings
// are empty.
std::pair<string_t, string_t> os_interface_sdl_base_t::config_utility(game_preparation_t& game, uint32_t n)
{
    for (const configutil_desc_t& utility : game.desc->configutils) {
        if (!game.evaluate_condition(utility.condition))
            continue;
        if (n-- == 0)
            return {game.expand(utility.launch), game.expand(utility.message)};
    }
    return {};
}
