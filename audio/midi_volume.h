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

// What a host back end keeps to follow the mixer volume: the volume each
// channel was last given by the game, unscaled, and the scale of the mixer
// volume last followed.
struct midi_channel_volumes_t {
    float last_volume = -1.0f;
    float volume_scale = 1.0f;
    uint8_t channel_volume[16] = {127, 127, 127, 127, 127, 127, 127, 127, 127, 127, 127, 127, 127, 127, 127, 127};

    // True when `gain` is not the volume last followed; the scale then
    // follows it, and every channel's controller must be sent again.
    bool follow(float gain)
    {
        if (gain == last_volume)
            return false;
        last_volume = gain;
        volume_scale = midi_volume_scale(gain);
        return true;
    }
    // The volume controller value to send on `channel`.
    uint8_t scaled(uint32_t channel) const { return scale_midi_volume(channel_volume[channel], volume_scale); }
    // A short message on its way out: a volume controller is remembered and
    // leaves scaled.
    uint32_t outgoing(uint32_t word)
    {
        if ((word & 0xFFF0) != 0x07B0)
            return word;
        const uint8_t channel = word & 0x0F;
        channel_volume[channel] = uint8_t(word >> 16);
        return (word & 0xFF00FFFFu) | uint32_t(scaled(channel)) << 16;
    }
};

// All Sound Off and All Notes Off on every channel, as short messages.
template <class send_t>
void send_all_notes_off(send_t&& send)
{
    for (uint32_t channel = 0; channel < 16; ++channel) {
        send(0x017BB0 | channel);
        send(0x0178B0 | channel);
    }
}
