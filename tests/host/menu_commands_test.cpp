#include "host_fixture.h"

#include "game/game_preparation.h"
#include "host/os_interface_uionly.h"
#include "video/hercules.h"

namespace {

// Marks are compared as UTF-8 bytes. This pair belongs to on/off options, where it is the item's
// mark, and to discs, where it opens the label.
constexpr const char* on_mark = "\xE2\x98\x91";
constexpr const char* off_mark = "\xE2\x98\x90";
// This pair marks a choice of one among several, such as the Hercules colours.
constexpr const char* chosen = "\xEE\x80\x81";
constexpr const char* not_chosen = "\xEE\x80\x80";

// A game of the catalogue whose discs, options and menus a test sets.
class menu_commands_test : public host_fixture_t {
protected:
    menu_commands_test()
    {
        const std::string text =
            R"({ "name": "Game", "configid": "game", "osenv": "dos", "rootpath": "C:\\\\", "launch": "GAME", "variants": [ { "name": "Disk", "id": "disk", "anchorfiles": [ "GAME.EXE" ] } ] })";
        desc = std::make_unique<system_desc_t>(text.data(), text.size());
        config.desc = desc.get();
        // The tests read stored settings back from the section of this same name.
        config.definition.configid = "game";
    }

    // The game's preparation is made on the host; the menus are built
    // again by a test that changes it.
    os_interface_sdl_base_t& game_host()
    {
        // 320 by 200 is not four to three, so the aspect correction item is on offer from the
        // start.
        video.frame.set_format(320, 200, 8);
        os_interface_sdl_base_t& h = bound_host();
        // The preparation takes the host by reference, so the host comes first. It must be in the
        // configuration before the menus below are built from it.
        game = std::make_unique<game_preparation_t>(h, settings, variant_ref_t{desc.get(), &desc->variants[0], 0},
                                                    "/i", "/d");
        config.game = game.get();
        h.build_main_menu();
        h.build_options_menu();
        h.build_volume_menu();
        h.build_hercules_menu();
        return h;
    }
    // Returns whether the host took the key from the game. The scancode is the same for all keys,
    // so the key code and the modifiers alone tell them apart. Passing 0 as mod means no modifier
    // is held.
    bool hotkey(os_interface_sdl_base_t& h, SDL_Keycode code, uint16_t mod = KMOD_LGUI)
    {
        SDL_Event event = key_event(SDL_KEYDOWN, SDL_SCANCODE_A, code);
        event.key.keysym.mod = mod;
        return h.handle_hotkey(event.key);
    }
    // Sends a key press without modifiers and without a release, by the path that also serves open
    // menus and dialogs.
    void press(os_interface_sdl_base_t& h, SDL_Keycode code)
    {
        SDL_Event event = key_event(SDL_KEYDOWN, SDL_SCANCODE_A, code);
        h.process_event(event);
    }
    static std::string mark(ui_menu_t& menu, int32_t id)
    {
        // The id must be in the menu: item_index() is negative for an unknown one, and the cast
        // would turn that into a huge index.
        return menu.items[static_cast<size_t>(menu.item_index(id))]->mark.text;
    }
    static ui_menu_t* top(os_interface_sdl_base_t& h) { return h.menu_stack.empty() ? nullptr : h.menu_stack.back().menu; }

