#pragma once

// The DirectInput object and its devices: a keyboard, a mouse or a
// joystick, each with the latest host reading, a bounded queue of buffered
// events in the guest's DIDEVICEOBJECTDATA layout, its acquisition and its
// cooperative window. Everything runs on the emulation thread, unlocked:
// host keys reach the environment's key step through its own locked queue.

#include "windows/core/comobj.h"
#include "windows/core/handle_base.h"

#include "host_port/os_interface.h"

#include <cstdint>
#include <deque>
#include <utility>
#include <vector>

namespace windows {

class di_device_t;
class wnd_t;

class directinput_t : public comobj_t {
public:
    static constexpr uint8_t handle_type = 40;

    explicit directinput_t(handle_table_t& owner) : comobj_t(owner, handle_type) {}
    // The devices' holds go from the last to the first.
    ~directinput_t() override;

    zul::string_t<char> describe(uint32_t handle_value) const override;

    std::vector<live_handle_t<di_device_t>> devices;
};

class di_device_t : public comobj_t {
public:
    static constexpr uint8_t handle_type = 41;
    enum kind_t : uint8_t { keyboard = 1, mouse = 2, joystick = 3 };

    struct object_data_t {
        uint32_t offset = 0;
        uint32_t data = 0;
        uint32_t time_stamp = 0;
        uint32_t sequence = 0;
        uint32_t app_data = 0;
    };
    static_assert(sizeof(object_data_t) == 20);

    // Offsets of the objects in the state structures a game reads.
    static constexpr uint32_t mouse_button_offset = 12, joystick_pov_offset = 32, joystick_button_offset = 48;
    static constexpr uint32_t pressed = 0x80;

    di_device_t(handle_table_t& owner, const live_handle_t<directinput_t>& parent, kind_t kind)
        : comobj_t(owner, handle_type), parent(parent), kind(kind)
    {
    }

    zul::string_t<char> describe(uint32_t handle_value) const override;
    // Off the window's link and out of the parent's list.
    void close(uint32_t handle_value) override;

    // A full queue drops its oldest event first, silently; a capacity of 0
    // queues nothing.
    void push_event(uint32_t offset, uint32_t data, uint32_t time);
    bool pop_event(object_data_t& out, bool peek);
    // A change of state empties the queue and forgets the buttons held.
    void set_acquired(bool flag);
    // A reading of the host mouse: its button changes.
    void feed_mouse(const input_state_t& reading, uint32_t time);
    // The motion since it was last taken, in display pixels, queued as X
    // then Y (a relative mouse queues only what moved).
    std::pair<int32_t, int32_t> feed_mouse_motion(uint32_t time, uint32_t width, uint32_t height);
    // A poll of the host joystick: buttons, then axes, then POVs that changed.
    void feed_joystick(const input_state_t& reading, uint32_t time);
    // Oldest events dropped until the queue fits its capacity.
    void trim_events();

    live_handle_t<directinput_t> parent;
    live_handle_t<wnd_t> window;
    kind_t kind;
    uint8_t acquired = 0;
    uint8_t absolute_axes = 0;
    uint32_t buffer_size = 32;
    uint32_t next_sequence = 0;
    // DISCL_* flags; only DISCL_EXCLUSIVE (bit 0) is read.
    uint32_t cooperative_flags = 0;
    input_state_t current;
    // Joystick: the reading before `current`. Mouse: the last buttons and
    // the pointer position last taken for motion.
    input_state_t previous;
    std::deque<object_data_t> events;

private:
    void button_changes(uint32_t now, uint32_t before, uint32_t time);
};

} // namespace windows
