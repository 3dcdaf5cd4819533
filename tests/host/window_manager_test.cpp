// The host's window under a window manager that reparents and decorates it
// (scripts/test runs this under openbox on Xvfb). Without a display, under
// another video driver, or when no window manager frames the window, every
// test skips; with VELMOX_WINDOW_MANAGER set, as scripts/test sets it, each
// of these fails instead.

#include "host_fixture.h"

#include "host/os_interface_uionly.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Pumps SDL's events until `done` holds or `milliseconds` pass.
template <typename done_t>
bool wait_for(done_t done, uint32_t milliseconds)
{
    const uint32_t end = SDL_GetTicks() + milliseconds;
    while (!done()) {
        if (SDL_TICKS_PASSED(SDL_GetTicks(), end))
            return false;
        SDL_PumpEvents();
        SDL_Delay(5);
    }
    return true;
}

std::string text(const SDL_Rect& r)
{
    return std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.w) + "x" + std::to_string(r.h);
}

class window_manager_test : public host_fixture_t {
protected:
    void SetUp() override
    {
        const bool required = std::getenv("VELMOX_WINDOW_MANAGER");
#define NEEDS(why)                 \
    do {                           \
        if (required)              \
            FAIL() << (why);       \
        GTEST_SKIP() << (why);     \
    } while (0)
        if (!std::getenv("DISPLAY"))
            NEEDS("needs a display");
        setenv("SDL_DISKAUDIOFILE", (folder / "audio.raw").c_str(), 1);
        if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_AUDIO | SDL_INIT_EVENTS) != 0)
            NEEDS(std::string("needs SDL's video, audio and events: ") + SDL_GetError());
        sdl_up = true;
        if (std::string(SDL_GetCurrentVideoDriver()) != "x11")
            NEEDS("needs the x11 video driver");
        SDL_Window* probe = SDL_CreateWindow("probe", 100, 100, 200, 100, 0);
        int top = 0;
        wait_for([&] { return SDL_GetWindowBordersSize(probe, &top, nullptr, nullptr, nullptr) == 0 && top > 0; },
                 2000);
        SDL_DestroyWindow(probe);
        if (top <= 0)
            NEEDS("needs a window manager that frames windows");
        if (SDL_GetDisplayBounds(0, &display) != 0)
            NEEDS(std::string("needs the first display's bounds: ") + SDL_GetError());
