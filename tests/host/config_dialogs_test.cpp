/*
 * Follows a choice in the configuration menu to the stored settings. The fixture describes one
 * game with a Sound group of two options, builds the menu from it, and the tests send command
 * numbers and read the "game" section back. Choosing the stored option just closes the menu,
 * another one asks for a restart before anything is written, and the MT-32 option first opens the
 * MIDI menu. With a front-end client attached, the choice is stored without a question.
 */
#include "host_fixture.h"

#include "game/game_preparation.h"
#include "host/os_interface_uionly.h"
#include "lib/config_file.h"

#include <fstream>

namespace {

// Mark text expected on the menu item that is the current choice.
constexpr const char* chosen = "\xEE\x80\x81";

// A host with one plain MIDI port.
class port_host_t : public os_interface_sdl_base_t {
public:
    using os_interface_sdl_base_t::os_interface_sdl_base_t;
    // The name reappears in the MIDI menu's labels: twice with a mode for the MT-32, once without
    // for General MIDI.
    std::vector<midi_port_t> midi_port_list() override { return {{"USB MIDI", 0}}; }
};

class config_dialogs_test : public host_fixture_t {
protected:
    // config keeps a plain pointer to the description, which desc owns. The configid matches the
    // section that stored() and store() open.
    config_dialogs_test()
    {
        const std::string text = R"({ "name": "Game", "configid": "game", "osenv": "dos", "rootpath": "C:\\",
            "launch": "GAME", "variants": [ { "name": "Disk", "id": "disk", "anchorfiles": [ "GAME.EXE" ] } ] })";
        desc = std::make_unique<system_desc_t>(text.data(), text.size());
        config.desc = desc.get();
        config.definition.configid = "game";
    }
    // The order matters: the preparation needs the host, and the option group must be in place
    // before the menu is built from it. Within group 0, AdLib is option 0 (command 4586) and
    // Roland option 1 (command 4587).
    port_host_t& game_host()
    {
        port_host_t& h = bound_host<port_host_t>();
        game = std::make_unique<game_preparation_t>(h, settings, variant_ref_t{desc.get(), &desc->variants[0], 0},
                                                    "/i", "/d");
        game->option_groups.push_back({"Sound", "sound", {{"AdLib", "adlib"}, {"Roland", "mt32", hardware_mask::mt32}}});
        config.game = game.get();
        h.build_config_menu(*game);
        return h;
    }
    // Opens the section anew on each call, so it sees what the host wrote meanwhile; a missing key
    // reads as an empty string.
    std::string stored(const char* key)
    {
        config_section_t section(settings, "game");
        return section.get_string(key, "");
    }
    void store(const char* key, const char* value)
    {
        config_section_t section(settings, "game");
        section.set_string(key, value);
    }
    // Separators are left out but the title is kept, so index 0 is the heading and index 3 the
    // first port when one sound font is listed.
    static std::vector<std::string> labels(ui_menu_t& menu)
    {
        std::vector<std::string> all;
        for (const auto& item : menu.items)
            if (!item->separator)
                all.push_back(item->label.text);
        return all;
    }
    void touch(const std::filesystem::path& path) { std::ofstream(path) << "x"; }

    // Declared before game, and so destroyed after it, because the game's variant reference points
    // into this description.
    std::unique_ptr<system_desc_t> desc;
    std::unique_ptr<game_preparation_t> game;
};

TEST_F(config_dialogs_test, the_stored_option_only_closes_and_another_asks_for_a_restart)
{
    port_host_t& h = game_host();
    store("sound", "adlib");
    h.push_menu(*h.config_submenus[0].menu, 0);
    h.handle_common_command(4586);  // AdLib again
    EXPECT_TRUE(h.menu_stack.empty());
    EXPECT_TRUE(h.dialog_stack.empty());

    // The device already matches, but the stored sound is still adlib, so choosing option 1 of
    // group 0 counts as a change and must ask.
    store("mt32config", "oplmidi");
    h.handle_config_change(0, 1, "oplmidi");
    ASSERT_EQ(h.dialog_stack.size(), 1u);
    EXPECT_EQ(h.dialog_stack[0].box->title.text, "RESTART GAME?");
    h.finish_dialog(1);  // Cancel
    EXPECT_EQ(stored("sound"), "adlib");
    EXPECT_EQ(machine.state.load(), 0u);

    // The first button confirms: the option and its device are stored together and the restart is
    // requested.
    h.handle_config_change(0, 1, "mt32emu");
    h.finish_dialog(0);
    EXPECT_EQ(stored("sound"), "mt32");
    EXPECT_EQ(stored("mt32config"), "mt32emu");
    EXPECT_TRUE(h.restart_requested);
}

