#pragma once

// A host joystick reading as the Windows joystick APIs report it: axes as
// unsigned 16-bit positions, hats as POV angles in hundredths of a degree.

#include <cmath>
#include <cstdint>

namespace windows {

// The centre, where an axis the joystick lacks reads.
constexpr uint32_t axis_centre = 32768;

// -1.0 gives 0, 0.0 gives 32768 and 32767/32768 gives 65534; in f32, as the
// value rounds differently in double.
inline uint32_t axis_value(float axis) { return uint32_t(std::floor((axis + 1.0f) * 32767.5f + 0.5f)); }

// By the hat's direction bits (1 up, 2 right, 4 down, 8 left); centred and
// impossible combinations give FFFFh.
constexpr uint32_t di_hat_to_pov[16] = {0xFFFF, 0,      9000,   4500,   18000,  0xFFFF, 13500,  0xFFFF,
                                        27000,  31500,  0xFFFF, 0xFFFF, 22500,  0xFFFF, 0xFFFF, 0xFFFF};

} // namespace windows
