/*
 * Takes the host through start, run and stop with a machine that runs beside the host loop.
 * stand_in_execute supplies the machine's body, usually run_machine, and on_tick acts as the user
 * from inside the loop. The two sides meet in the atomic state and idle_request of the machine and
 * in the host's waits. A test queues its actions by tick number, calls run, which returns once the
 * machine has ended, and then checks the result, the log and the state left behind.
 */
#include "host_fixture.h"

#include "fs/filesystem_diskpath.h"
#include "lib/png_streamer.h"

#include <fstream>
#include <stdexcept>

namespace {

// A host whose pause wait ignores the resume: only a stop releases the
// machine.
class resume_ignoring_host_t : public hooked_host_t {
public:
    using hooked_host_t::hooked_host_t;
    int64_t sleep_until(uint64_t target) override
    {
        // A target of all ones is the endless wait used for a pause; an ordinary deadline goes to
        // the normal host.
        if (target != ~uint64_t{0})
            return hooked_host_t::sleep_until(target);
        // The wait lasts while this returns true, that is while a machine is attached and no stop
        // was asked. The paused flag is left out, which is why a resume has no effect.
        return clock.pause_wait([this] {
            system_t* machine = system.load();
            return machine && machine->state.load() == 0;
        });
    }
};

class game_run_test : public host_fixture_t {
protected:
    // The machine and the loop run at the same time, so they need a clock that moves by itself. It
    // is set before a host exists.
    game_run_test() { sdl.real_time = true; }

    template <typename host_t = hooked_host_t>
    host_t& started_host()
    {
        host_t& h = make_host<host_t>();
        // run_machine writes into the frame, so it needs a size before the machine starts.
        video.frame.set_format(320, 200, 8);
        // EXPECT rather than ASSERT, because an ASSERT can't be used in a function that returns a
        // value.
        EXPECT_TRUE(h.start_system(&machine));
        return h;
    }

    // A machine that renders a frame per millisecond, takes the pause request
    // into the host's pause wait, stops at its next idle trap once the user
    // asked and at once when the host did.
    static void run_machine(system_t& m)
    {
        os_interface_t& h = *stand_in_host;
        m.running = 1;
        uint8_t colour = 0;
        // State 0 is running and 1 a stop the user asked for, which the machine answers by going
        // to 2. A host that sets 2 itself ends the loop at this test.
        while (m.state.load() <= 1) {
            ++machine_turns;
            if (m.state.load() == 1) {
                m.state = 2;
                break;
            }
            {
                // The pixel and the ready flag change under one lock, so the host can't take a
                // half-made frame. The lock is released before the wake.
                std::lock_guard hold(m.video->frame.lock);
                m.video->frame.pixels[8 * m.video->frame.pitch + 8] = ++colour;
                m.video->frame.frame_ready = true;
            }
            h.wake();
            // The exchange reads and clears in one step, so a request is served once and one that
            // arrives later isn't lost.
            if (m.idle_request.exchange(0) == 4) {
                stand_in_log.add("pause wait");
                machine_waits = true;
                h.sleep_until(~uint64_t{0});
            } else {
                // One thousandth of a second, the pace of the machine's turns.
                h.sleep_until(h.now() + h.ticks_per_second() / 1000);
            }
        }
        m.running = 0;
    }

