/*
 * Turns host input readings into device state and queued events. A mouse reading is stored and its
 * button changes are queued at once, while its motion waits until feed_mouse_motion is asked for
 * it; a joystick reading queues all its changes in one go. Both work by comparing `current` with
 * `previous`, so the order in which these two are updated decides what counts as a change. Events
 * pass through push_event, which numbers them and keeps the queue within its capacity.
 */
#include "windows/mm/directinput.h"

#include "windows/mm/joystick_reading.h"
#include "windows/user/window.h"

#include <algorithm>
#include <cmath>

namespace windows {

directinput_t::~directinput_t()
{
    while (!devices.empty())
        devices.pop_back();
}

zul::string_t<char> directinput_t::describe(uint32_t handle_value) const
{
    zul::string_t<char> text;
    return text.format("%Xh[IDirectInput]", handle_value);
}

zul::string_t<char> di_device_t::describe(uint32_t handle_value) const
{
    zul::string_t<char> text;
    return text.format("%Xh[IDirectInputDevice]", handle_value);
}

void di_device_t::close(uint32_t)
{
    if (window) {
        // A joystick has no link in the window, so the kind test below discards the keyboard link
        // chosen for it here. The link is cleared only while it still names this device, since
        // another device of the same kind may have taken it over.
        live_handle_t<di_device_t>& link = kind == mouse ? window->di_mouse : window->di_keyboard;
        if (kind != joystick && link.base() == this)
            link.reset();
    }
    if (parent) {
        std::vector<live_handle_t<di_device_t>>& list = parent->devices;
        const auto entry =
            std::find_if(list.begin(), list.end(), [this](const live_handle_t<di_device_t>& held) { return held.base() == this; });
        if (entry != list.end())
            list.erase(entry);
    }
}

void di_device_t::push_event(uint32_t offset, uint32_t data, uint32_t time)
{
    // A capacity of 0 buffers nothing.
    if (buffer_size == 0)
        return;
    if (events.size() >= buffer_size)
        events.pop_front();
    // The number goes up with each queued event, so events dropped from a full queue show as a gap
    // in the sequence.
    events.push_back({offset, data, time, next_sequence++, 0});
}

bool di_device_t::pop_event(object_data_t& out, bool peek)
{
    if (events.empty())
        return false;
    out = events.front();
    if (!peek)
        events.pop_front();
    return true;
}

void di_device_t::set_acquired(bool flag)
{
    // Acquiring twice in a row keeps the queue. After a real change the previous buttons are 0, so
    // a button still held is queued as a new press at the next reading.
    if (flag != bool(acquired)) {
        events.clear();
        current.buttons = 0;
        previous.buttons = 0;
    }
    acquired = flag;
}

void di_device_t::trim_events()
{
    while (events.size() > buffer_size)
        events.pop_front();
}

void di_device_t::button_changes(uint32_t now, uint32_t before, uint32_t time)
{
    // The XOR leaves a bit for each button that differs. Before 1 and now 2 give 3: for a mouse,
    // offset 12 gets 0 (released) and offset 13 gets 80h (pressed).
    const uint32_t changed = now ^ before;
    for (uint32_t bit = 0; bit < 32 && (changed >> bit); ++bit) {
        if (!(changed >> bit & 1))
            continue;
        const uint32_t data = now >> bit & 1 ? pressed : 0;
        if (kind == mouse && bit < 4)
            push_event(mouse_button_offset + bit, data, time);
        else if (kind == joystick)
            push_event(joystick_button_offset + bit, data, time);
    }
}

void di_device_t::feed_mouse(const input_state_t& reading, uint32_t time)
{
    current = reading;
    button_changes(reading.buttons, previous.buttons, time);
    // Only the buttons move on; previous.axes must stay as it is, because feed_mouse_motion
    // measures from it.
    previous.buttons = reading.buttons;
}

std::pair<int32_t, int32_t> di_device_t::feed_mouse_motion(uint32_t time, uint32_t width, uint32_t height)
{
    const float w = float(width), h = float(height);
    if (absolute_axes) {
        const int32_t x = int32_t(std::floor(current.axes[0] * w + 0.5f));
        const int32_t y = int32_t(std::floor(current.axes[1] * h + 0.5f));
        push_event(0, uint32_t(x), time);
        push_event(4, uint32_t(y), time);
        return {x, y};
    }
    // Axes are fractions of the display and the difference is rounded to the nearest pixel: from
    // 0.50 to 0.55 on a width of 640 is 32.
    const int32_t dx = int32_t(std::floor((current.axes[0] - previous.axes[0]) * w + 0.5f));
    const int32_t dy = int32_t(std::floor((current.axes[1] - previous.axes[1]) * h + 0.5f));
    if (dx != 0)
        push_event(0, uint32_t(dx), time);
    if (dy != 0)
        push_event(4, uint32_t(dy), time);
    previous.axes[0] = current.axes[0];
    previous.axes[1] = current.axes[1];
    return {dx, dy};
}

void di_device_t::feed_joystick(const input_state_t& reading, uint32_t time)
{
    // The old reading has to be saved before it is overwritten, or no axis or hat would ever
    // differ below.
    previous = current;
    current = reading;
    button_changes(reading.buttons, previous.buttons, time);
    previous.buttons = reading.buttons;
    for (uint32_t axis = 0; axis < 8; ++axis) {
        // A NaN on either side counts as a change.
        if (!(current.axes[axis] == previous.axes[axis]))
            push_event(4 * axis, axis_value(current.axes[axis]), time);
    }
    for (uint32_t hat = 0; hat < 4; ++hat) {
        if (current.hats[hat] != previous.hats[hat])
            push_event(joystick_pov_offset + 4 * hat, di_hat_to_pov[current.hats[hat] & 15], time);
    }
}

} // namespace windows