#undef NEEDS
    }
    void TearDown() override
    {
        host.reset();
        if (sdl_up)
            SDL_Quit();
    }
    hooked_host_t& make_real_host()
    {
        auto* made = new hooked_host_t(sdl_library(), folder, folder, filesystems, settings);
        host.reset(made);
        stand_in_host = made;
        return *made;
    }
    void save_bounds(const char* group, const SDL_Rect& r)
    {
        config_section_t view(settings, group);
        view.set_int("window/bounds/x", r.x);
        view.set_int("window/bounds/y", r.y);
        view.set_int("window/bounds/width", r.w);
        view.set_int("window/bounds/height", r.h);
    }
    // A start of the manager or of a game: a new host's window, its frame's
    // rectangle once the window manager has had a third of a second, then
    // the host and its window go.
    SDL_Rect open_window(bool game);
    SDL_Rect saved_bounds(const char* group)
    {
        config_section_t view(settings, group);
        return {view.get_int("window/bounds/x", -1), view.get_int("window/bounds/y", -1),
                view.get_int("window/bounds/width", -1), view.get_int("window/bounds/height", -1)};
    }

    // Every quarter second of ticks: checks the state the last toggle asked
    // for, then toggles again; `problems` names every state that was wrong.
    struct toggler_t {
        int toggles_left = 20;
        int wait = 0;
        bool started = false;
        SDL_Rect bounds{};
        std::vector<std::string> problems;
    };
    // True when the run should end.
    bool toggle_step(toggler_t& t, os_interface_sdl_base_t& h, const std::function<void()>& toggle)
    {
        if (++t.wait < 15)
            return false;
        t.wait = 0;
        SDL_Window* w = h.window;
        const bool full = SDL_GetWindowFlags(w) & SDL_WINDOW_FULLSCREEN;
        SDL_Rect now = h.window_frame_rect();
        if (!t.started) {
            t.started = true;
            t.bounds = now;
        } else if (full) {
            SDL_Rect client = h.window_client_rect();
            if (client.w != display.w || client.h != display.h)
                t.problems.push_back("full screen " + text(client) + " on a display of " + text(display));
        } else if (now.x != t.bounds.x || now.y != t.bounds.y || now.w != t.bounds.w || now.h != t.bounds.h) {
            t.problems.push_back("windowed at " + text(now) + ", started at " + text(t.bounds));
        }
        if (t.toggles_left == 0)
            return true;
        --t.toggles_left;
        toggle();
        return false;
    }

    // Minimises the window, restores it once the window manager has
    // minimised it and the host has seen that, and once the host has seen it
    // come back and has taken its settled position, notes the frame and the
    // saved bounds; four times. `stuck` names a step the window manager
    // never answered.
    enum minimize_phase_t { settling, minimizing, restoring };
    struct minimizer_t {
        minimize_phase_t step = settling;
        int cycles_left = 4;
        uint32_t give_up = 0;
        std::vector<std::string> seen;
        std::string stuck;
    };
    // True when the run should end.
    bool minimize_step(minimizer_t& m, os_interface_sdl_base_t& h, const char* group)
    {
        if (m.cycles_left == 0 || !m.stuck.empty())
            return true;  // a game's loop ticks on until the host has stopped it
        const uint32_t now = SDL_GetTicks();
        if (m.give_up == 0)
            m.give_up = now + answer_ms;
        if (SDL_TICKS_PASSED(now, m.give_up)) {
            m.stuck = m.step == minimizing ? "minimise" : m.step == restoring ? "restore" : "first placement";
            return true;
        }
        const uint32_t flags = SDL_GetWindowFlags(h.window);
        if (m.step == minimizing) {
            if (!(flags & SDL_WINDOW_MINIMIZED) || !h.inactive)
                return false;
            SDL_RestoreWindow(h.window);
            m.step = restoring;
        } else {
            // The host's restore handling makes it active again.
            if (m.step == restoring && (h.inactive || (flags & SDL_WINDOW_MINIMIZED)))
                return false;
            if (!(flags & SDL_WINDOW_SHOWN) || h.window_settles_at != 0)
                return false;
            if (m.step == restoring) {
                m.seen.push_back(text(h.window_frame_rect()) + " saved " + text(saved_bounds(group)));
                if (--m.cycles_left == 0)
                    return true;
            }
            SDL_MinimizeWindow(h.window);
            m.step = minimizing;
        }
        m.give_up = now + answer_ms;
        return false;
    }

    // How long a window manager may take to answer, on a loaded machine.
    static constexpr uint32_t answer_ms = 30000;
    SDL_Rect display{};
    bool sdl_up = false;
};

struct manager_client_t : os_interface_uionly_t {
    using os_interface_uionly_t::os_interface_uionly_t;
    void tick() override
    {
        if (step())
            host->exit_game(false);
    }
    std::function<bool()> step;
};

// A machine that shows a frame every sixtieth of a second until it is stopped.
void show_frames(system_t& m, const char*)
{
    os_interface_t& host = *stand_in_host;
    m.running = 1;
    while (m.state.load() == 0) {
        {
            std::lock_guard hold(m.video->frame.lock);
            m.video->frame.frame_ready = true;
        }
        host.wake();
        host.sleep_until(host.now() + host.ticks_per_second() / 60);
    }
    m.running = 0;
}