    // Pauses the machine, resumes it once it waits in the host and stops it
    // once it has run on after the resume, or 120 ticks after; true when it
    // ran on before the stop. Resuming before the machine waits would count
    // the turns it still runs on its way into the wait.
    template <typename host_t>
    bool runs_on_after_the_resume()
    {
        host_t& h = started_host<host_t>();
        stand_in_execute = [](system_t& m, const char*) { run_machine(m); };
        // The flag is static and may still be set by an earlier test. machine_turns needs no
        // reset, as it is only compared with a value taken during this run.
        machine_waits = false;
        uint64_t turns_at_resume = 0;
        int resumed_at = 0;
        bool ran_on = false;
        bool stopping = false;
        h.on_tick = [&](int tick) {
            if (stopping)
                return;  // the stop ends the pause wait: later turns tell nothing
            if (tick == 2) {
                h.user_paused = true;
                h.update_pause();
            } else if (resumed_at == 0) {
                // Tick 20 is the earliest resume and the flag decides. If the machine never
                // reaches the wait, tick 2000 ends the run and the result stays false.
                if (tick >= 20 && machine_waits.load()) {
                    // Read before update_pause lets the machine go; read afterwards, it could
                    // already include the turns that prove the resume.
                    turns_at_resume = machine_turns.load();
                    resumed_at = tick;
                    h.user_paused = false;
                    h.update_pause();
                } else if (tick == 2000) {
                    h.exit_game(false);
                }
            } else {
                ran_on = machine_turns.load() > turns_at_resume;
                // The 120 ticks bound the time a machine that stays stuck may take.
                if (ran_on || tick == resumed_at + 120) {
                    stopping = true;
                    h.exit_game(false);
                }
            }
        };
        run_result_t result = h.run("");
        EXPECT_FALSE(result.restart);
        std::vector<std::string> calls = stand_in_log.take();
        // Without this entry the machine never waited, and its turns would say nothing about the
        // resume.
        EXPECT_NE(std::find(calls.begin(), calls.end(), "pause wait"), calls.end());
        EXPECT_FALSE(h.paused.load());
        return ran_on;
    }

