#pragma once

// Controller bytes of a channel and of each voice, indexed by the low byte of
// an SF2 modulator source: entry i (0-127) is general controller i, entry
// 128 + c is MIDI controller c.

#include <cstdint>
#include <cstring>

namespace zul::soundfont::internal {

inline constexpr uint32_t controller_count = 256;

namespace ctl {
enum index_t : uint8_t {
    no_controller = 0,  // reads as 128, so unipolar curves give 1
    note_on_velocity = 2,
    note_on_key = 3,
    poly_pressure = 10,
    channel_pressure = 13,
    pitch_wheel = 14,
    pitch_wheel_sensitivity = 16,
    link = 127,
    midi = 128,  // + MIDI controller number
};
} // namespace ctl

inline void set_default_controllers(uint8_t* controllers)
{
    std::memset(controllers, 0, controller_count);
    controllers[ctl::no_controller] = 128;
    controllers[ctl::pitch_wheel] = 64;
    controllers[ctl::pitch_wheel_sensitivity] = 2;
    controllers[ctl::midi + 7] = 127;   // volume
    controllers[ctl::midi + 10] = 64;   // pan
    controllers[ctl::midi + 11] = 127;  // expression
}

} // namespace zul::soundfont::internal