SDL_Rect window_manager_test::open_window(bool game)
{
    hooked_host_t& h = make_real_host();
    int ticks = 0;
    SDL_Rect placed{};
    auto step = [&] {
        if (++ticks < 20)
            return false;
        placed = h.window_frame_rect();
        return true;
    };
    if (game) {
        video.frame.set_format(320, 200, 8);
        stand_in_execute = show_frames;
        h.on_tick = [&](int) {
            if (step())
                h.exit_game(false);
        };
        machine.state = 0;  // the last start's stop left it stopping
        EXPECT_TRUE(h.start_system(&machine));
        h.run("GAME.EXE");
        h.stop_system(true);
    } else {
        manager_client_t client(h);
        client.step = step;
        EXPECT_TRUE(h.run_ui(&client));
    }
    host.reset();
    return placed;
}

TEST_F(window_manager_test, full_screen_toggles_twenty_times_in_the_manager_and_comes_back_to_its_bounds)
{
    hooked_host_t& h = make_real_host();
    manager_client_t client(h);
    toggler_t toggler;
    client.step = [&] { return toggle_step(toggler, h, [&] { h.toggle_fullscreen(); }); };
    ASSERT_TRUE(h.run_ui(&client));
    EXPECT_EQ(toggler.toggles_left, 0);
    EXPECT_EQ(toggler.problems, std::vector<std::string>{});
    EXPECT_FALSE(SDL_GetWindowFlags(h.window) & SDL_WINDOW_FULLSCREEN);
}

TEST_F(window_manager_test, super_return_toggles_full_screen_twenty_times_in_a_game)
{
    hooked_host_t& h = make_real_host();
    video.frame.set_format(320, 200, 8);
    stand_in_execute = show_frames;
    toggler_t toggler;
    h.on_tick = [&](int) {
        auto super_return = [] {
            for (uint32_t type : {uint32_t(SDL_KEYDOWN), uint32_t(SDL_KEYUP)}) {
                SDL_Event event{};
                event.type = type;
                event.key.keysym.scancode = SDL_SCANCODE_RETURN;
                event.key.keysym.sym = SDLK_RETURN;
                event.key.keysym.mod = KMOD_LGUI;
                SDL_PushEvent(&event);
            }
        };
        if (toggle_step(toggler, h, super_return))
            h.exit_game(false);
    };
    ASSERT_TRUE(h.start_system(&machine));
    run_result_t result = h.run("GAME.EXE");
    h.stop_system(true);
    EXPECT_EQ(result.error, "");
    EXPECT_EQ(toggler.toggles_left, 0);
    EXPECT_EQ(toggler.problems, std::vector<std::string>{});
}

// Toggles faster than the window manager answers: bursts of them 30 ms
// apart, ten like presses of F, then sixty-six like a key held for two
// seconds whose repeats reach the hotkeys. Each burst is followed by a pause,
// which ends windowed where the window started, and that is what is saved.
TEST_F(window_manager_test, bursts_of_fast_toggles_come_back_to_the_start_and_save_it)
{
    const int bursts[] = {10, 10, 10, 66, 66};
    config.definition.configid = "uionly";
    const SDL_Rect bounds{320, 160, 640, 480};
    save_bounds("uionly", bounds);
    hooked_host_t& h = make_real_host();
    manager_client_t client(h);
    size_t burst = 0;
    int toggles = 0;
    uint32_t next = SDL_GetTicks() + 500;
    std::vector<std::string> seen;
    client.step = [&] {
        const uint32_t now = SDL_GetTicks();
        if (burst == std::size(bursts))
            return true;
        if (!SDL_TICKS_PASSED(now, next))
            return false;
        if (toggles < bursts[burst]) {
            h.toggle_fullscreen();
            next = now + (++toggles < bursts[burst] ? 30 : 1500);
            return false;
        }
        seen.push_back(text(h.window_frame_rect()) + " saved " + text(saved_bounds("uionly")));
        toggles = 0;
        next = now;
        return ++burst == std::size(bursts);
    };
    ASSERT_TRUE(h.run_ui(&client));
    const std::string expected = text(bounds) + " saved " + text(bounds);
    EXPECT_EQ(seen, std::vector<std::string>(std::size(bursts), expected));
}

