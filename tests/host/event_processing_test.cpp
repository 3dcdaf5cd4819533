/*
 * Feeds hand-built SDL events to the host one at a time and checks what comes out: the calls noted
 * in stand_in_log, the pause and dialog state, and the mouse and joystick reads. The tests call
 * process_event and the update methods directly on their own thread, so no run loop is involved
 * and the order of the calls is the order of the input. Time is the fake's manual clock, which
 * stands still unless a test advances it or a wait or delay passes.
 */
#include "host_fixture.h"

namespace {


class event_processing_test : public host_fixture_t {
protected:
    SDL_Event button_event(uint32_t type, uint8_t button, int x, int y)
    {
        // Value-initialised, so the fields this helper doesn't set read as zero in the host. The
        // type member is shared by all members of the SDL_Event union, so setting it once is
        // enough.
        SDL_Event event{};
        event.type = type;
        event.button.button = button;
        event.button.x = x;
        event.button.y = y;
        return event;
    }
};

TEST_F(event_processing_test, a_key_held_when_the_loop_starts_sends_only_its_break)
{
    os_interface_sdl_base_t& h = bound_host();
    // The run starts at the current time, so the first down arrives zero ticks into the run and
    // counts as a key held since before it.
    h.run_start = h.now();
    SDL_Event down = key_event(SDL_KEYDOWN, SDL_SCANCODE_RETURN);
    h.process_event(down);
    sdl.advance(fake_sdl_t::frequency);  // auto-repeats after the quarter second
    h.process_event(down);
    SDL_Event up = key_event(SDL_KEYUP, SDL_SCANCODE_RETURN);
    h.process_event(up);
    // After the break the key is up, so the same down event is now a fresh press. The two downs
    // before it leave nothing in the log.
    h.process_event(down);
    EXPECT_EQ(stand_in_log.take(), (std::vector<std::string>{"up 28", "down 28"}));
}

TEST_F(event_processing_test, media_keys_reach_the_game_as_keys_without_entry)
{
    os_interface_sdl_base_t& h = bound_host();
    SDL_Event down = key_event(SDL_KEYDOWN, SDL_SCANCODE_AUDIOSTOP);
    SDL_Event up = key_event(SDL_KEYUP, SDL_SCANCODE_AUDIOSTOP);
    h.process_event(down);
    // SDL_SCANCODE_AUDIOSTOP is 260, and 260 & 0xFF is 4, which is SDL_SCANCODE_A. A host that
    // only masked the scancode would mark A as held.
    EXPECT_FALSE(h.keys_down[SDL_SCANCODE_AUDIOSTOP & 0xFF]);  // A's slot stays clear
    h.process_event(up);
    EXPECT_EQ(stand_in_log.take(), (std::vector<std::string>{"down 0", "up 0"}));
}

TEST_F(event_processing_test, volume_menu_alone_never_pauses_other_menus_do)
{
    os_interface_sdl_base_t& h = bound_host();
    // One above the 4 that a pause requests, as the next test shows, so overwriting it would be
    // visible below.
    machine.idle_request = 5;
    h.menu_stack.push_back({&h.volume_menu});
    h.update_pause();
    EXPECT_FALSE(h.paused.load());
    // The volume menu is still on the stack beneath it: one menu of another kind is enough to
    // pause.
    h.menu_stack.push_back({&h.main_menu});
    h.update_pause();
    EXPECT_TRUE(h.paused.load());
    EXPECT_EQ(machine.idle_request.load(), 5u);  // a higher request is kept
    h.menu_stack.clear();
    h.update_pause();
    EXPECT_FALSE(h.paused.load());
}

TEST_F(event_processing_test, pausing_ends_the_running_slice)
{
    give_cpu();
    os_interface_sdl_base_t& h = bound_host();
    machine.running = 1;
    // Stands for a CPU in the middle of a slice. Without the flag being cleared, the machine would
    // see the idle request only once the slice had run out.
    cpu->keep_running = 1;
    h.user_paused = true;
    h.update_pause();
    EXPECT_TRUE(h.paused.load());
    EXPECT_EQ(machine.idle_request.load(), 4u);
    EXPECT_EQ(cpu->keep_running.load(), 0);
    // The lock lasts to the end of the test, so reading the status line comes last.
    std::lock_guard hold(h.status_lock);
    EXPECT_EQ(h.status_lines[1].text, "Game Paused. Press any key to resume.");
}

TEST_F(event_processing_test, while_paused_a_key_or_click_resumes_and_is_swallowed)
{
    os_interface_sdl_base_t& h = bound_host();
    // The ASSERT inside returns from the lambda only; the test itself goes on after a failed
    // pause.
    auto pause = [&] {
        h.user_paused = true;
        h.update_pause();
        ASSERT_TRUE(h.paused.load());
    };
    pause();
    SDL_Event shift = key_event(SDL_KEYDOWN, SDL_SCANCODE_LSHIFT, SDLK_LSHIFT);
    h.process_event(shift);
    EXPECT_TRUE(h.paused.load());  // a modifier does nothing
    SDL_Event key = key_event(SDL_KEYDOWN, SDL_SCANCODE_A, SDLK_a);
    h.process_event(key);
    EXPECT_FALSE(h.paused.load());
    {
        // The inner block gives status_lock back before the next pause(), which leads to a new
        // text in the same status line.
        std::lock_guard hold(h.status_lock);
        EXPECT_FALSE(h.status_lines[1].visible);
    }

    pause();
    SDL_Event click = button_event(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 10, 10);
    h.process_event(click);
    EXPECT_FALSE(h.paused.load());
    input_state_t state;
    h.mouse_read(&state, false);
    // The click that ended the pause must not show up as a press in the game's next read.
    EXPECT_EQ(state.buttons, 0u);
    // rfind with position 0 can match only at the start of the string, so this is a prefix test:
    // "down 28" would fail and "up 28" would pass.
    for (const std::string& call : stand_in_log.take())
        EXPECT_EQ(call.rfind("down", 0), std::string::npos) << call;
}

TEST_F(event_processing_test, the_quit_after_a_close_is_ignored_once)
{
    os_interface_sdl_base_t& h = bound_host();
    SDL_Event close{};
    close.type = SDL_WINDOWEVENT;
    close.window.event = SDL_WINDOWEVENT_CLOSE;
    // SDL sends SDL_QUIT after the close of the last window, so the host has to remember this
    // close and skip the quit that follows.
    EXPECT_FALSE(h.process_event(close));
    // A DOS game: the close asks first.
    ASSERT_EQ(h.dialog_stack.size(), 1u);
    EXPECT_EQ(h.dialog_stack[0].box->title.text, "EXIT GAME?");
    SDL_Event exit_key = key_event(SDL_KEYDOWN, SDL_SCANCODE_X, SDLK_x);
    h.process_event(exit_key);
    // State 1 is a stop that was asked for and not yet reached; the key in the dialog sets it, not
    // the close itself.
    EXPECT_EQ(machine.state.load(), 1u);
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    EXPECT_FALSE(h.process_event(quit));
    // No close came before this second quit, so it counts and process_event returns true.
    EXPECT_TRUE(h.process_event(quit));
}

TEST_F(event_processing_test, a_windows_game_takes_its_own_close)
{
    os_interface_sdl_base_t& h = bound_host();
    machine.host = &h;
    windows::windows_t windows(machine);
    // With machine.windows set, the close is offered to the Windows side first, and the flag below
    // makes that side accept it.
    machine.windows = &windows;
    stand_in_windows_takes_close = true;
    SDL_Event close{};
    close.type = SDL_WINDOWEVENT;
    close.window.event = SDL_WINDOWEVENT_CLOSE;
    h.process_event(close);
    // The game took the close, so the host itself requests no stop and the state stays 0.
    EXPECT_EQ(machine.state.load(), 0u);
    EXPECT_EQ(stand_in_log.take(), (std::vector<std::string>{"host_close_request"}));
    // SDL's quit follows the close whoever handled it, so it has to be skipped here too.
    EXPECT_TRUE(h.ignore_next_quit);
}

TEST_F(event_processing_test, ten_wakes_between_ticks_give_one_present)
{
    os_interface_sdl_base_t& h = bound_host();
    for (int i = 0; i < 10; ++i)
        h.wake();
    // Presents are counted from here, so one made while the host was set up doesn't matter.
    const int before = sdl.presents;
    SDL_Event event;
    // A timeout of 0 adds nothing to the manual clock, so draining the queue can't bring the next
    // tick closer.
    while (sdl.wait_event_timeout(event, 0))
        h.process_event(event);
    EXPECT_EQ(sdl.presents - before, 1);
}

TEST_F(event_processing_test, a_click_between_two_reads_is_reported_once)
{
    os_interface_sdl_base_t& h = bound_host();
    SDL_Event down = button_event(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 5, 5);
    SDL_Event up = button_event(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT, 5, 5);
    h.process_event(down);
    h.process_event(up);
    input_state_t state;
    h.mouse_read(&state, false);
    // The button was already up at the time of this read, so the press must have been kept for it.
    // SDL numbers the right button 3, while the game sees it as bit 1, value 2.
    EXPECT_EQ(state.buttons, 2u);
    h.mouse_read(&state, false);
    EXPECT_EQ(state.buttons, 0u);
}

TEST_F(event_processing_test, absolute_reads_clamp_to_the_game_image)
{
    os_interface_sdl_base_t& h = bound_host();
    SDL_Rect r = h.game_image_rect();
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    // Lies 50 pixels beyond the right edge of the image, so the x axis has to stop at 1.0, while y
    // is at half the height.
    motion.motion.x = r.x + r.w + 50;
    motion.motion.y = r.y + r.h / 2;
    h.process_event(motion);
    input_state_t state;
    h.mouse_read(&state, false);
    EXPECT_EQ(state.axes[0], 1.0f);
    EXPECT_EQ(state.axes[1], 0.5f);
}

TEST_F(event_processing_test, a_pushed_menu_ends_capture_and_warps_back)
{
    os_interface_sdl_base_t& h = bound_host();
    h.mouse_set_position(0.5f, 0.5f);  // the game asks for the pointer
    // Taken before the capture starts, as the place the pointer must return to once it ends.
    const SDL_Point absolute{h.mouse_x, h.mouse_y};
    EXPECT_TRUE(h.update_mouse_capture(sdl.performance_counter()));
    EXPECT_TRUE(sdl.relative_mode);

    SDL_Event event;
    auto drain = [&] {
        while (sdl.wait_event_timeout(event, 0))
            h.process_event(event);
    };
    drain();
    h.menu_stack.push_back({&h.main_menu});
    // Drops the warps made during the capture, so the count below covers the way back only.
    sdl.warps.clear();
    EXPECT_FALSE(h.update_mouse_capture(sdl.performance_counter()));
    EXPECT_FALSE(sdl.relative_mode);
    drain();
    ASSERT_EQ(sdl.warps.size(), 1u);
    EXPECT_EQ(sdl.warps[0].x, absolute.x);
    EXPECT_EQ(sdl.warps[0].y, absolute.y);

    // No new request for the pointer is made here: the earlier one still counts, since draining
    // has not moved the clock.
    h.menu_stack.clear();
    EXPECT_TRUE(h.update_mouse_capture(sdl.performance_counter()));  // within the second
    sdl.advance(2 * fake_sdl_t::frequency);
    EXPECT_FALSE(h.update_mouse_capture(sdl.performance_counter()));
    EXPECT_EQ(h.last_relative_read, 0u);
}

TEST_F(event_processing_test, joystick_reports_at_most_32_buttons_and_8_axes)
{
    fake_sdl_t::joystick_t small;
    small.axes = 1;
    small.buttons = 4;
    fake_sdl_t::joystick_t big;
    big.axes = 10;
    big.buttons = 40;
    big.hats = 5;
    big.button_state.assign(40, true);
    big.hat_state.assign(5, SDL_HAT_UP);
    // The full negative range: -32768 / 32768 is exactly -1.0.
    big.axis_state.assign(10, -32768);
    // Axis 7 is the last of the eight and the only one with another value, 16384 / 32768 = 0.5, so
    // a wrong index shows.
    big.axis_state[7] = 16384;
    sdl.joysticks = {small, big};
    os_interface_sdl_base_t& h = make_host();
    // Non-zero on purpose: the sum of 0 below proves that the call writes all three even with no
    // joystick open.
    uint32_t buttons = 9, hats = 9, axes = 9;
    EXPECT_EQ(h.joystick_caps(&buttons, &hats, &axes), 0u);
    EXPECT_EQ(buttons + hats + axes, 0u);
    h.start_system(&machine);
    EXPECT_FALSE(sdl.joysticks[0].open);  // one axis: not suitable
    EXPECT_EQ(h.joystick_caps(&buttons, &hats, &axes), 10u);
    input_state_t state;
    h.joystick_read(&state);
    // All 40 buttons are pressed, but the mask has 32 bits, so buttons 32 to 39 are dropped and
    // must not wrap onto the low ones.
    EXPECT_EQ(state.buttons, 0xFFFFFFFFu);
    EXPECT_EQ(state.hats[3], SDL_HAT_UP);
    EXPECT_EQ(state.axes[0], -1.0f);
    EXPECT_EQ(state.axes[7], 0.5f);
    h.stop_system(false);
    EXPECT_FALSE(sdl.joysticks[1].open);
}

}
