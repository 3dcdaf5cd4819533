/*
 * Tests which layers the SDL host stacks on its canvas and how input travels through them: client
 * screen, dimming, dialogs, menus and status lines. Some tests call the host's methods directly
 * and inspect its state. Others hand a recording client to run_ui and act from its tick callback,
 * which queues fake SDL events and finally ends the loop. Time comes from the fake's performance
 * counter, so durations are compared in its ticks. Dialog answers arrive through callbacks and are
 * collected in order.
 */
#include "host_fixture.h"

#include "host/os_interface_uionly.h"

#include <cstring>
#include <thread>

namespace {

// The id of a box's first button. Focus ids are signed, so the comparisons cast it to int32_t,
// where it turns negative.
constexpr uint32_t first_button = 0xFF000000;

// A client that records what the loop hands it.
class recording_client_t : public os_interface_uionly_t {
public:
    using os_interface_uionly_t::os_interface_uionly_t;
    void activate() override { calls.push_back("activate"); }
    void tick() override
    {
        // Counted before the callback runs, so on_tick sees 1 for the first tick. Ticks stay out
        // of the call list, which would otherwise depend on timing.
        ++ticks;
        if (on_tick)
            on_tick(ticks);
    }
    void close_request() override
    {
        // Records the request and then passes it to the base class, whose handling lets run_ui
        // return; without the forward the loop test would not end.
        calls.push_back("close_request");
        os_interface_uionly_t::close_request();
    }
    void drop_files(const std::vector<zul::string_t<char>>& paths) override
    {
        calls.push_back("drop " + std::to_string(paths.size()));
    }
    bool key_command(const SDL_KeyboardEvent& key) override
    {
        calls.push_back("key_command " + std::to_string(key.keysym.sym));
        // True means the key is taken. For other keys the host goes on to an open box or, with
        // nothing open, to key_input.
        return key.keysym.sym == SDLK_F1;
    }
    void key_input(const SDL_KeyboardEvent& key) override
    {
        calls.push_back("key_input " + std::to_string(key.keysym.sym));
    }
    void handle_command(uint32_t id) override { calls.push_back("command " + std::to_string(id)); }

