#pragma once

#include "audio/audio_generator.h"

#include <array>
#include <cstdint>
#include <vector>

namespace i386 {
class i386_t;
}

// The FM Towns RF5C68 PCM voices, fed whole notes by the sound BIOS rather
// than the chip's registers. A sample byte is sign-magnitude (bit 7 set:
// positive); FFh is the loop marker and never a sample.
//
// Event word: bits 0-3 type, bits 4-7 channel, then by type
//   1 key on: bits 8-23 delta (5.11, 0800h plays at the chip's rate), bits
//     24-39 loop start, bits 40-55 loop length; payload the sample bytes;
//   2 key off; 3 volume (bits 8-15); 4 pan (bits 8-15, left in the low
//     nibble, right in the high one).
class rf5c68_generator_t : public audio_generator_t {
public:
    static constexpr uint32_t chip_rate = 20833;
    static constexpr uint8_t loop_marker = 0xFF;
    enum : uint8_t { ev_key_on = 1, ev_key_off = 2, ev_volume = 3, ev_pan = 4 };

    struct voice_t {
        uint8_t playing = 0;
        uint8_t pan = 0xFF;
        uint8_t volume = 0xFF;
        uint32_t position = 0;
        // 16 bits below `position`.
        uint32_t fraction = 0;
        // Per output frame, 16.16.
        uint32_t step = 0;
        uint32_t loop_start = 0;
        std::vector<uint8_t> samples;
    };

    explicit rf5c68_generator_t(audio_system_t& owner);
    ~rf5c68_generator_t() override;

    // Queues a key-on whose payload is `length` bytes of guest memory at
    // `linear`, stamped now.
    void key_on(i386::i386_t& cpu, uint8_t channel, uint32_t linear, uint32_t length, uint16_t loop_start,
                uint16_t delta, uint16_t loop_length);
    // As the voice will be once the events already queued are applied.
    bool is_channel_playing(uint8_t channel);

    // The chip's step at its own rate, as a 16.16 step at the output rate.
    static uint32_t step_of(uint16_t delta);

    void process_event(uint64_t word, std::vector<uint8_t>& payload) override;
    void generate_frames(float* out, uint32_t frames, float gain) override;
    unheard_t unheard() const override { return unheard_t::apply; }

    std::array<voice_t, 8> voices{};

private:
    void start_voice(voice_t& voice, uint64_t word, const std::vector<uint8_t>& payload);
};
