#pragma once

// How the host MIDI back ends follow the mixer's volume: they produce no
// audio of their own, so the volume scales each channel's volume controller.

#include <algorithm>
#include <cmath>
#include <cstdint>

// About the fourth root of the gain, over the controller's 0-127 range
// (2.1038036 is log10 127).
inline float midi_volume_scale(float gain)
{
    return gain == 0.0f ? 0.0f : std::pow(10.0f, 0.25f * std::log10(gain) + 2.1038036f) / 127.0f;
}

// Limited to 127: more would put a status byte on the wire.
inline uint8_t scale_midi_volume(uint8_t value, float scale)
{
    return uint8_t(std::min(float(value) * scale, 127.0f));
}
