#pragma once

#include <cstdint>
#include <deque>
#include <utility>
#include <vector>

// One queued change for a generator, stamped with the mixer clock.
struct audio_event_t {
    audio_event_t(uint64_t stamp, uint64_t event_word) : time(stamp), word(event_word) {}
    audio_event_t(uint64_t stamp, uint64_t event_word, std::vector<uint8_t> data)
        : time(stamp), word(event_word), payload(std::move(data))
    {
    }
    // Moves every byte of `bytes` into the payload, front first.
    audio_event_t(uint64_t stamp, uint64_t event_word, std::deque<uint8_t>& bytes)
        : time(stamp), word(event_word), payload(bytes.begin(), bytes.end())
    {
        bytes.clear();
    }

    // A word whose bits 40-63 are all ones is handled by the generator base.
    static constexpr uint64_t control_mask = 0xFFFFFF0000000000ull;
    static constexpr uint64_t control_volume = 1;
    static bool is_control(uint64_t word) { return (word & control_mask) == control_mask; }
    // The control event that sets a generator's volume.
    static uint64_t volume_word(float volume);

    uint64_t time;
    uint64_t word;
    std::vector<uint8_t> payload;
};

inline uint64_t audio_event_t::volume_word(float volume)
{
    uint32_t bits;
    static_assert(sizeof bits == sizeof volume);
    __builtin_memcpy(&bits, &volume, sizeof bits);
    return control_mask | static_cast<uint64_t>(bits) << 8 | control_volume;
}
