// Host input through the retrace: keys from the keyboard's listener become
// key messages for the focus window, and the host pointer moves the cursor
// and presses buttons through the window under it or the capture.

#include "tests/windows/screen/screen_fixture.h"

#include "board/keyboard.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace windows_test {
namespace {

// Feeds scan codes to the emulated keyboard and positions to the fake host pointer, then runs the
// retrace and reads what reaches the calling thread. Keys pass through the listener into the
// environment's queue and become messages in vsync, so a test runs vsync before it takes them.
// Pointer changes go through point_at, which runs the retrace itself. Focus, capture and the
// enabled state decide which window a message names.
constexpr uint32_t wm_keydown = 0x100, wm_keyup = 0x101, wm_syskeydown = 0x104, wm_syskeyup = 0x105;
// The high bit marks an extended key: 0xB8 is 0x38 with 0x80 set, and its messages carry scan code
// 0x38 with bit 24 on.
constexpr uint8_t scan_a = 0x1E, scan_left_alt = 0x38, scan_right_alt = 0xB8;

class input_routing : public screen_fixture_t {
protected:
    void SetUp() override
    {
        screen_fixture_t::SetUp();
        // A skip or fatal failure in the base SetUp only leaves that function, so it has to be
        // checked here before the machine is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        // What system initialisation attaches.
        windows::windows_t& w = environment();
        // The listener keeps a reference to the environment, so it may run only while that object
        // lives.
        machine->keyboard->key_listener = [&w](unsigned char key, bool down) { w.queue_key(key, down); };
    }
    void key(uint8_t scan, bool down)
    {
        if (down)
            machine->keyboard->key_down(scan);
        else
            machine->keyboard->key_up(scan);
    }
    // Messages are removed as they are read, so a second call returns only what arrived since the
    // first.
    std::vector<message_t> keys() { return take(wm_keydown, 0x108); }
    // The button messages, without the moves.
    std::vector<std::pair<uint32_t, uint32_t>> buttons()
    {
        std::vector<std::pair<uint32_t, uint32_t>> found;
        for (const message_t& m : take(0x201, 0x20E))
            found.push_back({m.hwnd, m.message});
        return found;
    }
    // The coordinates are fractions of the shown area, and `pressed` is the whole button state
    // rather than a change: passing 0 releases whatever an earlier call held down.
    void point_at(float fx, float fy, uint32_t pressed)
    {
        space_host.pointer.axes[0] = fx;
        space_host.pointer.axes[1] = fy;
        space_host.pointer.buttons = pressed;
        environment().vsync(1);
    }
};

TEST_F(input_routing, a_held_key_counts_its_repeats_and_its_release_carries_bits_30_and_31)
{
    const uint32_t window = shown(0, 0, 100, 100).handle();
    for (int i = 0; i < 3; ++i)
        key(scan_a, true);
    key(scan_a, false);
    environment().vsync(1);
    const std::vector<message_t> taken = keys();
    ASSERT_EQ(taken.size(), 4u);
    // The low word counts the presses so far and the next byte is the scan code. Bit 30 says the
    // key was already down, so the second press gives 0x401E0002; the release adds bit 31 and
    // starts the count at 1 again.
    const uint32_t expected[4][2] = {
        {wm_keydown, 0x001E0001}, {wm_keydown, 0x401E0002}, {wm_keydown, 0x401E0003}, {wm_keyup, 0xC01E0001}};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(taken[i].hwnd, window);
        EXPECT_EQ(taken[i].message, expected[i][0]);
        EXPECT_EQ(taken[i].wparam, 0x41u);
        EXPECT_EQ(taken[i].lparam, expected[i][1]) << std::hex << taken[i].lparam;
    }
    EXPECT_EQ(call("GetAsyncKeyState", {0x41}), 0u);
}

TEST_F(input_routing, alt_keys_give_system_messages_and_both_key_entries)
{
    shown(0, 0, 100, 100);
    key(scan_right_alt, true);
    environment().vsync(1);
    // 0x12 is Alt of either side, 0xA5 the right Alt and 0xA4 the left: one press must set the
    // common entry and its own side, but not the other.
    EXPECT_NE(call("GetAsyncKeyState", {0x12}), 0u);
    EXPECT_NE(call("GetAsyncKeyState", {0xA5}), 0u);
    EXPECT_EQ(call("GetAsyncKeyState", {0xA4}), 0u);
    key(scan_right_alt, false);
    key(scan_left_alt, true);
    key(scan_a, true);
    key(scan_left_alt, false);
    key(scan_a, false);
    environment().vsync(1);
    const std::vector<message_t> taken = keys();
    ASSERT_EQ(taken.size(), 6u);
    // 0x21380001 is bit 29 (Alt held), bit 24 (extended), scan code 0x38 and count 1. The Alt
    // releases lack bit 29, as Alt is up by then. A goes down as a system key but comes up after
    // Alt, so its release is a plain WM_KEYUP.
    const uint32_t expected[6][3] = {
        {wm_syskeydown, 0x12, 0x21380001}, {wm_syskeyup, 0x12, 0xC1380001}, {wm_syskeydown, 0x12, 0x20380001},
        {wm_syskeydown, 0x41, 0x201E0001}, {wm_syskeyup, 0x12, 0xC0380001}, {wm_keyup, 0x41, 0xC01E0001}};
    for (size_t i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(taken[i].message, expected[i][0]);
        EXPECT_EQ(taken[i].wparam, expected[i][1]);
        EXPECT_EQ(taken[i].lparam, expected[i][2]) << std::hex << taken[i].lparam;
    }
    EXPECT_EQ(call("GetAsyncKeyState", {0x12}), 0u);
}

