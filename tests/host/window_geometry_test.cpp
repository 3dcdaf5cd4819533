#include "host_fixture.h"

#include "host/os_interface_uionly.h"

#include "host/scancode_table.h"

#include <array>
#include <bit>

namespace {

class window_geometry_test : public host_fixture_t {
protected:
    static void window_event(os_interface_sdl_base_t& h, uint8_t which)
    {
        SDL_Event event{};
        event.type = SDL_WINDOWEVENT;
        event.window.event = which;
        h.process_event(event);
    }
};

TEST_F(window_geometry_test, display_size_follows_height_width_and_aspect_rules)
{
    struct row_t {
        uint16_t width, height;
        bool fix_aspect, win32crop;
        int expect_width, expect_height;
    } rows[] = {
        {320, 200, true, false, 320, 240},   // aspect-corrected
        {320, 200, false, false, 320, 200},  // as it stands
        {640, 200, true, false, 640, 480},   // height doubled, then 4:3
        {640, 200, false, false, 640, 400},
        {160, 200, false, false, 320, 200},  // width doubled
        {720, 350, true, false, 720, 525},   // text modes keep 3:2 of their height
        {720, 352, true, false, 720, 528},
        {640, 200, true, true, 640, 200},    // a cropped Windows screen stays native
        {0, 0, true, false, 1, 1},           // an empty frame still divides
    };
    os_interface_sdl_base_t& h = make_host();
    machine.host = &h;
    windows::windows_t windows(machine);
    machine.windows = &windows;
    h.system = &machine;
    for (const row_t& row : rows) {
        SCOPED_TRACE(std::to_string(row.width) + "x" + std::to_string(row.height));
        video.frame.set_format(row.width, row.height, 8);
        h.fix_aspect = row.fix_aspect;
        config.win32crop = row.win32crop;
        SDL_Point size = h.display_size();
        EXPECT_EQ(size.x, row.expect_width);
        EXPECT_EQ(size.y, row.expect_height);
        EXPECT_GE(h.scale_factor_for({0, 0, 1024, 768}), 1u);
    }
}

TEST_F(window_geometry_test, minimum_factor_is_two_up_to_240_lines)
{
    os_interface_sdl_base_t& h = make_host();
    h.system = &machine;
    video.frame.set_format(320, 200, 8);
    EXPECT_EQ(h.min_scale_factor(), 2u);
    EXPECT_EQ(h.scale_factor_for({0, 0, 500, 400}), 2u);  // 1 by area, raised to 2
    EXPECT_EQ(h.scale_factor_for({0, 0, 1280, 960}), 4u);
    video.frame.set_format(640, 480, 8);
    EXPECT_EQ(h.min_scale_factor(), 1u);
    EXPECT_EQ(h.scale_factor_for({0, 0, 1278, 958}), 2u);  // the +2 slack
}

TEST_F(window_geometry_test, best_display_prefers_overlap_and_ties_keep_the_lower_index)
{
    os_interface_sdl_base_t& h = make_host();
    sdl.displays = {{0, 0, 1000, 800}, {1000, 0, 1000, 800}, {2000, 0, 1000, 800}};
    EXPECT_EQ(h.best_display_bounds({1500, 10, 100, 100}).x, 1000);
    EXPECT_EQ(h.best_display_bounds({-5000, -5000, 10, 10}).x, 0);
    sdl.displays = {{0, 0, 1000, 800}, {0, 0, 1000, 900}};  // mirrored: equal measures
    EXPECT_EQ(h.best_display_bounds({10, 10, 100, 100}).h, 800);
    sdl.displays = {{0, 0, 1000, 800}};
    EXPECT_EQ(h.best_display_bounds({5000, 5000, 10, 10}).w, 1000);
}

TEST_F(window_geometry_test, default_window_centres_the_scaled_picture)
{
    os_interface_sdl_base_t& h = make_host();
    // No machine: 320 x 240 at the factor of three quarters of 1024 x 768.
    SDL_Rect r = h.default_window_rect();
    EXPECT_EQ(r.w, 640);
    EXPECT_EQ(r.h, 480);
    EXPECT_EQ(r.x, (1024 - 640) / 2);
    EXPECT_EQ(r.y, (768 - 480) / 2);
}

TEST_F(window_geometry_test, stored_left_edge_moves_and_keeps_the_right_edge)
{
    {
        config_section_t global(settings);
        global.set_int("window/bounds/x", 300);
        global.set_bool("window/integral", false);
        global.set_int("volume/midi", 4);
    }
    {
        config_section_t group(settings, "uionly");
        group.set_int("volume/midi", 7);  // the group wins over "global"
    }
    os_interface_sdl_base_t& h = make_host();
    h.load_window_settings();
    EXPECT_EQ(h.window_rect.x, 300);
    EXPECT_EQ(h.window_rect.y, 100);
    EXPECT_EQ(h.window_rect.w, 440);
    EXPECT_EQ(h.window_rect.h, 480);
    EXPECT_FALSE(h.integral_scaling);
    EXPECT_EQ(h.midi_volume, 7u);
    EXPECT_EQ(h.master_volume, 10u);
    EXPECT_FALSE(h.auto_pause);  // loads with default false
}

// Under a window manager's frame the saved origin is the frame's, and
// placing the window puts the client inside that frame again.
TEST_F(window_geometry_test, saved_bounds_are_the_frame_and_place_the_client_inside_it)
{
    sdl.borders = {20, 1, 1, 1};
    os_interface_sdl_base_t& h = make_host();
    h.window = sdl.create_window("w", {321, 180, 640, 480}, 0);
    h.save_window_settings();
    {
        config_section_t group(settings, "uionly");
        EXPECT_EQ(group.get_int("window/bounds/x", 0), 320);
        EXPECT_EQ(group.get_int("window/bounds/y", 0), 160);
        EXPECT_EQ(group.get_int("window/bounds/width", 0), 640);
    }
    fake_sdl_t::window(h.window).rect = {0, 0, 100, 100};
    h.place_window(h.window_rect);
    SDL_Rect r = sdl.get_window_rect(h.window);
    EXPECT_EQ((std::array{r.x, r.y, r.w, r.h}), (std::array{321, 180, 640, 480}));
}

// While the window manager is still answering a placement, SDL can report
// the unframed window's corner with the frame's borders: a frame a border
// up and left of the real one. Only the position the window settles at is
// taken and saved.
TEST_F(window_geometry_test, only_the_settled_position_is_taken_after_a_placement)
{
    sdl.borders = {20, 1, 1, 1};
    os_interface_sdl_base_t& h = make_host();
    h.window = sdl.create_window("w", {0, 0, 640, 480}, 0);
    h.window_rect = {320, 160, 640, 480};
    h.place_window(h.window_rect);
    fake_sdl_t::window(h.window).rect = {320, 160, 640, 480};  // not yet framed
    h.save_window_settings();
    auto saved = [&] {
        config_section_t group(settings, "uionly");
        return std::array{group.get_int("window/bounds/x", 0), group.get_int("window/bounds/y", 0)};
    };
    EXPECT_EQ(saved(), (std::array{320, 160}));
    h.settle_window_rect(sdl.performance_counter());  // too early: nothing
    EXPECT_EQ(saved(), (std::array{320, 160}));
    fake_sdl_t::window(h.window).rect = {331, 200, 640, 480};  // where it settled
    h.settle_window_rect(sdl.performance_counter() + fake_sdl_t::frequency);
    EXPECT_EQ(saved(), (std::array{330, 180}));
    EXPECT_EQ(h.window_settles_at, 0u);
}

// A window manager keeps a minimised window wherever it likes meanwhile
// (some report it far off every display), and SDL's own flag clears before
// the host has handled the restore: nothing read in that time is taken or
// saved, in any mode, and the window comes back with all it had.
TEST_F(window_geometry_test, no_position_is_taken_while_the_window_is_minimized)
{
    os_interface_sdl_base_t& h = make_host();
    h.window = sdl.create_window("w", {320, 160, 640, 480}, SDL_WINDOW_SHOWN);
    fake_sdl_t::window_t& w = fake_sdl_t::window(h.window);
    auto geometry = [&] {
        config_section_t group(settings, "uionly");
        std::string text = "saved";
        for (const char* key : {"window/bounds/x", "window/bounds/y", "window/bounds/width", "window/bounds/height",
                                "window/maxpos/x", "window/maxpos/y", "window/fullpos/x", "window/fullpos/y"})
            text += " " + std::to_string(group.get_int(key, 0));
        text += ", held";
        for (int value : {h.window_rect.x, h.window_rect.y, h.window_rect.w, h.window_rect.h, h.max_pos.x,
                          h.max_pos.y, h.full_pos.x, h.full_pos.y})
            text += " " + std::to_string(value);
        return text;
    };
    for (uint32_t mode : {0u, uint32_t(SDL_WINDOW_MAXIMIZED), uint32_t(SDL_WINDOW_FULLSCREEN_DESKTOP)}) {
        SCOPED_TRACE(mode);
        w.rect = {320, 160, 640, 480};
        w.flags = SDL_WINDOW_SHOWN | mode;
        h.window_rect = w.rect;
        h.max_pos = h.full_pos = {640, 400};
        h.save_window_settings();
        const std::string before = geometry();
        window_event(h, SDL_WINDOWEVENT_MINIMIZED);
        w.flags |= SDL_WINDOW_MINIMIZED;
        w.rect = {-32000, -32000, 160, 28};
        window_event(h, SDL_WINDOWEVENT_MOVED);
        EXPECT_EQ(geometry(), before) << "minimised";
        w.flags &= ~SDL_WINDOW_MINIMIZED;
        window_event(h, SDL_WINDOWEVENT_MOVED);
        EXPECT_EQ(geometry(), before) << "restored, not yet handled";
        w.rect = {320, 160, 640, 480};
        window_event(h, SDL_WINDOWEVENT_RESTORED);
        sdl.advance(fake_sdl_t::frequency);
        h.settle_window_rect(sdl.performance_counter());
        EXPECT_EQ(geometry(), before) << "restored";
    }
}

// A loop's start flushes the events the last one left, a restore among them
// too: from the next loop's setup the window's own state says whether it is
// minimised, and the positions it is moved to are taken again.
TEST_F(window_geometry_test, a_restore_flushed_between_loops_lets_positions_be_taken_again)
{
    os_interface_sdl_base_t& h = bound_host();
    fake_sdl_t::window_t& w = fake_sdl_t::window(h.window);
    window_event(h, SDL_WINDOWEVENT_MINIMIZED);
    // Restored since, with the restore's event flushed.
    h.create_window();
    w.rect = {500, 300, 640, 480};
    sdl.advance(fake_sdl_t::frequency);
    window_event(h, SDL_WINDOWEVENT_MOVED);
    EXPECT_EQ((std::array{h.window_rect.x, h.window_rect.y}), (std::array{500, 300}));
}

// A saved frame stays where the user can grab its title bar: a title bar's
// height (32) and 100 pixels of its width on one display. Otherwise it moves
// onto the display that shows most of it, only in the direction that is out
// of reach; one that meets no display comes to the middle of the first.
TEST_F(window_geometry_test, a_frame_whose_title_bar_is_out_of_reach_comes_onto_a_display)
{
    sdl.displays = {{0, 0, 1000, 800}, {1000, 0, 1000, 800}};
    os_interface_sdl_base_t& h = make_host();
    const std::pair<SDL_Rect, SDL_Rect> rows[] = {
        {{100, 0, 640, 480}, {100, 0, 640, 480}},
        {{100, -30, 640, 480}, {100, 0, 640, 480}},  // the top above the display
        {{100, -1, 640, 480}, {100, 0, 640, 480}},
        {{1500, -30, 640, 480}, {1500, 0, 640, 480}},  // on the second display
        {{50, -100, 1200, 900}, {50, 0, 1200, 900}},  // taller than the display: its top
        {{100, 768, 640, 480}, {100, 768, 640, 480}},  // a title bar's height left
        {{100, 769, 640, 480}, {100, 320, 640, 480}},
        {{-540, 100, 640, 480}, {-540, 100, 640, 480}},  // 100 pixels wide left
        {{-541, 100, 640, 480}, {0, 100, 640, 480}},
        {{-10, 100, 50, 100}, {0, 100, 50, 100}},  // narrower than 100: all of it
        {{1900, 700, 640, 480}, {1900, 700, 640, 480}},  // a corner on the second display
        {{950, 100, 640, 480}, {950, 100, 640, 480}},  // across both, reachable on the second
        {{-639, -479, 640, 480}, {0, 0, 640, 480}},  // one pixel on the first
        {{2000, 0, 640, 480}, {180, 160, 640, 480}},  // just past the right edge
        {{-5000, -4000, 640, 480}, {180, 160, 640, 480}},
        {{50, 900, 1200, 900}, {0, 0, 1200, 900}},  // larger than the display: its corner
    };
    for (const auto& [saved, placed] : rows) {
        SDL_Rect r = h.onto_a_display(saved);
        EXPECT_EQ((std::array{r.x, r.y, r.w, r.h}), (std::array{placed.x, placed.y, placed.w, placed.h}))
            << saved.x << "," << saved.y;
    }
}

TEST_F(window_geometry_test, front_end_saves_only_its_group_and_a_game_also_global)
{
    os_interface_sdl_base_t& h = make_host();
    h.window = sdl.create_window("w", {10, 20, 300, 200}, 0);
    os_interface_uionly_t client(h);
    h.ui_client = &client;
    h.save_window_settings();
    {
        config_section_t global(settings);
        config_section_t group(settings, "uionly");
        EXPECT_EQ(group.get_int("window/bounds/width", 0), 300);
        EXPECT_EQ(global.get_int("window/bounds/width", 0), 0);
    }
    h.ui_client = nullptr;
    config.definition.configid = "game";
    h.system = &machine;
    h.save_window_settings();
    config_section_t global(settings);
    config_section_t group(settings, "game");
    EXPECT_EQ(group.get_int("window/bounds/x", 0), 10);
    EXPECT_EQ(global.get_int("window/bounds/x", 0), 10);
    EXPECT_STREQ(group.get_string("window/fullscreen", ""), "false");
}

TEST_F(window_geometry_test, installer_runs_use_the_front_end_group)
{
    os_interface_sdl_base_t& h = make_host();
    config.definition.configid = "game";
    h.system = &machine;
    EXPECT_STREQ(h.settings_group().section(), "config/game");
    config.definition.installid = "setup";
    EXPECT_STREQ(h.settings_group().section(), "config/uionly");
}

TEST_F(window_geometry_test, scale_steps_snap_and_limit)
{
    os_interface_sdl_base_t& h = make_host();
    h.system = &machine;
    video.frame.set_format(320, 200, 8);
    h.window = sdl.create_window("game", {0, 0, 800, 600}, 0);  // dragged between 2x and 3x
    h.renderer = sdl.create_renderer(h.window, 0);
    h.step_scale(-1);  // first shrink snaps back to 2x
    EXPECT_EQ(fake_sdl_t::window(h.window).rect.w, 640);
    EXPECT_EQ(fake_sdl_t::window(h.window).rect.h, 480);
    h.step_scale(-1);  // never below the minimum
    EXPECT_EQ(fake_sdl_t::window(h.window).rect.w, 640);
    h.step_scale(+1);
    EXPECT_EQ(fake_sdl_t::window(h.window).rect.w, 960);
    h.step_scale(+1);  // 4x no longer fits 1024 x 768
    EXPECT_EQ(fake_sdl_t::window(h.window).rect.w, 960);
    std::vector<std::string> calls = stand_in_log.take();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back(), "status -1 Scaling to 960\xC3\x97" "720 (3\xC3\x97)");

