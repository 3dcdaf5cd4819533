#pragma once

#include "audio/audio_generator.h"

#include <array>
#include <cstdint>
#include <vector>

class audio_system_t;

// Philips SAA1099: six square-wave channels with stereo amplitudes, two
// noise generators (one per group of three channels) and two envelope
// generators, which shape channels 2 and 5 and step with channels 1 and 4.
// Clocked at 3,579,545 Hz on the CMS card.
class saa1099_generator_t : public audio_generator_t {
public:
    static constexpr uint64_t chip_clock = 3579545;
    // Phase units of one square-wave period (bit 23 is the wave), of one
    // noise shift and of one envelope step.
    static constexpr uint32_t period = uint32_t{1} << 24;

    static uint64_t event_word(uint8_t reg, uint8_t data) { return uint64_t{data} << 8 | reg; }

    explicit saa1099_generator_t(audio_system_t& owner);
    ~saa1099_generator_t() override;

    void process_event(uint64_t word, std::vector<uint8_t>& payload) override;
    void generate_frames(float* out, uint32_t frames, float gain) override;
    unheard_t unheard() const override { return unheard_t::apply; }

    struct channel_t {
        uint16_t left = 0;
        uint16_t right = 0;
        uint8_t octave = 0;
        uint8_t frequency = 0;
        uint8_t frequency_enable = 0;
        uint8_t noise_enable = 0;
        uint32_t step = 0;
        uint32_t phase = 0;
    };
    struct noise_t {
        // 0-2 fixed rates, 3 twice channel 0 (or 3).
        uint8_t clock = 0;
        uint32_t step = 0;
        uint32_t phase = 0;
        uint32_t shift = 0xFFFFF;
    };
    struct envelope_t {
        // Bit 7 on, bit 5 external clock, bit 4 three-bit resolution,
        // bits 3-1 shape, as written to register 18h or 19h.
        uint8_t control = 0;
        // A fixed level 0 or 15, or follow the shape.
        uint8_t latch = follow;
        uint32_t position = 0;
    };
    static constexpr uint8_t follow = 0xFF;

    uint8_t sound_enable = 0;
    std::array<channel_t, 6> channels{};
    std::array<noise_t, 2> noise{};
    std::array<envelope_t, 2> envelopes{};

private:
    void set_channel_step(int k);
    void set_noise_step(int g);
    uint32_t envelope_level(envelope_t& envelope);
};