    std::vector<std::string> calls;
    std::function<void(int)> on_tick;
    int ticks = 0;
};

class ui_layers_test : public host_fixture_t {
protected:
    os_interface_sdl_base_t& windowed_host()
    {
        os_interface_sdl_base_t& h = make_host();
        h.create_window();
        return h;
    }
    void drain(os_interface_sdl_base_t& h)
    {
        SDL_Event event;
        // A timeout of zero returns at once when the queue is empty, so this handles what is
        // pending, including events queued meanwhile, and then stops.
        while (sdl.wait_event_timeout(event, 0))
            h.process_event(event);
    }
    SDL_Event key(SDL_Keycode code, uint16_t mod = 0)
    {
        // Each key gets the same scancode; the tests tell keys apart by keycode alone.
        SDL_Event event = key_event(SDL_KEYDOWN, SDL_SCANCODE_A, code);
        event.key.keysym.mod = mod;
        return event;
    }
};

TEST_F(ui_layers_test, a_bare_game_has_no_layers_and_status_lines_take_their_places)
{
    os_interface_sdl_base_t& h = windowed_host();
    h.system = &machine;
    h.update_layers(h.keep_focus);
    EXPECT_TRUE(h.ui.children.empty());

    // Lines are numbered -1, 0 and 1 from top to bottom and stored at index line + 1, so the
    // bottom line is status_lines[2].
    h.show_status(-1, 0, nullptr, "top");
    h.show_status(0, 0, nullptr, "middle");
    h.show_status(1, 0, nullptr, "bottom");
    ASSERT_EQ(h.ui.children.size(), 3u);
    const ui_element_t& top = *h.ui.children[0];
    const ui_element_t& middle = *h.ui.children[1];
    const ui_element_t& bottom = *h.ui.children[2];
    // On the 1280 × 960 canvas the centre is (640, 480). The outer lines keep 24 units from the
    // edge, and the middle one is centred on its own height.
    EXPECT_EQ(top.y, 24);
    EXPECT_EQ(middle.y, 480 - middle.height / 2);
    EXPECT_EQ(bottom.y, 960 - bottom.height - 24);
    EXPECT_EQ(top.x, 640 - top.width / 2);
    EXPECT_EQ(h.status_lines[0].box.body.text, "top");

    // A box hides them; they come back when it goes.
    h.message_box("T", "text", "*_O_*K", 'o', nullptr, 0, nullptr);
    ASSERT_EQ(h.ui.children.size(), 1u);  // a game dims its own picture
    EXPECT_EQ(h.ui.children[0], h.dialog_stack.back().box.get());
    EXPECT_EQ(h.ui.focused_id(), int32_t(first_button));
    h.close_top_dialog();
    // The resume took the pause's text off the middle line.
    ASSERT_EQ(h.ui.children.size(), 2u);
    EXPECT_EQ(h.ui.children[0], &top);
}

TEST_F(ui_layers_test, the_client_screen_comes_first_and_the_dim_layer_below_the_top_box)
{
    os_interface_sdl_base_t& h = windowed_host();
    recording_client_t client(h);
    h.ui_client = &client;
    h.message_box("A", "first", "*_O_*K", 'o', nullptr, 0, nullptr);
    h.message_box("B", "second", "*_Y_*es", 'y', "*_N_*o", 'n', nullptr);
    // Only the top box is in the layer list. The first one stays on dialog_stack without being
    // drawn, so two open boxes still give three layers.
    ASSERT_EQ(h.ui.children.size(), 3u);
    EXPECT_EQ(h.ui.children[0], &client.screen);
    EXPECT_EQ(h.ui.children[1], &h.dim_layer);
    EXPECT_EQ(h.ui.children[2], h.dialog_stack[1].box.get());
    // Colours are ARGB: black with alpha 0xC0, about three quarters opaque.
    EXPECT_EQ(h.dim_layer.colour, 0xC0000000u);
    const ui_element_t& box = *h.ui.children[2];
    EXPECT_EQ(box.x, 640 - box.width / 2);
    EXPECT_EQ(box.y, 480 - box.height / 2);
}

TEST_F(ui_layers_test, the_same_text_twice_is_no_change_and_duration_zero_lasts_an_hour)
{
    os_interface_sdl_base_t& h = make_host();
    h.show_status(1, 0, nullptr, "Bottom");
    {
        // Status lines are shared with threads that call show_status, so they are read and changed
        // under the lock. The inner braces release it before the next call.
        std::lock_guard hold(h.status_lock);
        EXPECT_EQ(h.status_lines[2].expires, sdl.performance_counter() + 3600 * fake_sdl_t::frequency);
        // Reset by hand, so that the flag can only become true again if the second call counts as
        // a change.
        h.status_lines[2].changed = false;
    }
    // The same text leaves the flag alone but still replaces the expiry: five ticks instead of an
    // hour, so advancing by six ends the line.
    h.show_status(1, 5, nullptr, "Bottom");
    EXPECT_FALSE(h.status_lines[2].changed);
    sdl.advance(6);
    h.expire_status_lines(sdl.performance_counter());
    EXPECT_FALSE(h.any_status_line_visible());
}

TEST_F(ui_layers_test, a_status_image_shows_beside_its_text_until_the_line_is_cleared)
{
    os_interface_sdl_base_t& h = windowed_host();
    h.system = &machine;
    h.show_status(1, 0, nullptr, "Screenshot saved in the pictures folder");
    const int32_t plain_width = h.status_lines[2].box.width;
    zul::argb_bitmap_t picture(40, 40);
    h.show_status(1, 0, &picture, "Screenshot saved in the pictures folder");
    // The text is the same as before, so the new image alone must count as a change.
    EXPECT_TRUE(h.status_lines[2].changed);
    // The box keeps the caller's pointer and makes no copy, so the bitmap has to live as long as
    // the line shows it.
    EXPECT_EQ(h.status_lines[2].box.body.image, &picture);
    EXPECT_EQ(h.status_lines[2].box.width, plain_width + 40 + ui_text_element_t::image_gap);
    // A null text clears the line and its image. The next call then starts afresh and gets back
    // the width without the picture and gap.
    h.show_status(1, 0, nullptr, nullptr);
    h.show_status(1, 0, nullptr, "Screenshot saved in the pictures folder");
    EXPECT_EQ(h.status_lines[2].box.body.image, nullptr);
    EXPECT_EQ(h.status_lines[2].box.width, plain_width);
}

TEST_F(ui_layers_test, a_status_line_set_from_another_thread_reaches_the_box_on_the_main_thread)
{
    os_interface_sdl_base_t& h = windowed_host();
    h.system = &machine;
    std::atomic<bool> done{false};
    std::thread writer([&] {
        // The texts alternate because repeating one is no change. The last round is i = 1999,
        // which is odd, so "one text" must be what remains.
        for (int i = 0; i < 2000; ++i)
            h.show_status(-1, 0, nullptr, i % 2 ? "one text" : "another, longer text");
        done = true;
    });
    while (!done) {
        // Expiring and redrawing run while the writer is still storing texts, which puts the
        // shared status lines under real contention.
        h.expire_status_lines(sdl.performance_counter());
        h.redraw(true);
    }
    writer.join();
    // The writer may store its last text after the loop's final pass, so one more pass is needed
    // once it has been joined.
    h.expire_status_lines(sdl.performance_counter());
    EXPECT_EQ(h.status_lines[0].box.body.text, "one text");
}

TEST_F(ui_layers_test, choice_dialogs_wait_for_the_main_thread_and_answer_by_key)
{
    os_interface_sdl_base_t& h = windowed_host();
    h.system = &machine;
    std::vector<int> answers;
    h.choice_dialog("Q", "Yes or no?", "Yes", "No", nullptr, [&](int a) { answers.push_back(a); });
    // The call only queues the dialog; the box is created when the main thread processes the
    // event, which drain does here.
    EXPECT_TRUE(h.dialog_stack.empty());
    drain(h);
    ASSERT_EQ(h.dialog_stack.size(), 1u);
    ui_messagebox_t& box = *h.dialog_stack[0].box;
    // The host marks the first letter of each plain label and uses its lower-case form as the
    // hotkey, so "Yes" answers to y.
    EXPECT_EQ(box.buttons[0].label.text, "*_Y_*es");
    EXPECT_EQ(box.buttons[1].label.text, "*_N_*o");
    EXPECT_EQ(box.buttons[0].hotkey, uint32_t('y'));
    EXPECT_EQ(box.buttons[1].hotkey, uint32_t('n'));
    EXPECT_EQ(h.ui.focused_id(), int32_t(first_button));
    SDL_Event n = key('n');
    h.process_event(n);
    EXPECT_TRUE(h.dialog_stack.empty());

    // Escape answers the last button; a third button answers to Return
    // and to its own letter.
    const char* third[] = {"Abort", "Retry", "Ignore"};
    for (SDL_Keycode answer_key : {SDLK_ESCAPE, SDLK_RETURN, SDLK_i}) {
        h.choice_dialog("Q", "Three", third[0], third[1], third[2], [&](int a) { answers.push_back(a); });
        drain(h);
        if (answer_key == SDLK_RETURN) {
            SDL_Event left = key(SDLK_LEFT);
            h.process_event(left);  // from button 0 round to button 2
        }
        SDL_Event pressed = key(answer_key);
        h.process_event(pressed);
    }
    // The first 1 is the "No" from the two-button box. Each of the three later rounds reaches
    // button 2 in its own way: Escape, Left then Return, and the letter i.
    EXPECT_EQ(answers, (std::vector<int>{1, 2, 2, 2}));

    // A buttonless box goes on any other key than a modifier, unanswered.
    h.message_box("INFO", "no buttons", nullptr, 0, nullptr, 0, [&](int a) { answers.push_back(a); });
    SDL_Event shift = key(SDLK_LSHIFT);
    h.process_event(shift);
    EXPECT_EQ(h.dialog_stack.size(), 1u);
    SDL_Event space = key(SDLK_SPACE);
    h.process_event(space);
    EXPECT_TRUE(h.dialog_stack.empty());
    // Still the four answers from before: closing a buttonless box does not run its callback.
    EXPECT_EQ(answers.size(), 4u);
}

TEST_F(ui_layers_test, run_ui_routes_to_its_client_and_ends_through_the_close_request)
{
    os_interface_sdl_base_t& h = make_host();
    recording_client_t client(h);
    h.show_status(-1, 0, nullptr, "left from before");
    std::vector<int> answers;
    client.on_tick = [&](int tick) {
        auto push = [&](SDL_Event event) { sdl.push_event(event); };
        if (tick == 1)
            EXPECT_FALSE(h.any_status_line_visible());
        // Keys of the first quarter second count as held from before.
        if (tick == 20) {
            // At 60 Hz tick 20 comes about a third of a second in, past the quarter second in
            // which keys are ignored.
            push(key(SDLK_F1));  // the client takes it
            push(key(SDLK_a));   // nothing open: the client's input
        } else if (tick == 21) {
            // The box is open before the key is handled. key_command still sees the key first and
            // declines it, then the box takes it, so no key_input follows.
            h.message_box("BOX", "text", "*_O_*K", 'o', nullptr, 0, [&](int a) { answers.push_back(a); });
            push(key(SDLK_o));  // the box takes it
            SDL_Event drop{};
            drop.type = SDL_DROPBEGIN;
            push(drop);
            drop.type = SDL_DROPFILE;
            // SDL hands the receiver of a drop event a string to release with SDL_free, so it has
            // to come from SDL's allocator. The path needs seven bytes with its terminator.
            drop.drop.file = static_cast<char*>(SDL_malloc(8));
            std::strcpy(drop.drop.file, "/tmp/x");
            push(drop);
            // Clears the file pointer, so the completing event does not carry a string that
            // already belongs to the event before it.
            drop = {};
            drop.type = SDL_DROPCOMPLETE;
            push(drop);
        } else if (tick == 22) {
            // Never answered: the loop's end destroys it.
            h.message_box("LEFT", "open", "*_O_*K", 'o', nullptr, 0, [&](int a) { answers.push_back(a + 10); });
            // The close arrives while a box is still open, and the client is asked all the same.
            SDL_Event close{};
            close.type = SDL_WINDOWEVENT;
            close.window.event = SDL_WINDOWEVENT_CLOSE;
            push(close);
            // SDL follows a last window's close with a quit, which is ignored.
            SDL_Event quit{};
            quit.type = SDL_QUIT;
            push(quit);
        }
    };
    EXPECT_TRUE(h.run_ui(&client));
    // The whole order counts: one drop call for the begin, file and complete events together, and
    // a single close request despite the quit that follows.
    EXPECT_EQ(client.calls, (std::vector<std::string>{"activate", "key_command " + std::to_string(SDLK_F1),
                                                      "key_command " + std::to_string(SDLK_a),
                                                      "key_input " + std::to_string(SDLK_a),
                                                      "key_command " + std::to_string(SDLK_o), "drop 1",
                                                      "close_request"}));
    // Only the first box was answered. The one left open would have added 10 or more, so its
    // callback did not run when the loop destroyed it.
    EXPECT_EQ(answers, (std::vector<int>{0}));
    EXPECT_TRUE(h.dialog_stack.empty());
    EXPECT_TRUE(h.ui.children.empty());
    EXPECT_GE(client.ticks, 22);
}

TEST_F(ui_layers_test, run_ui_ticks_at_60_hz)
{
    os_interface_sdl_base_t& h = make_host();
    recording_client_t client(h);
    uint64_t first = 0;
    client.on_tick = [&](int tick) {
        if (tick == 1)
            first = sdl.performance_counter();
        // Tick 61 is 60 intervals after the first, so about one second has passed. The lower bound
        // uses the whole-number length of an interval, and the upper one allows ten percent more.
        if (tick == 61) {
            const uint64_t elapsed = sdl.performance_counter() - first;
            EXPECT_GE(elapsed, 60 * (fake_sdl_t::frequency / 60));
            EXPECT_LT(elapsed, fake_sdl_t::frequency * 11 / 10);
            h.exit_game(false);
        }
    };
    h.run_ui(&client);
    // Leaving through exit_game stops the loop after the current tick and does not go through the
    // client's close_request.
    EXPECT_EQ(client.ticks, 61);
    EXPECT_EQ(client.calls, (std::vector<std::string>{"activate"}));
}

TEST_F(ui_layers_test, clicks_go_to_the_shared_commands_then_the_client)
{
    os_interface_sdl_base_t& h = windowed_host();
    recording_client_t client(h);
    h.ui_client = &client;
    ui_fill_element_t button{0xFF00FF00};
    button.id = 77;
    button.x = 100, button.y = 100, button.width = 200, button.height = 100;
    client.screen.children.push_back(&button);
    // Brings the client's screen into the layer list, so that the pointer can find the button on
    // it.
    h.update_layers(h.keep_focus);
    const SDL_Rect canvas = h.canvas_rect();
    // Converts canvas point (150, 150), which lies inside the button, to window pixels. The canvas
    // offset is added because the window may have bands around it.
    const int x = canvas.x + 150 * canvas.w / 1280, y = canvas.y + 150 * canvas.h / 960;
    // The last argument is 1 for a press and 2 for a release. The press only moves the focus; the
    // command goes out on the release, and only if that is over the same button.
    h.pointer_event(x, y, 1);
    EXPECT_EQ(h.ui.focused_id(), 77);
    h.pointer_event(x, y, 2);
    EXPECT_EQ(client.calls, (std::vector<std::string>{"command 77"}));
    // Pressed on it, released beside it: nothing.
    h.pointer_event(x, y, 1);
    h.pointer_event(0, 0, 2);
    EXPECT_EQ(client.calls.size(), 1u);

    // A click beside an open menu closes it.
    ui_menu_t menu;
    menu.add_item("Only", 5);
    h.push_menu(menu, 5);
    // The window's corner lies outside the menu, and the press alone closes it, with no release
    // needed.
    h.pointer_event(0, 0, 1);
    EXPECT_TRUE(h.menu_stack.empty());
}

TEST_F(ui_layers_test, front_end_status_lines_end_on_time)
{
    os_interface_sdl_base_t& h = make_host();
    recording_client_t client(h);
    client.on_tick = [&](int tick) {
        // A tenth of a second is six intervals at 60 Hz. Tick 3 is two intervals after the text
        // was set, so it still shows; tick 20 is nineteen after, well past the end.
        if (tick == 1)
            h.show_status(-1, fake_sdl_t::frequency / 10, nullptr, "brief");
        if (tick == 3)
            EXPECT_TRUE(h.any_status_line_visible());
        if (tick == 20) {
            EXPECT_FALSE(h.any_status_line_visible());
            h.exit_game(false);
        }
    };
    h.run_ui(&client);
}

}  // namespace