TEST_F(config_dialogs_test, a_midi_option_opens_its_menu_with_fonts_ports_and_the_emulator_only_when_complete)
{
    port_host_t& h = game_host();
    const std::filesystem::path data = folder / "sounddata";
    std::filesystem::create_directories(data);
    touch(data / "gm.sf2");
    // Folder and letter case differ from the file on disk, so this entry can match gm.sf2 only by
    // its name with case ignored.
    store("mt32config", "/Fonts/GM.SF2");
    h.handle_common_command(4587);
    ASSERT_EQ(h.menu_stack.size(), 1u);
    EXPECT_EQ(h.menu_stack.back().menu, &h.midi_menu);
    EXPECT_EQ(labels(h.midi_menu),
              (std::vector<std::string>{"ROLAND MT-32 CONFIGURATION", "Emulator: OPL MIDI (GMIDI)",
                                        "SoundFont: gm.sf2", "MIDI Port: USB MIDI (GMIDI mode)",
                                        "MIDI Port: USB MIDI (MT-32 mode)", "*_R_*eturn To Configuration"}));
    EXPECT_EQ(h.ui.focused_id(), 4330);  // the stored font, by its file name
    EXPECT_EQ(h.midi_menu.items[size_t(h.midi_menu.item_index(4330))]->mark.text, chosen);

    // The emulator needs the library and both ROMs.
    h.mt32emu_library = &h;
    touch(data / "mt32_control.rom");
    uint32_t focus = 999;
    h.build_midi_menu(true, focus);
    // item_index is negative for a command the menu lacks: with the library and the control ROM
    // alone, the emulator is not offered.
    EXPECT_LT(h.midi_menu.item_index(4329), 0);
    touch(data / "mt32_pcm.rom");
    h.build_midi_menu(true, focus);
    EXPECT_GE(h.midi_menu.item_index(4329), 0);
    h.mt32emu_library = nullptr;

    // General MIDI lists the port once.
    h.build_midi_menu(false, focus);
    EXPECT_EQ(labels(h.midi_menu).at(3), "MIDI Port: USB MIDI");
    EXPECT_LT(h.midi_menu.item_index(4485), 0);

    // Choosing a port asks for the restart with the port's label.
    h.pending_config_change = {0, 1};
    h.build_midi_menu(true, focus);
    h.handle_common_command(4382);
    h.finish_dialog(0);
    // The stored value is the label without its "MIDI Port: " prefix, and the mode stays part of
    // it.
    EXPECT_EQ(stored("mt32config"), "USB MIDI (MT-32 mode)");
}

TEST_F(config_dialogs_test, the_front_end_stores_at_once_and_marks_the_new_choice)
{
    port_host_t& h = game_host();
    os_interface_uionly_t client(h);
    // The front end runs without a game system; the menu is then rebuilt with the client in place.
    h.system = nullptr;
    h.ui_client = &client;
    h.build_config_menu(*game);
    h.push_menu(h.config_menu, 0);
    h.handle_common_command(4100);
    EXPECT_EQ(h.menu_stack.size(), 2u);
    h.handle_common_command(4586);
    EXPECT_EQ(stored("sound"), "adlib");
    // Only the submenu closes. The main menu stays open, and no restart dialog has to be answered
    // before the value is stored.
    EXPECT_EQ(h.menu_stack.size(), 1u);
    EXPECT_EQ(h.config_submenus[0].selected, 4586u);
    ui_menu_t& submenu = *h.config_submenus[0].menu;
    EXPECT_EQ(submenu.items[size_t(submenu.item_index(4586))]->mark.text, chosen);
    // The client is a local object and goes away before the host does, so the pointer must not
    // outlast this test.
    h.ui_client = nullptr;
}

}  // namespace
