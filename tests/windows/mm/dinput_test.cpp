// DirectInput in-process: devices made through the bodies, fed as the
// screen's input steps and a joystick poll feed them, and read back through
// GetDeviceState and GetDeviceData on a window that is the active one.

#include "tests/windows/mm/mm_fixture.h"

#include "windows/core/guid.h"
#include "windows/core/thread.h"
#include "windows/mm/com_object_as.h"
#include "windows/mm/directinput.h"
#include "windows/user/window.h"

#include <gtest/gtest.h>

namespace windows_test {
namespace {

using windows::di_device_t;
using windows::guid_t;
using windows::wnd_t;

// Creates DirectInput devices through the guest-facing bodies, feeds them events or host readings,
// and checks the records and states written to guest memory. A device is made, optionally given a
// window and cooperative level, and acquired; from then on, input queues records while its window
// is active. Buffered records and the immediate state are read separately. The tests share fixed
// guest addresses for counts, records and property blocks, so each call overwrites the results of
// the one before.
constexpr uint32_t e_invalidarg = 0x80070057, e_nointerface = 0x80004002;
constexpr uint32_t digdd_peek = 1;
constexpr uint32_t discl_exclusive = 1, discl_foreground = 4;

constexpr guid_t guid_sys_keyboard{0x6F1D2B61, 0xD5A0, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
constexpr guid_t guid_sys_mouse{0x6F1D2B60, 0xD5A0, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
constexpr guid_t guid_joystick{0x6F1D2B70, 0xD5A0, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
// Names one particular joystick. CreateDevice takes this GUID, while the general joystick GUID
// above makes it throw.
constexpr guid_t joystick_instance{0x12345678, 0x9ABC, 0xDEF0, {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0x07}};
constexpr guid_t iid_device2{0x5944E682, 0xC92E, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
constexpr guid_t iid_unknown{0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

// Sets up one window, active on the current thread, and one DirectInput object for each test. The
// helpers pass guest addresses as the guest would, and object() reaches the device behind an
// interface pointer for checks on its inner state.
class dinput_test : public mm_fixture_t {
protected:
    void SetUp() override
    {
        mm_fixture_t::SetUp();
        // The thread must be current and its window active before input is fed, as devices hear
        // input only through the active window.
        environment().current_thread = thread;
        window = p().handles->create<wnd_t>(0x400000u, thread, 0u, zul::string_t<char16_t>());
        thread->active_window = window;
        ASSERT_EQ(p().DirectInputCreateA(0, 0x500, at(0x10), 0), 0u);
        directinput = read32(at(0x10));
    }
    void TearDown() override
    {
        // Lets go of the window and the current thread before the base fixture takes down what
        // they belong to.
        thread->active_window.reset();
        environment().current_thread.reset();
        mm_fixture_t::TearDown();
    }
    windows_process_t& p() { return process(); }
    uint32_t directinput_handle() { return p().com_object_handle(directinput); }

    // A device of the GUID's kind; its interface pointer.
    uint32_t device(const guid_t& guid)
    {
        std::memcpy(host(at(0x20)), &guid, 16);
        EXPECT_EQ(p().IDI_CreateDevice(directinput, at(0x20), at(0x30), 0), 0u);
        return read32(at(0x30));
    }
    // The reference is good only while the device itself lives, since the handle used to find it
    // is gone when this returns.
    di_device_t& object(uint32_t self) { return *p().com_object_as<di_device_t>(self).object(); }
    // GetDeviceData into the records at 0x1000; the count read back.
    uint32_t data(uint32_t self, uint32_t count, uint32_t flags = 0, uint32_t size = 20)
    {
        // The count is both input and output: the room in records goes in, and the number of
        // records written comes out.
        write32(at(0x40), count);
        EXPECT_EQ(p().IDID_GetDeviceData(self, size, at(0x1000), at(0x40), flags), 0u);
        return read32(at(0x40));
    }
    // Field `field` of record `index`.
    uint32_t record(uint32_t index, uint32_t field, uint32_t size = 20) { return read32(at(0x1000) + index * size + 4 * field); }

    live_handle_t<wnd_t> window;
    // Guest address of the DirectInput interface, the self argument for creating devices.
    uint32_t directinput = 0;
};

TEST_F(dinput_test, a_full_queue_keeps_the_newest_keys_with_their_sequence)
{
    const uint32_t keyboard = device(guid_sys_keyboard);
    EXPECT_EQ(p().IDID_Acquire(keyboard), 0u);
    // Acquiring registers the device with the active window when no cooperative level has named
    // another one.
    EXPECT_TRUE(window->di_keyboard.base() == &object(keyboard));
    // 33 presses, 10h to 30h, go into a queue of 32, so the oldest one, 10h, is dropped. The first
    // record left is 11h, and it keeps sequence number 1.
    for (int k = 0; k < 33; ++k)
        p().di_key_event(uint8_t(0x10 + k), true);
    EXPECT_EQ(data(keyboard, 100), 32u);
    EXPECT_EQ(record(0, 0), 0x11u);
    EXPECT_EQ(record(0, 1), 0x80u);
    for (uint32_t i = 0; i < 32; ++i)
        EXPECT_EQ(record(i, 3), i + 1);
    // The dropped press is lost only from the queue; the key array still shows the key as down.
    EXPECT_EQ(p().directinput_key_state[0x10], 0x80);
}

TEST_F(dinput_test, repeats_add_nothing_and_an_unacquired_keyboard_hears_nothing)
{
    const uint32_t keyboard = device(guid_sys_keyboard);
    // Pressed before the device is acquired: the key array takes it, but no record is queued.
    p().di_key_event(0x1E, true);
    EXPECT_EQ(p().directinput_key_state[0x1E], 0x80);
    EXPECT_EQ(p().IDID_Acquire(keyboard), 0u);
    EXPECT_EQ(p().IDID_GetDeviceData(keyboard, 20, 0, at(0x40), 0), 0u);
    // The key is already down, so these two presses are repeats and queue nothing. Of the four
    // events only the release of 1Eh and the press of 9Dh leave records.
    p().di_key_event(0x1E, true);
    p().di_key_event(0x1E, true);
    p().di_key_event(0x1E, false);
    p().di_key_event(0x9D, true);
    EXPECT_EQ(data(keyboard, 10), 2u);
    EXPECT_EQ(record(0, 0), 0x1Eu);
    EXPECT_EQ(record(0, 1), 0u);
    EXPECT_EQ(record(1, 0), 0x9Du);
    EXPECT_EQ(record(1, 1), 0x80u);
    EXPECT_EQ(record(1, 3), record(0, 3) + 1);
    // The state is the key array, whoever holds the keys.
    EXPECT_EQ(p().IDID_GetDeviceState(keyboard, 256, at(0x2000)), 0u);
    EXPECT_EQ(*host(at(0x2000) + 0x9D), 0x80);
    EXPECT_EQ(*host(at(0x2000) + 0x1E), 0);
    // Unacquiring clears the array.
    EXPECT_EQ(p().IDID_Unacquire(keyboard), 0u);
    EXPECT_EQ(p().directinput_key_state[0x9D], 0);
}

TEST_F(dinput_test, the_screens_key_step_feeds_the_acquired_keyboard)
{
    const uint32_t keyboard = device(guid_sys_keyboard);
    p().IDID_Acquire(keyboard);
    // Goes through the window's key step instead of di_key_event, to show that the one leads to
    // the other.
    p().key_event(window, 0x1E, true);
    p().key_event(window, 0x1E, false);
    EXPECT_EQ(data(keyboard, 10), 2u);
    EXPECT_EQ(record(0, 0), 0x1Eu);
    EXPECT_EQ(record(0, 1), 0x80u);
    EXPECT_EQ(record(1, 1), 0u);
}

TEST_F(dinput_test, a_device_off_the_active_window_hears_nothing)
{
    const uint32_t keyboard = device(guid_sys_keyboard);
    const live_handle_t<wnd_t> other = p().handles->create<wnd_t>(0x400000u, thread, 0u, zul::string_t<char16_t>());
    // Ties the keyboard to a window that is not the active one. A handle that names no window is
    // refused on the next line.
    EXPECT_EQ(p().IDID_SetCooperativeLevel(keyboard, other.handle(), discl_foreground), 0u);
    EXPECT_EQ(p().IDID_SetCooperativeLevel(keyboard, 0x1234, 0), e_invalidarg);
    EXPECT_EQ(p().IDID_Acquire(keyboard), 0u);
    p().di_key_event(0x1E, true);
    // With a null record address the result is the number of queued records, here none.
    EXPECT_EQ(p().IDID_GetDeviceData(keyboard, 20, 0, at(0x40), digdd_peek), 0u);
}

TEST_F(dinput_test, the_screens_mouse_step_reads_relatively_for_an_exclusive_relative_mouse)
{
    const uint32_t mouse = device(guid_sys_mouse);
    EXPECT_EQ(p().IDID_SetCooperativeLevel(mouse, window.handle(), discl_exclusive | discl_foreground), 0u);
    p().IDID_Acquire(mouse);
    // Gives the cursor a known place; a relative reading must leave it there, as the checks after
    // the poll show.
    environment().cursor_pos[0] = 10;
    environment().cursor_pos[1] = 20;
    space_host.pointer.axes[0] = 0.25f;
    space_host.pointer.buttons = 2;
    environment().poll_mouse();
    EXPECT_TRUE(space_host.read_relative);
    EXPECT_EQ(environment().cursor_pos[0], 10);
    EXPECT_EQ(environment().cursor_pos[1], 20);
    EXPECT_EQ(object(mouse).current.axes[0], 0.25f);
    // There is room for one record only, so the button comes back and the motion is not added.
    // Button bytes start at offset 12 of the mouse state, so bit 1 of the buttons is reported at
    // 13.
    EXPECT_EQ(data(mouse, 1), 1u);
    EXPECT_EQ(record(0, 0), 13u);
    EXPECT_EQ(record(0, 1), 0x80u);
    // Absolute axes, or a device not acquired, read the pointer's place.
    const uint32_t fields[5] = {20, 16, 0, 0, 0};
    std::memcpy(host(at(0x80)), fields, 20);
    EXPECT_EQ(p().IDID_SetProperty(mouse, 2, at(0x80)), 0u);
    environment().poll_mouse();
    EXPECT_FALSE(space_host.read_relative);
}

TEST_F(dinput_test, get_device_data_peeks_counts_and_takes_both_record_sizes)
{
    const uint32_t keyboard = device(guid_sys_keyboard);
    p().IDID_Acquire(keyboard);
    for (uint8_t key : {0x02, 0x03, 0x04})
        p().di_key_event(key, true);
    EXPECT_EQ(data(keyboard, 10, digdd_peek), 3u);
    // Peeking reports the records but leaves all three in the queue for the next read.
    EXPECT_EQ(object(keyboard).events.size(), 3u);
    // The fill shows where writing stops: three records of 16 bytes end at offset 48, which must
    // still hold EEh.
    std::memset(host(at(0x1000)), 0xEE, 0x100);
    EXPECT_EQ(data(keyboard, 10, 0, 16), 3u);
    EXPECT_EQ(record(2, 0, 16), 0x04u);
    EXPECT_EQ(read32(at(0x1000) + 48), 0xEEEEEEEEu);
    // With no records the queue's count is the result; INFINITE stays.
    for (uint8_t key : {0x02, 0x03})
        p().di_key_event(key, false);
    write32(at(0x40), 0xFFFFFFFF);
    EXPECT_EQ(p().IDID_GetDeviceData(keyboard, 20, 0, at(0x40), digdd_peek), 2u);
    // Without the peek flag a null record address still empties the queue: this call returns 2 and
    // the next but one returns 0.
    EXPECT_EQ(p().IDID_GetDeviceData(keyboard, 20, 0, at(0x40), 0), 2u);
    EXPECT_EQ(read32(at(0x40)), 0xFFFFFFFFu);
    EXPECT_EQ(p().IDID_GetDeviceData(keyboard, 20, 0, at(0x40), 0), 0u);
    // Record sizes of 16 and 20 are taken; any other, such as 24, ends in an exception.
    EXPECT_THROW(p().IDID_GetDeviceData(keyboard, 24, at(0x1000), at(0x40), 0), zul::string_exception_t);
}

TEST_F(dinput_test, buffer_size_trims_the_queue_and_reads_back)
{
    const uint32_t keyboard = device(guid_sys_keyboard);
    p().IDID_Acquire(keyboard);
    // Ten keys, 10h to 19h, are waiting when the size is set to 4. The newest four stay, so the
    // first record is 16h.
    for (int k = 0; k < 10; ++k)
        p().di_key_event(uint8_t(0x10 + k), true);
    // DIPROPDWORD: dwSize, dwHeaderSize, dwObj, dwHow, dwData.
    const uint32_t property = at(0x80);
    const uint32_t fields[5] = {20, 16, 0, 0, 4};
    std::memcpy(host(property), fields, 20);
    EXPECT_EQ(p().IDID_SetProperty(keyboard, 1, property), 0u);
    EXPECT_EQ(data(keyboard, 10), 4u);
    EXPECT_EQ(record(0, 0), 0x16u);
    // Wipes the value, so the 4 read back must come from the device and not from the earlier
    // write.
    write32(property + 16, 0);
    EXPECT_EQ(p().IDID_GetProperty(keyboard, 1, property), 0u);
    EXPECT_EQ(read32(property + 16), 4u);
    // A structure ending before dwData sets a capacity of 0, which queues
    // nothing and leaves later reads working.
    write32(property, 16);
    // The 9 lies beyond the 16 bytes the structure claims to have and must not be used.
    write32(property + 16, 9);
    EXPECT_EQ(p().IDID_SetProperty(keyboard, 1, property), 0u);
    EXPECT_EQ(object(keyboard).buffer_size, 0u);
    p().di_key_event(0x30, true);
    EXPECT_EQ(data(keyboard, 10), 0u);
    EXPECT_THROW(p().IDID_GetProperty(keyboard, 7, property), zul::string_exception_t);
}

TEST_F(dinput_test, mice_report_motion_relative_or_absolute)
{
    const uint32_t mouse = device(guid_sys_mouse);
    EXPECT_EQ(p().IDID_SetCooperativeLevel(mouse, window.handle(), discl_exclusive | discl_foreground), 0u);
    p().IDID_Acquire(mouse);
    di_device_t& m = object(mouse);
    // On the 640 by 480 screen an axis reading of 0.5 becomes 320 and one of 0.25 down becomes
    // 120.
    input_state_t reading;
    reading.axes[0] = 0.5f;
    reading.axes[1] = 0.25f;
    reading.buttons = 0x11; // bit 4 queues nothing
    // The 7 is the time stamp, which comes back as field 2 of the button's record.
    m.feed_mouse(reading, 7);
    EXPECT_EQ(p().IDID_GetDeviceState(mouse, 16, at(0x2000)), 0u);
    EXPECT_EQ(read32(at(0x2000)), 320u);
    EXPECT_EQ(read32(at(0x2004)), 120u);
    EXPECT_EQ(*host(at(0x2000) + 12), 0x80);
    // Without motion a relative mouse reports and queues nothing more.
    EXPECT_EQ(p().IDID_GetDeviceState(mouse, 16, at(0x2000)), 0u);
    EXPECT_EQ(read32(at(0x2000)), 0u);
    // One record for the button, queued when the mouse was fed, then X and Y from the first state
    // read. Their offsets in the mouse state are 12, 0 and 4.
    EXPECT_EQ(data(mouse, 10), 3u);
    EXPECT_EQ(record(0, 0), 12u);
    EXPECT_EQ(record(0, 2), 7u);
    EXPECT_EQ(record(1, 0), 0u);
    EXPECT_EQ(record(2, 0), 4u);
    // Absolute: the position, both axes every time.
    const uint32_t fields[5] = {20, 16, 0, 0, 0};
    std::memcpy(host(at(0x80)), fields, 20);
    EXPECT_EQ(p().IDID_SetProperty(mouse, 2, at(0x80)), 0u);
    EXPECT_EQ(p().IDID_GetDeviceState(mouse, 16, at(0x2000)), 0u);
    EXPECT_EQ(p().IDID_GetDeviceState(mouse, 16, at(0x2000)), 0u);
    // The second read gives the same 320: in absolute mode reading does not use up the position.
    EXPECT_EQ(read32(at(0x2000)), 320u);
    // A read with room for two more takes the motion first.
    EXPECT_EQ(data(mouse, 10), 6u);
}

TEST_F(dinput_test, a_joystick_poll_queues_buttons_axes_then_povs)
{
    // The host's axis, button and hat counts are set before the device is made.
    environment().joystick_axes = 2;
    environment().joystick_buttons = 4;
    environment().joystick_hats = 1;
    EXPECT_THROW(device(guid_joystick), zul::string_exception_t);
    const uint32_t joystick = device(joystick_instance);
    // Before any poll every axis is centred and every POV FFFFh.
    EXPECT_EQ(p().IDID_GetDeviceState(joystick, 80, at(0x2000)), 0u);
    // 32768 is the middle of the axis range; the full deflection of -1.0 further down is reported
    // as 0.
    EXPECT_EQ(read32(at(0x2000)), 32768u);
    EXPECT_EQ(read32(at(0x2000) + 32), 0xFFFFu);
    // Device2, which Poll needs; IUnknown is not offered.
    std::memcpy(host(at(0x20)), &iid_unknown, 16);
    EXPECT_EQ(p().IDID_QueryInterface(joystick, at(0x20), at(0x50)), e_nointerface);
    std::memcpy(host(at(0x20)), &iid_device2, 16);
    EXPECT_EQ(p().IDID_QueryInterface(joystick, at(0x20), at(0x50)), 0u);
    const uint32_t joystick2 = read32(at(0x50));
    // Both interfaces lead to the same device, so the upper halves of their handles agree; the
    // lower halves are left out of the comparison.
    EXPECT_EQ(p().com_object_handle(joystick2) & 0xFFFF0000, p().com_object_handle(joystick) & 0xFFFF0000);
    p().IDID_Acquire(joystick);
    // Buttons 0 and 2 are down. Button bytes start at offset 48 of the joystick state, so they are
    // reported at 48 and 50.
    space_host.stick.buttons = 0x5;
    space_host.stick.axes[0] = -1.0f;
    space_host.stick.hats[0] = 5; // up and down together
    EXPECT_EQ(p().IDID2_Poll(joystick2), 0u);
    EXPECT_EQ(data(joystick, 10), 4u);
    // Pairs of offset and value in queue order. The second axis did not move and has no record.
    // The POV at 32 is queued although opposite directions cancel out to FFFFh, the value it
    // already showed.
    const uint32_t expected[4][2] = {{48, 0x80}, {50, 0x80}, {0, 0}, {32, 0xFFFF}};
    for (uint32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(record(i, 0), expected[i][0]) << i;
        EXPECT_EQ(record(i, 1), expected[i][1]) << i;
    }
    // Up and right together point to 45 degrees, given in hundredths as 4500. Nothing else
    // changed, so this is the only record.
    space_host.stick.hats[0] = 3;
    EXPECT_EQ(p().IDID2_Poll(joystick2), 0u);
    EXPECT_EQ(data(joystick, 10), 1u);
    EXPECT_EQ(record(0, 1), 4500u);
    // An unchanged poll queues nothing.
    EXPECT_EQ(p().IDID2_Poll(joystick2), 0u);
    EXPECT_EQ(data(joystick, 10), 0u);
    // A joystick state is 80 bytes long; another size ends in an exception.
    EXPECT_THROW(p().IDID_GetDeviceState(joystick, 64, at(0x2000)), zul::string_exception_t);
    EXPECT_EQ(p().IDID_Release(joystick2), 0u);
}

TEST_F(dinput_test, capabilities_and_data_formats)
{
    const uint32_t mouse = device(guid_sys_mouse);
    std::memset(host(at(0x2000)), 0xEE, 48);
    // The caller says its structure has 24 bytes, so only those are filled and the fill at offset
    // 24 stays. The size field still comes back as the full 44.
    write32(at(0x2000), 24);
    EXPECT_EQ(p().IDID_GetCapabilities(mouse, at(0x2000)), 0u);
    EXPECT_EQ(read32(at(0x2000)), 44u);
    EXPECT_EQ(read32(at(0x2000) + 8), 0x202u);
    EXPECT_EQ(read32(at(0x2000) + 12), 2u);
    EXPECT_EQ(read32(at(0x2000) + 24), 0xEEEEEEEEu);
    // DIDATAFORMAT: dwSize, dwObjSize, dwFlags, dwDataSize, dwNumObjs, rgodf.
    const auto format = [&](uint32_t object_size, uint32_t data_size, uint32_t objects) {
        // The 24 is the size of the header itself, and the object list at 3000h is passed only by
        // address. The three calls below vary one size at a time.
        const uint32_t fields[6] = {24, object_size, 2, data_size, objects, at(0x3000)};
        std::memcpy(host(at(0x90)), fields, 24);
        return p().IDID_SetDataFormat(mouse, at(0x90));
    };
    EXPECT_EQ(format(16, 16, 7), 0u);
    // A wrong object entry size is answered with an error code, while a data size other than the
    // mouse's 16 bytes is fatal and leaves its message with the host.
    EXPECT_EQ(format(20, 16, 7), 0x80000000u);
    EXPECT_THROW(format(16, 20, 7), zul::string_exception_t);
    EXPECT_EQ(space_host.fatal, "FATAL ERROR: Unexpected format for IDirectInput mouse\n");
    // An interface whose handle names no device.
    write32(at(0x60) + 4, directinput_handle());
    EXPECT_EQ(p().IDID_GetCapabilities(at(0x60), at(0x2000)), e_invalidarg);
}

} // namespace
} // namespace windows_test
