#pragma once

#include "audio/audio_generator.h"

#include <cstdint>
#include <vector>

class audio_system_t;
class system_t;
namespace zul {
struct logger_t;
}

// The speaker's square wave at 44,100 Hz, one-sided (0 to +0.25) and
// unfiltered, as the cone of a real PC moves between rest and one stop.
class speaker_generator_t : public audio_generator_t {
public:
    // Phase units per second of the timer's 1,193,181 Hz input.
    static constexpr uint64_t clock_scaled = 0x91A6E80000000ull;  // 1,193,181 * 2^31
    static constexpr uint64_t data_bit = uint64_t{1} << 16;
    // The word's 16 divisor bits cannot hold 65,536 (a reload of 0), and 0
    // in them means "gate off"; this bit stands for the missing 17th.
    static constexpr uint64_t divisor_high_bit = uint64_t{1} << 17;

    // `divisor` 0 is a DC level while the data bit is on.
    static uint64_t event_word(uint32_t divisor, bool data)
    {
        return (divisor & 0xFFFF) | (divisor & 0x10000 ? divisor_high_bit : 0) | (data ? data_bit : 0);
    }

    explicit speaker_generator_t(audio_system_t& owner);
    ~speaker_generator_t() override;

    void process_event(uint64_t word, std::vector<uint8_t>& payload) override;
    void generate_frames(float* out, uint32_t frames, float gain) override;
    unheard_t unheard() const override { return unheard_t::apply; }

    uint32_t step = 0;
    // Bit 30 is the wave.
    uint32_t phase = 0;
    uint8_t enabled = 0;
};

// The PC speaker: the interval timer's channel 2 sets the pitch, port 61h
// bit 0 gates that channel and bit 1 drives the speaker. Only changes reach
// the generator, so programs that rewrite port 61h in a loop cost nothing.
class speaker_t {
public:
    static constexpr uint8_t gate_bit = 1, data_bit = 2;

    explicit speaker_t(system_t& machine);

    // A reload of channel 2: 1-65536 (65,536 for a reload of 0).
    void set_divisor(uint32_t new_divisor);
    // Port 61h bits 1-0.
    void set_control(uint8_t bits);

    system_t& system;
    speaker_generator_t generator;
    zul::logger_t* log;
    uint32_t divisor = 0;
    uint8_t control = 0;

private:
    void queue();
};
