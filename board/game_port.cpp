// The game port at 201h: four axis one-shots started by a write and timed
// either in port reads (the default) or on the host clock (`timedjoystick`).

#include "board/system.h"

#include "cpu/i386.h"
#include "game/system_config.h"
#include "game/system_desc.h"
#include "host_port/os_interface.h"

void system_t::joystick_write(uint32_t, uint8_t)
{
    input_state_t stick;
    host->joystick_read(&stick);
    joy_buttons = static_cast<uint8_t>(stick.buttons);
    const uint64_t now = desc->timedjoystick ? host->now() : 0;
    for (int axis = 0; axis < 4; ++axis) {
        // Full left or up 24,200 ns, centre 574,200 ns, full right almost 1,124,200 ns.
        const uint32_t length_ns = static_cast<uint32_t>((stick.axes[axis] + 1.0f) * 550000.0f + 24200.0f);
        if (desc->timedjoystick)
            joy_oneshot[axis] = now + uint64_t{length_ns} * ticks_per_second / 1000000000u;
        else
            joy_oneshot[axis] = length_ns / 1000;
    }
}

uint8_t system_t::joystick_read(uint32_t)
{
    uint8_t value = static_cast<uint8_t>(~joy_buttons << 4);
    if (desc->timedjoystick) {
        const uint64_t now = host->now();
        for (int axis = 0; axis < 4; ++axis)
            if (now < joy_oneshot[axis])
                value |= 1u << axis;
        // Every read costs four emulated microseconds, and the run loop
        // switches to its short slice.
        cpu->instruction_count += 4 * (cycles_per_second() / 1000000);
        cpu->keep_running = 0;
    } else {
        for (int axis = 0; axis < 4; ++axis) {
            if (joy_oneshot[axis] != 0) {
                --joy_oneshot[axis];
                value |= 1u << axis;
            }
        }
    }
    return value;
}

bool system_t::game_port_running(uint64_t now) const
{
    for (uint64_t oneshot : joy_oneshot)
        if (desc->timedjoystick ? oneshot > now : oneshot != 0)
            return true;
    return false;
}