    // Full screen: growing past the largest fitting factor lifts the limit.
    fake_sdl_t::window(h.window).rect = {0, 0, 1024, 768};
    fake_sdl_t::window(h.window).flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    h.step_scale(-1);
    EXPECT_EQ(h.scale_max, 2u);
    EXPECT_EQ(h.current_scale_factor(), 2u);
    h.step_scale(+1);
    EXPECT_EQ(h.scale_max, 0u);
}

TEST_F(window_geometry_test, full_screen_returns_to_the_window_it_left)
{
    os_interface_sdl_base_t& h = make_host();
    h.window = sdl.create_window("game", {40, 30, 640, 480}, 0);
    h.renderer = sdl.create_renderer(h.window, 0);
    h.save_window_settings();
    h.toggle_fullscreen();
    EXPECT_TRUE(sdl.get_window_flags(h.window) & SDL_WINDOW_FULLSCREEN);
    EXPECT_FALSE(h.window_transition);
    fake_sdl_t::window(h.window).rect = {0, 0, 1024, 768};  // what the display gives
    h.save_window_settings();
    EXPECT_EQ(h.full_pos.x, 512);
    {
        config_section_t group(settings, "uionly");
        EXPECT_TRUE(group.get_bool("window/fullscreen", false));
    }
    h.toggle_fullscreen();
    EXPECT_FALSE(sdl.get_window_flags(h.window) & SDL_WINDOW_FULLSCREEN);
    SDL_Rect r = sdl.get_window_rect(h.window);
    EXPECT_EQ(r.x, 40);
    EXPECT_EQ(r.w, 640);
}