    std::unique_ptr<system_desc_t> desc;
    std::unique_ptr<game_preparation_t> game;
};

TEST_F(menu_commands_test, hotkeys_map_to_commands)
{
    os_interface_sdl_base_t& h = game_host();
    // F12 opens the in-game menu with or without modifiers.
    EXPECT_TRUE(hotkey(h, SDLK_F12, 0));
    EXPECT_EQ(top(h), &h.main_menu);
    EXPECT_EQ(h.ui.focused_id(), 4205);
    // 4205 is the way back to the game, so the keys that follow do not start from the menu F12
    // opened.
    h.handle_menu_command(4205);

    // Without a command key nothing is a hotkey; without `cdrommenu`
    // Command+C reaches the game.
    EXPECT_FALSE(hotkey(h, SDLK_o, 0));
    EXPECT_FALSE(hotkey(h, SDLK_c));
    desc->cdrommenu = true;
    EXPECT_TRUE(hotkey(h, SDLK_o));
    EXPECT_EQ(top(h), &h.options_menu);
    // Opened from a hotkey, the submenu offers the way back to the game.
    EXPECT_FALSE(h.options_menu.items[size_t(h.options_menu.item_index(999))]->visible);
    EXPECT_TRUE(h.options_menu.items[size_t(h.options_menu.item_index(4205))]->visible);
    // The log reaches back to bound_host(), so release_all may come from F12 or from Command+O;
    // its position does not matter.
    std::vector<std::string> calls = stand_in_log.take();
    EXPECT_NE(std::find(calls.begin(), calls.end(), "release_all"), calls.end());

    // Command+1 to 9 insert discs; without disc sets they do nothing but
    // are still taken from the game.
    EXPECT_TRUE(hotkey(h, SDLK_1));
    EXPECT_TRUE(hotkey(h, SDLK_9));
}

TEST_F(menu_commands_test, statistics_chords_step_their_pages_and_the_speed_chord_its_levels)
{
    os_interface_sdl_base_t& h = game_host();
    // The chord does its work although handle_hotkey() returns false. The first press selects mode
    // 2 at page 0, three more reach page 3, and the fifth switches the statistics off.
    EXPECT_FALSE(hotkey(h, SDLK_v, KMOD_LGUI | KMOD_LSHIFT));
    EXPECT_EQ(h.stats_mode, 2);
    EXPECT_EQ(h.stats_page, 0);
    for (int i = 0; i < 3; ++i)
        hotkey(h, SDLK_v, KMOD_LGUI | KMOD_LSHIFT);
    EXPECT_EQ(h.stats_page, 3);
    hotkey(h, SDLK_v, KMOD_LGUI | KMOD_LSHIFT);
    EXPECT_EQ(h.stats_mode, 0);  // after the four pages
    // The right-hand modifiers count like the left-hand ones.
    hotkey(h, SDLK_a, KMOD_RGUI | KMOD_RSHIFT);
    EXPECT_EQ(h.stats_mode, 3);
    stand_in_log.take();

    std::vector<std::string> last;
    // Each press must log at least one call, because back() on an empty list is undefined. The
    // level goes from 0 through 1, 2 and 3 and returns to 0.
    for (int i = 0; i < 4; ++i) {
        hotkey(h, SDLK_c, KMOD_LGUI | KMOD_LSHIFT);
        last.push_back(stand_in_log.take().back());
    }
    EXPECT_EQ(last, (std::vector<std::string>{"speed 1", "speed 2", "speed 3", "speed 0"}));
    // The mode was 3 before the speed chords, so they also switch the statistics off; the loop
    // does not tell at which press.
    EXPECT_EQ(h.stats_mode, 0);
}

TEST_F(menu_commands_test, toggles_set_their_mark_setting_and_status_only_outside_menus)
{
    os_interface_sdl_base_t& h = game_host();
    // The member pointer lets one loop body flip and read a different option for each row. Null
    // texts mean that the row's status line is not checked, and they must not be added to a
    // string.
    struct case_t {
        uint32_t id;
        bool os_interface_sdl_base_t::*option;
        const char* enabled;
        const char* disabled;
    };
    const case_t cases[] = {
        {4213, &os_interface_sdl_base_t::smoothing, "Graphics Smoothing Enabled", "Graphics Smoothing Disabled"},
        {4215, &os_interface_sdl_base_t::integral_scaling, "Integral Video Scaling Enabled",
         "Integral Video Scaling Disabled"},
        {4214, &os_interface_sdl_base_t::fix_aspect, "Corrected Aspect Ratio", "Uncorrected Aspect Ratio"},
        {4212, &os_interface_sdl_base_t::auto_pause, nullptr, nullptr},
    };
    // Each option is flipped twice, first with no menu open and then from the options menu, so it
    // ends at its first value.
    for (const case_t& c : cases) {
        const bool before = h.*c.option;
        h.handle_menu_command(c.id);
        EXPECT_EQ(h.*c.option, !before) << c.id;
        EXPECT_EQ(mark(h.options_menu, int32_t(c.id)), !before ? on_mark : off_mark) << c.id;
        // Taking the log here also empties it, so the check further down sees only the calls made
        // with the menu open.
        std::vector<std::string> calls = stand_in_log.take();
        if (c.enabled)
            EXPECT_NE(std::find(calls.begin(), calls.end(),
                                std::string("status -1 ") + (!before ? c.enabled : c.disabled)),
                      calls.end())
                << c.id;
        // From the open menu: no status text.
        h.push_menu(h.options_menu, c.id);
        h.handle_menu_command(c.id);
        for (const std::string& call : stand_in_log.take())
            EXPECT_EQ(call.rfind("status", 0), std::string::npos) << call;
        // The next row has to start outside the menus again, or its status text would not appear.
        h.menu_stack.clear();
    }
    // The stored value must have followed both flips and agree with the host's own.
    config_section_t group(settings, "game");
    EXPECT_TRUE(group.get_bool("window/smoothing", true) == h.smoothing);
}

TEST_F(menu_commands_test, aspect_correction_is_not_offered_at_four_to_three)
{
    os_interface_sdl_base_t& h = game_host();
    // 640 / 480 is exactly 4 / 3, so there is nothing to correct. Command 4097 opens the options,
    // and it is sent after each change of format before the item's visibility is read.
    video.frame.set_format(640, 480, 8);
    h.handle_menu_command(4097);
    EXPECT_FALSE(h.options_menu.items[size_t(h.options_menu.item_index(4214))]->visible);
    const bool before = h.fix_aspect;
    // A hidden item's command must have no effect even when it arrives by another way than the
    // menu.
    h.handle_menu_command(4214);
    EXPECT_EQ(h.fix_aspect, before);
    video.frame.set_format(320, 200, 8);
    h.handle_menu_command(4097);
    EXPECT_TRUE(h.options_menu.items[size_t(h.options_menu.item_index(4214))]->visible);
}

TEST_F(menu_commands_test, exit_goes_through_one_confirmation_and_restart_records_its_flag)
{
    os_interface_sdl_base_t& h = game_host();
    h.handle_menu_command(4210);
    SDL_Event event{};
    // Exit does not open its dialog directly but posts a window event. The loop passes over other
    // events; if the queue runs out first, the assertion below stops the test.
    while (sdl.wait_event_timeout(event, 0) && event.type != SDL_WINDOWEVENT) {
    }
    ASSERT_EQ(event.type, uint32_t(SDL_WINDOWEVENT));
    EXPECT_EQ(event.window.data1, -4211);
    h.process_event(event);
    // A close request this soon after the first must not stack a second box, hence the count of
    // one.
    sdl.advance(fake_sdl_t::frequency / 10);
    h.process_close();  // 100 ms later: the same user action
    ASSERT_EQ(h.dialog_stack.size(), 1u);
    EXPECT_EQ(h.dialog_stack[0].box->title.text, "EXIT GAME?");
    press(h, SDLK_ESCAPE);  // Cancel
    EXPECT_TRUE(h.dialog_stack.empty());
    EXPECT_EQ(machine.state.load(), 0u);

    h.handle_menu_command(4209);
    EXPECT_EQ(h.dialog_stack.back().box->title.text, "RESTART GAME?");
    // R accepts the restart. The machine's state goes from 0, which the cancelled exit left alone,
    // to 1, and the flag tells a restart from a plain exit.
    press(h, SDLK_r);
    EXPECT_TRUE(h.restart_requested);
    EXPECT_EQ(machine.state.load(), 1u);
}

TEST_F(menu_commands_test, hercules_colours_pop_two_panels_and_mark_the_choice)
{
    hercules_t card(video, 0);
    // The card has to be attached and its colour set before game_host(), since the menu's first
    // mark is checked without any command in between.
    machine.hercules = &card;
    card.monitor = 1;
    os_interface_sdl_base_t& h = game_host();
    EXPECT_EQ(mark(h.hercules_menu, 4224), chosen);
    // Opens the main menu and then the colours on top of it, so the choice below has two panels to
    // close.
    h.handle_menu_command(4096);
    h.handle_menu_command(4099);
    EXPECT_EQ(top(h), &h.hercules_menu);
    EXPECT_EQ(h.ui.focused_id(), 4224);  // amber
    h.handle_menu_command(4222);
    EXPECT_TRUE(h.menu_stack.empty());
    EXPECT_EQ(card.monitor.load(), 2);  // white is the card's cyan
    // The card is local to this test while the machine belongs to the fixture and outlives it. The
    // marks are kept in the menu's items, so they can still be read without the card.
    machine.hercules = nullptr;
    EXPECT_EQ(mark(h.hercules_menu, 4222), chosen);
    EXPECT_EQ(mark(h.hercules_menu, 4223), not_chosen);
    EXPECT_EQ(mark(h.hercules_menu, 4224), not_chosen);
}

TEST_F(menu_commands_test, sliders_step_without_wrap_on_arrows_and_wrap_on_return)
{
    os_interface_sdl_base_t& h = game_host();
    h.handle_menu_command(4098);
    EXPECT_EQ(h.ui.focused_id(), 4219);
    EXPECT_TRUE(h.menu_stack.size() == 1 && !h.paused.load());  // the volume menu alone does not pause
    // 10 is the top of the range: Return, which wraps, goes from there to 0. Left at 0 stays at 0,
    // and the next Right gives 1.
    press(h, SDLK_RIGHT);
    EXPECT_EQ(h.master_volume, 10u);
    press(h, SDLK_RETURN);
    EXPECT_EQ(h.master_volume, 0u);
    EXPECT_EQ(machine.audio->master_volume.load(), 0.0f);
    press(h, SDLK_LEFT);
    EXPECT_EQ(h.master_volume, 0u);
    press(h, SDLK_RIGHT);
    EXPECT_EQ(h.master_volume, 1u);
    // The sound system holds a gain and not the step, so step 1 is compared through volume_gain();
    // step 0 must be exactly silent.
    EXPECT_FLOAT_EQ(machine.audio->master_volume.load(), os_interface_sdl_base_t::volume_gain(1));
    EXPECT_EQ(mark(h.volume_menu, 4219), "\xEE\xA0\x82");
    config_section_t group(settings, "game");
    // The default of 0 differs from the expected 1, so a setting that was never stored fails here.
    EXPECT_EQ(group.get_int("volume/master", 0), 1);
}

TEST_F(menu_commands_test, main_menu_lists_discs_media_and_configurations)
{
    os_interface_sdl_base_t& h = game_host();
    game->disc_sets.resize(3);
    // Discs count from one, so this is the second of the three.
    game->current_disc = 2;
    desc->floppymenu = true;
    // The groups cover the cases: several options, a single one without MIDI, four options, and a
    // single one that needs an MT-32.
    game->option_groups.push_back({"Sound", "sound", {{"A", "a"}, {"B", "b"}}});
    game->option_groups.push_back({"Single", "single", {{"Only", "only"}}});
    game->option_groups.push_back({"Music", "music", {{"One", "1"}, {"Two", "2"}, {"Three", "3"}, {"Four", "4"}}});
    game->option_groups.push_back({"Midi", "midi", {{"MT-32", "mt", hardware_mask::mt32}}});
    h.build_main_menu();

    for (int n = 1; n <= 3; ++n) {
        // Disc numbers start at 4535, so disc 2 is 4536 and answers to the key 2.
        const int32_t id = 4534 + n;
        ASSERT_GE(h.main_menu.item_index(id), 0);
        ui_menu_item_t& item = *h.main_menu.items[size_t(h.main_menu.item_index(id))];
        EXPECT_EQ(item.hotkey, uint32_t('0' + n));
        EXPECT_EQ(item.label.text.rfind(n == 2 ? on_mark : off_mark, 0), 0u);
    }
    EXPECT_EQ(h.main_menu.items[size_t(h.main_menu.item_index(4536))]->label.text,
              std::string(on_mark) + "  Insert Disc *_2_* [Super+2]");
    EXPECT_GE(h.main_menu.item_index(4203), 0);
    EXPECT_LT(h.main_menu.item_index(4204), 0);
    // A group's number is 4100 plus its place in option_groups, so leaving out "Single" leaves a
    // gap at 4101 and "Midi" keeps 4103.
    EXPECT_GE(h.main_menu.item_index(4100), 0);
    EXPECT_LT(h.main_menu.item_index(4101), 0);  // one option without MIDI
    EXPECT_GE(h.main_menu.item_index(4103), 0);  // one MT-32 option

    EXPECT_EQ(h.build_config_menu(*game), 3u);
    // The submenus are packed, unlike the item numbers: Sound, Music and Midi are at 0, 1 and 2.
    ASSERT_EQ(h.config_submenus.size(), 3u);
    ui_menu_t& music = *h.config_submenus[1].menu;
    for (int32_t id = 4686; id <= 4689; ++id)
        EXPECT_GE(music.item_index(id), 0) << id;
    EXPECT_EQ(h.config_submenus[1].selected, 0u);  // nothing stored
    ui_menu_t& midi = *h.config_submenus[2].menu;
    // The search leaves out the M, which the accelerator's markup may enclose. The option's number
    // is 50 above the first of Music.
    EXPECT_NE(midi.items[size_t(midi.item_index(4736))]->label.text.find("T-32\xE2\x80\xA6"), std::string::npos);

    // The front end's submenus end with "Back" alone.
    os_interface_uionly_t client(h);
    h.ui_client = &client;
    h.build_config_menu(*game);
    ui_menu_t& front = *h.config_submenus[0].menu;
    EXPECT_GE(front.item_index(999), 0);
    EXPECT_LT(front.item_index(4205), 0);
    EXPECT_EQ(front.items[size_t(front.item_index(999))]->label.text, "*_B_*ack");
    // The client is a local object and the host outlives it, so the pointer is cleared before the
    // test ends.
    h.ui_client = nullptr;
}

// Off the Mac the shortcuts name the Super key; no label shows the Mac's glyph.
TEST_F(menu_commands_test, shortcuts_name_the_super_key)
{
    os_interface_sdl_base_t& h = game_host();
    desc->floppymenu = true;
    desc->cdrommenu = true;
    // The main menu was built before the two media flags were set; without this its items 4203 and
    // 4204 would be missing.
    h.build_main_menu();
    const std::pair<ui_menu_t*, std::pair<int32_t, const char*>> table[] = {
        {&h.main_menu, {4097, "*_O_*ptions\xE2\x80\xA6 [Super+O]"}},
        {&h.main_menu, {4098, "*_V_*olume Controls\xE2\x80\xA6 [Super+V]"}},
        {&h.main_menu, {4203, "*_F_*loppy Disk Media [Super+F]"}},
        {&h.main_menu, {4204, "*_C_*D-ROM Media [Super+C]"}},
        {&h.main_menu, {4210, "E*_x_*it\xE2\x80\xA6 [Super+X]"}},
        {&h.options_menu, {4213, "*_S_*mooth Graphics [Super+S]"}},
        {&h.options_menu, {4215, "*_I_*ntegral Video Scaling [Super+I]"}},
        {&h.options_menu, {4216, "*_F_*ull Screen Mode [Super+Return]"}},
        {&h.options_menu, {4217, "*_G_*row Video One Step [Super++]"}},
        {&h.options_menu, {4218, "S*_h_*rink Video One Step [Super+-]"}},
        {&h.options_menu, {4208, "*_T_*ake Screenshot [Super+Backspace]"}},
    };
    for (const auto& [menu, row] : table) {
        ASSERT_GE(menu->item_index(row.first), 0) << row.first;
        EXPECT_EQ(menu->items[size_t(menu->item_index(row.first))]->label.text, row.second);
    }
    // Goes over all items of both menus, including those the table does not name.
    for (ui_menu_t* menu : {&h.main_menu, &h.options_menu})
        for (const auto& item : menu->items)
            EXPECT_EQ(item->label.text.find("\xE2\x8C\x98"), std::string::npos) << item->label.text;
}

TEST_F(menu_commands_test, accelerators_go_to_free_letters_and_keys_move_through_menus)
{
    // The title and the separator take places in items too: the discs are at 1 and 2, and "Ab" is
    // at 5.
    ui_menu_t menu;
    menu.add_title("T");
    menu.add_item("Disc 1", 1);
    menu.add_item("Disc 2", 2);
    menu.add_separator();
    // This item brings its markup and hotkey along instead of leaving them to
    // assign_accelerators().
    menu.add_item("*_X_*tra", 3).hotkey = 'x';
    menu.add_item("Ab", 4);
    os_interface_sdl_base_t::assign_accelerators(menu);
    EXPECT_EQ(menu.items[1]->label.text, "*_D_*isc 1");
    // The hotkey is kept in lower case although the label shows a capital.
    EXPECT_EQ(menu.items[1]->hotkey, uint32_t('d'));
    EXPECT_EQ(menu.items[2]->label.text, "D*_i_*sc 2");  // the D is taken
    EXPECT_EQ(menu.items[2]->hotkey, uint32_t('i'));
    EXPECT_EQ(menu.items[5]->label.text, "*_A_*b");

    os_interface_sdl_base_t& h = game_host();
    h.push_menu(menu, 1);
    // Focus starts at 1, so Up passes over the title and lands on 4; Down then wraps back to 1.
    press(h, SDLK_UP);  // wraps to the last
    EXPECT_EQ(h.ui.focused_id(), 4);
    press(h, SDLK_DOWN);
    EXPECT_EQ(h.ui.focused_id(), 1);
    press(h, SDLK_END);
    EXPECT_EQ(h.ui.focused_id(), 4);
    press(h, SDLK_HOME);
    EXPECT_EQ(h.ui.focused_id(), 1);
    // Escape must take the menu off the stack, which refers to a local object that ends before the
    // host does.
    press(h, SDLK_ESCAPE);
    EXPECT_TRUE(h.menu_stack.empty());
}

}  // namespace