// A frame saved where its title bar cannot be grabbed opens with the title
// bar on the display, keeping its size and the coordinate that was in reach,
// and saves that.
TEST_F(window_manager_test, a_frame_saved_out_of_reach_opens_with_its_title_bar_on_the_display)
{
    SDL_Rect usable{};
    ASSERT_EQ(SDL_GetDisplayUsableBounds(0, &usable), 0) << SDL_GetError();
    const struct {
        bool game;
        SDL_Rect saved, placed;
    } rows[] = {
        {false, {100, -30, 640, 480}, {100, usable.y, 640, 480}},
        {true, {usable.x - 600, 200, 640, 400}, {usable.x, 200, 640, 400}},
    };
    for (const auto& row : rows) {
        const char* group = row.game ? "wmgame" : "uionly";
        config.definition.configid = group;
        save_bounds(group, row.saved);
        SDL_Rect placed = open_window(row.game);
        EXPECT_EQ(text(placed) + " saved " + text(saved_bounds(group)),
                  text(row.placed) + " saved " + text(row.placed))
            << text(row.saved);
    }
}

// Each start is a new process's window over the same settings: the window
// opens where the saved bounds say and saves them unchanged, the manager's
// and a game's alike.
TEST_F(window_manager_test, twelve_starts_keep_the_saved_bounds)
{
    for (bool game : {false, true}) {
        const char* group = game ? "wmgame" : "uionly";
        config.definition.configid = group;
        const SDL_Rect bounds = game ? SDL_Rect{400, 240, 640, 400} : SDL_Rect{320, 160, 640, 480};
        save_bounds(group, bounds);
        std::vector<std::string> seen;
        for (int start = 0; start < 12; ++start) {
            SDL_Rect placed = open_window(game);
            seen.push_back(text(placed) + " saved " + text(saved_bounds(group)));
        }
        const std::string expected = text(bounds) + " saved " + text(bounds);
        EXPECT_EQ(seen, std::vector<std::string>(12, expected)) << (game ? "game" : "manager");
    }
}

// Minimised and restored, as from a taskbar, the window comes back where it
// was and keeps its saved bounds, in the manager and in a game.
TEST_F(window_manager_test, four_minimize_and_restore_cycles_keep_the_frame_and_the_saved_bounds)
{
    for (bool game : {false, true}) {
        const char* group = game ? "wmgame" : "uionly";
        config.definition.configid = group;
        const SDL_Rect bounds = game ? SDL_Rect{400, 240, 640, 400} : SDL_Rect{320, 160, 640, 480};
        save_bounds(group, bounds);
        hooked_host_t& h = make_real_host();
        minimizer_t minimizer;
        if (game) {
            video.frame.set_format(320, 200, 8);
            stand_in_execute = show_frames;
            h.on_tick = [&](int) {
                if (minimize_step(minimizer, h, group))
                    h.exit_game(false);
            };
            machine.state = 0;
            ASSERT_TRUE(h.start_system(&machine));
            EXPECT_EQ(h.run("GAME.EXE").error, "");
            h.stop_system(true);
        } else {
            manager_client_t client(h);
            client.step = [&] { return minimize_step(minimizer, h, group); };
            ASSERT_TRUE(h.run_ui(&client));
        }
        const std::string expected = text(bounds) + " saved " + text(bounds);
        EXPECT_EQ(minimizer.stuck, "") << (game ? "game" : "manager");
        EXPECT_EQ(minimizer.seen, std::vector<std::string>(4, expected)) << (game ? "game" : "manager");
        host.reset();
    }
}

}