TEST_F(window_geometry_test, the_cursor_hides_over_a_running_game)
{
    os_interface_sdl_base_t& h = make_host();
    h.system = &machine;
    video.frame.set_format(320, 200, 8);
    h.window = sdl.create_window("game", {0, 0, 640, 480}, 0);
    h.renderer = sdl.create_renderer(h.window, 0);
    const uint64_t t = sdl.performance_counter();
    h.last_mouse_move = t;
    EXPECT_FALSE(h.cursor_should_hide(t, {10, 10}));  // the pointer just moved
    EXPECT_TRUE(h.cursor_should_hide(t + fake_sdl_t::frequency, {10, 10}));
    h.last_mouse_read = t;
    EXPECT_TRUE(h.cursor_should_hide(t, {10, 10}));  // the game reads the mouse
    h.paused = true;
    EXPECT_FALSE(h.cursor_should_hide(t, {10, 10}));
    h.paused = false;
    h.window_rect = {0, 0, 640, 480};
    fake_sdl_t::window(h.window).flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    h.last_mouse_read = 0;
    EXPECT_TRUE(h.cursor_should_hide(t, {1000, 700}));  // the whole window in full screen
}

TEST(volume_gain, levels_map_to_single_precision_gains)
{
    EXPECT_EQ(std::bit_cast<uint32_t>(os_interface_sdl_base_t::volume_gain(0)), std::bit_cast<uint32_t>(0.0f));
    EXPECT_EQ(os_interface_sdl_base_t::volume_gain(5), 0.1f);
    EXPECT_EQ(os_interface_sdl_base_t::volume_gain(10), 1.0f);
    EXPECT_EQ(os_interface_sdl_base_t::volume_gain(11), 1.0f);
    EXPECT_NEAR(os_interface_sdl_base_t::volume_gain(9), 0.631f, 0.001f);
    EXPECT_NEAR(os_interface_sdl_base_t::volume_gain(1), 0.0158f, 0.0001f);
}

TEST(scancode_table, extended_keys_and_keys_without_entry)
{
    struct row_t {
        int sdl;
        uint8_t code;
    } rows[] = {
        {SDL_SCANCODE_A, 0x1E},       {SDL_SCANCODE_0, 0x0B},       {SDL_SCANCODE_F10, 0x44},
        {SDL_SCANCODE_F11, 0x57},     {SDL_SCANCODE_RCTRL, 0x9D},   {SDL_SCANCODE_KP_ENTER, 0x9C},
        {SDL_SCANCODE_UP, 0xC8},      {SDL_SCANCODE_PRINTSCREEN, 0}, {SDL_SCANCODE_LGUI, 0},
        {SDL_SCANCODE_AUDIOSTOP, 0},  // 260: its low byte is A's
    };
    for (const row_t& row : rows) {
        SCOPED_TRACE(row.sdl);
        EXPECT_EQ(pc_scancode(row.sdl), row.code);
    }
}

}