TEST_F(input_routing, a_release_follows_its_press_and_a_disabled_window_gets_only_releases)
{
    const uint32_t first = shown(0, 0, 100, 100).handle();
    const live_handle_t<wnd_t> second = shown(200, 0, 100, 100);
    // Creating the second window gave it the focus, so the first gets it back by hand before the
    // press.
    caller->focus_window = wnd(first);
    key(scan_a, true);
    environment().vsync(1);
    caller->focus_window = second;
    key(scan_a, false);
    environment().vsync(1);
    std::vector<message_t> taken = keys();
    ASSERT_EQ(taken.size(), 2u);
    EXPECT_EQ(taken[0].hwnd, first);
    EXPECT_EQ(taken[1].hwnd, first);
    EXPECT_EQ(taken[1].message, wm_keyup);
    call("EnableWindow", {second.handle(), 0});
    // The press is dropped because the focus window is disabled, yet its release still arrives,
    // leaving one message out of two events.
    key(scan_a, true);
    key(scan_a, false);
    environment().vsync(1);
    taken = keys();
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_EQ(taken[0].hwnd, second.handle());
    EXPECT_EQ(taken[0].message, wm_keyup);
}

TEST_F(input_routing, the_delay_marker_is_no_key_and_keys_from_the_host_thread_all_arrive)
{
    shown(0, 0, 100, 100);
    {
        const std::lock_guard<std::recursive_mutex> held(machine->keyboard->lock);
        machine->keyboard->insert_delay();
    }
    environment().vsync(1);
    EXPECT_TRUE(keys().empty());
    EXPECT_TRUE(environment().key_queue.empty());
    // 24 presses and releases make 48 messages, fewer than the 64 at which one take stops, so even
    // a single call can drain them all.
    constexpr int presses = 24;
    std::atomic<bool> done{false};
    std::thread host([&] {
        for (int i = 0; i < presses; ++i) {
            key(scan_a, true);
            key(scan_a, false);
        }
        done = true;
    });
    size_t delivered = 0;
    while (!done.load()) {
        environment().vsync(1);
        delivered += keys().size();
    }
    host.join();
    // The host thread can queue its last keys after the loop's final retrace and set `done` before
    // the loop tests it; this retrace after the join collects them.
    environment().vsync(1);
    delivered += keys().size();
    EXPECT_EQ(delivered, size_t(2 * presses));
}

TEST_F(input_routing, the_capture_takes_the_buttons_left_right_middle)
{
    const uint32_t window = shown(100, 50, 200, 100).handle();
    shown(400, 50, 100, 100);
    EXPECT_EQ(call("SetCapture", {window}), 0u);
    // The pointer lies over the second window, which spans x 400 to 499, so the messages below can
    // name the first only because of the capture.
    point_at(450.0f / 640, 60.0f / 480, 7);
    EXPECT_EQ(environment().cursor_pos[0], 450);
    EXPECT_EQ(environment().cursor_pos[1], 60);
    using row_t = std::pair<uint32_t, uint32_t>;
    EXPECT_EQ(buttons(), (std::vector<row_t>{{window, 0x201}, {window, 0x204}, {window, 0x207}}));
    point_at(450.0f / 640, 60.0f / 480, 0);
    EXPECT_EQ(buttons(), (std::vector<row_t>{{window, 0x202}, {window, 0x205}, {window, 0x208}}));
    // A move alone posts nothing: the retrieval makes the move message.
    point_at(0.5f, 0.5f, 0);
    EXPECT_TRUE(buttons().empty());
    EXPECT_EQ(caller->mouse_move_due, 1);
}

TEST_F(input_routing, the_pointer_maps_through_the_last_frame_and_is_kept_only_with_a_target)
{
    shown(0, 0, 640, 480);
    environment().composition_rect = {100, 50, 420, 250};
    // Half of the 320 x 200 area, added to its corner: 100 + 160 = 260 and 50 + 100 = 150.
    point_at(0.5f, 0.5f, 0);
    EXPECT_EQ(environment().cursor_pos[0], 260);
    EXPECT_EQ(environment().cursor_pos[1], 150);
    environment().composition_rect = {0, 0, 640, 480};
    // Fractions outside 0 to 1 are held to the screen's edge pixels.
    point_at(2.0f, -1.0f, 0);
    EXPECT_EQ(environment().cursor_pos[0], 639);
    EXPECT_EQ(environment().cursor_pos[1], 0);
    // With no window under the pointer the change is not kept, and comes
    // again at the next poll.
    windows::handle_table_t& table = *process().handles;
    // Keeps the handle so that the desktop can be put back after the failed poll.
    const live_handle_t<wnd_t> desktop_window = table.desktop_window;
    table.desktop_window.reset();
    point_at(0.25f, 0.25f, 1);
    EXPECT_EQ(environment().cursor_pos[0], 639);
    EXPECT_EQ(environment().mouse_buttons, 0);
    table.desktop_window = desktop_window;
    // The host pointer has not moved since the failed poll, so this passes only if that change was
    // left pending: 0.25 x 640 = 160.
    environment().poll_mouse();
    EXPECT_EQ(environment().cursor_pos[0], 160);
    EXPECT_EQ(environment().mouse_buttons, 1);
}

} // namespace
} // namespace windows_test