    // Turns of `run_machine`'s loop, counted from the machine thread.
    static inline std::atomic<uint64_t> machine_turns{0};
    // Set by the machine thread just before it enters the host's pause wait.
    static inline std::atomic<bool> machine_waits{false};
};

TEST_F(game_run_test, a_machine_that_ends_before_the_start_wait_returns_at_once)
{
    hooked_host_t& h = started_host();
    stand_in_execute = [](system_t&, const char*) {};
    run_result_t result = h.run("GAME.EXE");
    EXPECT_FALSE(result.restart);
    EXPECT_EQ(result.error, "");
    // The machine ended before the loop began, so run must notice it without waiting for a tick.
    EXPECT_EQ(h.ticks, 0);
    // run detaches the machine, so a later call on the host can't reach one that has ended.
    EXPECT_EQ(h.system.load(), nullptr);
    std::vector<std::string> calls = stand_in_log.take();
    EXPECT_NE(std::find(calls.begin(), calls.end(), "execute GAME.EXE"), calls.end());
}

TEST_F(game_run_test, restart_from_the_game_returns_restart_and_no_error)
{
    hooked_host_t& h = started_host();
    stand_in_execute = [](system_t& m, const char*) { run_machine(m); };
    h.on_tick = [&h](int tick) {
        if (tick == 3)
            h.exit_game(true);
    };
    run_result_t result = h.run("GAME.EXE");
    EXPECT_TRUE(result.restart);
    EXPECT_EQ(result.error, "");
    EXPECT_GT(sdl.presents, 1);
    std::lock_guard hold(h.status_lock);
    // The three bytes are the UTF-8 ellipsis.
    EXPECT_EQ(h.status_lines[1].text, "Restarting\xE2\x80\xA6");
}

TEST_F(game_run_test, the_first_run_hints_at_the_menus_with_the_super_key)
{
    hooked_host_t& h = started_host();
    stand_in_execute = [](system_t& m, const char*) { run_machine(m); };
    std::string hint;
    h.on_tick = [&](int tick) {
        if (tick != 2)
            return;
        std::lock_guard hold(h.status_lock);
        // Copied during the run, as later ticks or the exit may change the line; the comparison
        // follows after run.
        hint = h.status_lines[0].text;
        h.exit_game(false);
    };
    h.run("GAME.EXE");
    EXPECT_EQ(hint, "Use Super+U or F12 to display menus while the game is running.");
}

TEST_F(game_run_test, a_paused_machine_waits_in_the_host_and_resumes)
{
    EXPECT_TRUE(runs_on_after_the_resume<hooked_host_t>());
}

// The stop also ends the pause wait, so only the machine's turns between the
// resume and the stop tell a resume that released it.
TEST_F(game_run_test, a_resume_that_does_not_release_the_machine_is_caught)
{
    EXPECT_FALSE(runs_on_after_the_resume<resume_ignoring_host_t>());
}

TEST_F(game_run_test, the_end_of_the_loop_stops_the_machine_through_its_request)
{
    hooked_host_t& h = started_host();
    stand_in_execute = [](system_t& m, const char*) { run_machine(m); };
    h.on_tick = [](int tick) {
        // Thrown inside the loop while the machine still runs: run has to stop the machine before
        // it can return the error.
        if (tick == 2)
            throw std::runtime_error("tick failed");
    };
    run_result_t result = h.run("");
    EXPECT_EQ(result.error, "tick failed");
    EXPECT_EQ(machine.state.load(), 2u);
    std::vector<std::string> calls = stand_in_log.take();
    // Shows that state 2 was reached through request_stop and not by a plain write to the state.
    EXPECT_NE(std::find(calls.begin(), calls.end(), "request_stop 2"), calls.end());
    EXPECT_GT(stand_in_exit_deadline.load(), 0u);
}

// A host that counts the error reports of unexpected exceptions instead of
// sending them.
class report_counting_host_t : public hooked_host_t {
public:
    using hooked_host_t::hooked_host_t;
    void report_unexpected_exception() override { ++unexpected_reports; }
    int unexpected_reports = 0;
};

// Only an exception of no known kind is reported, from the machine's thread
// and from the host loop alike.
TEST_F(game_run_test, machine_and_loop_failures_become_the_error_text)
{
    // Each row sets one of the two functions. A std::exception brings its own text and isn't
    // reported; an int carries no text, so it gives the general message and one report.
    struct row_t {
        const char* name;
        std::function<void()> machine_fails;
        std::function<void()> tick_fails;
        const char* error;
        int reports;
    } rows[] = {
        {"machine std", [] { throw std::runtime_error("boom"); }, nullptr, "boom", 0},
        {"machine other", [] { throw 42; }, nullptr, "An unexpected exception occurred.", 1},
        {"loop other", nullptr, [] { throw 42; }, "An unexpected exception occurred.", 1},
    };
    for (const row_t& row : rows) {
        SCOPED_TRACE(row.name);
        auto& h = started_host<report_counting_host_t>();
        // A std::function made from nullptr is empty and tests as false.
        if (row.machine_fails) {
            stand_in_execute = [&row](system_t& m, const char*) {
                // The machine is marked as running when it fails and never clears the mark itself,
                // so the host has to cope with that.
                m.running = 1;
                row.machine_fails();
            };
        } else {
            stand_in_execute = [](system_t& m, const char*) { run_machine(m); };
            h.on_tick = [&row](int tick) {
                if (tick == 2)
                    row.tick_fails();
            };
        }
        run_result_t result = h.run("");
        EXPECT_EQ(result.error, row.error);
        EXPECT_EQ(h.unexpected_reports, row.reports);
        // Stops this host before the next round replaces it.
        h.stop_system(false);
    }
}

TEST_F(game_run_test, stop_waits_at_most_a_second_for_held_keys)
{
    // Back to manual time, so the second of waiting passes in ticks and can be measured closely.
    sdl.real_time = false;
    os_interface_sdl_base_t& h = make_host();
    h.start_system(&machine);
    EXPECT_FALSE(sdl.audio_paused);
    // No release is queued for this key, so only the time limit can end the wait.
    h.keys_down[SDL_SCANCODE_A] = true;
    uint64_t start = sdl.performance_counter();
    h.stop_system(true);
    uint64_t waited = sdl.performance_counter() - start;
    EXPECT_GE(waited, fake_sdl_t::frequency);
    // The wait must end between 1,000,000 and 1,100,000 ticks, which leaves a tenth of a second
    // for the last polling step.
    EXPECT_LT(waited, fake_sdl_t::frequency * 11 / 10);
    EXPECT_TRUE(sdl.audio_closed);
    EXPECT_EQ(h.audio_device, 0u);
    EXPECT_TRUE(sdl.get_window_flags(h.window) & SDL_WINDOW_HIDDEN);

    h.keys_down[SDL_SCANCODE_A] = true;
    SDL_Event up = key_event(SDL_KEYUP, SDL_SCANCODE_A);
    // The release is already in the queue, so the second stop has to process events while it waits
    // and ends early. It also runs on a host that was stopped before.
    sdl.push_event(up);
    start = sdl.performance_counter();
    h.stop_system(false);
    EXPECT_LT(sdl.performance_counter() - start, fake_sdl_t::frequency / 10);
}

TEST_F(game_run_test, start_applies_volumes_and_speed_and_shows_the_window)
{
    {
        config_section_t global(settings);
        global.set_int("volume/master", 5);
        global.set_int("volume/cdda", 0);
    }
    midi_t midi(machine, false);
    cdrom_t cdrom(machine);
    // Attached before start_system, which is where the volumes are sent to them.
    machine.midi = &midi;
    machine.cdrom = &cdrom;
    os_interface_sdl_base_t& h = make_host();
    h.start_system(&machine);
    EXPECT_EQ(audio.master_volume, 0.1f);
    std::vector<std::string> calls = stand_in_log.take();
    // Bits 40-63 all ones, the gain 1.0f in bits 8-39, control event 1.
    const std::string midi_event = "event " + std::to_string(0xFFFFFF0000000001ull | uint64_t{0x3F800000} << 8);
    EXPECT_NE(std::find(calls.begin(), calls.end(), midi_event), calls.end());
    EXPECT_NE(std::find(calls.begin(), calls.end(), "cdda 0.000000"), calls.end());
    EXPECT_NE(std::find(calls.begin(), calls.end(), "speed 0"), calls.end());
    // The definition has no name here, so nothing follows the separator.
    EXPECT_EQ(fake_sdl_t::window(h.window).title, "VELMOX - ");
    EXPECT_TRUE(sdl.get_window_flags(h.window) & SDL_WINDOW_SHOWN);
    EXPECT_EQ(sdl.clear_color.b, 64);  // dark blue until the first frame
}

TEST_F(game_run_test, the_window_takes_the_definition_icon_and_ignores_a_bad_one)
{
    std::filesystem::create_directories(folder / "resources" / "json");
    zul::argb_bitmap_t icon(3, 2, 3);
    icon.pixels.assign(6, 0xFF102030u);
    // A temporary, destroyed at the end of the statement, so the file is finished before a host
    // reads it. The same holds for the stream below.
    zul::png_streamer_t((folder / "resources" / "json" / "game.png").c_str(), icon);
    std::ofstream(folder / "resources" / "json" / "bad.png") << "not a PNG";
    filesystems.add_mount(dospath_t("I:"), std::make_unique<filesystem_diskpath_t>(folder / "resources"), 0, false);
    // The icon names in the rows have no path, so they are looked up from this directory.
    filesystems.set_current_directory(dospath_t("I:\\"));

    struct row_t {
        const char* icon;
        int width;
    } rows[] = {{"missing.png", 0}, {"bad.png", 0}, {"game.png", 3}};
    for (const row_t& row : rows) {
        SCOPED_TRACE(row.icon);
        // Cleared for each row, so 0 afterwards means that the host set no icon.
        sdl.icon_width = 0;
        config.definition.icon = row.icon;
        config.definition.name = "Icon";
        os_interface_sdl_base_t& h = make_host();
        h.start_system(&machine);
        EXPECT_EQ(sdl.icon_width, row.width);
        // The title is set in each row, so a missing or broken icon doesn't stop the start.
        EXPECT_EQ(fake_sdl_t::window(h.window).title, "VELMOX - Icon");
        h.stop_system(false);
        host.reset();
    }
    // Only the last row sets an icon. The value equals the one written, so the channels kept their
    // order through the PNG and back.
    EXPECT_EQ(sdl.icon_first_pixel, 0xFF102030u);
}

}
