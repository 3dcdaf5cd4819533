#pragma once

#include "audio/audio_generator.h"

#include <array>
#include <cstdint>
#include <vector>

class audio_system_t;
class system_t;
namespace i386 {
class i386_t;
}

// The SN76496 of the Tandy 1000 and PCjr: three square-wave tones and one
// noise channel. Only its divided clock matters here: a tone divider D
// sounds at 111,860 / D Hz. The output is subtracted from the mix, as the
// chip's inverting output stage does.
class tandy_generator_t : public audio_generator_t {
public:
    static constexpr uint64_t divided_clock = 111860;
    // Phase units of one square-wave period (bit 27 is the wave) and of one
    // noise shift.
    static constexpr uint32_t period = uint32_t{1} << 28;
    static constexpr uint16_t noise_seed = 0x4000;
    // 2 dB per step, 15 off.
    static constexpr std::array<uint16_t, 16> attenuation = {8191, 6506, 5168, 4105, 3261, 2590, 2057, 1634,
                                                             1298, 1031, 819,  651,  517,  411,  326,  0};

    explicit tandy_generator_t(audio_system_t& owner);
    ~tandy_generator_t() override;

    // The word is the byte written to the port.
    void process_event(uint64_t word, std::vector<uint8_t>& payload) override;
    void generate_frames(float* out, uint32_t frames, float gain) override;
    unheard_t unheard() const override { return unheard_t::apply; }

    struct channel_t {
        uint16_t volume = 0;
        // 10 bits; 0 counts as 1,024.
        uint16_t divider = 0;
        uint32_t step = 0;
        uint32_t phase = 0;
    };

    uint8_t latched = 0;
    // Bits 1-0 shift rate (3: follow tone 2), bit 2 white noise.
    uint8_t noise_control = 0;
    // 15 bits.
    uint16_t noise_register = noise_seed;
    // 0-2 tone, 3 noise.
    std::array<channel_t, 4> channels{};

private:
    static uint32_t step_of(uint32_t divider);
    void write_tone(uint8_t channel, uint8_t value, bool latch);
    void write_noise(uint8_t value);
};

// The sound port C0h-C7h (write only; all eight ports alike).
class tandysound_t {
public:
    explicit tandysound_t(system_t& machine);

    void install_io(i386::i386_t& cpu);
    void write_register(uint32_t port, uint8_t value);

    tandy_generator_t generator;
};
