#pragma once

#include "audio/audio_generator.h"
#include "audio/audio_system.h"
#include "audio/fm/vorn_interface.h"

#include <algorithm>
#include <cstdint>
#include <vector>

// An FM chip of the FM library as a generator and as the chip's host at
// once. Register writes arrive as events (bits 8-15 register, bits 0-7
// data) and reach the chip on the audio thread at their frame; the chip runs
// at its own rate and is resampled to 44,100 Hz by linear interpolation in
// 14-bit fixed point. The chip's timers and busy periods are never run: the
// cards that need a timer status fake it.
template <class chip_t>
class fm_generator_base_t : public audio_generator_t, public vorn::vorn_timeless_interface {
public:
    static constexpr uint32_t FRAC_BITS = 14;
    static constexpr int32_t FRAC_MASK = (1 << FRAC_BITS) - 1;

    // Does not register: the owner decides whether the mixer renders it.
    fm_generator_base_t(audio_system_t& owner, uint32_t clock, const char* label)
        : audio_generator_t(&owner, label),
          chip(*this),
          native_rate(chip.sample_rate(clock)),
          step(static_cast<uint32_t>(uint64_t{native_rate} << FRAC_BITS) / audio_system_t::output_rate)
    {
        samples.resize(1);
        samples[0].clear();
        chip.reset();
    }

    void process_event(uint64_t word, std::vector<uint8_t>&) override
    {
        chip.write_address(static_cast<uint8_t>(word >> 8));
        chip.write_data(static_cast<uint8_t>(word));
    }

    // The registers and the operators take a write with no time between.
    unheard_t unheard() const override { return unheard_t::apply; }

    void generate_frames(float* out, uint32_t frames, float gain) override
    {
        constexpr uint32_t outputs = chip_t::OUTPUTS;
        // In 64 bits: a request of some 200,000 frames would wrap 32 and
        // leave the chip's samples short of the frames that read them.
        uint64_t position = static_cast<uint32_t>(phase);
        const uint32_t n = static_cast<uint32_t>((uint64_t{step} * frames + position) >> FRAC_BITS);
        samples.resize(size_t{n} + 1);
        for (uint32_t k = 1; k <= n; ++k)
            samples[k].clear();
        if (n)
            chip.generate(&samples[1], n);
        last_request = n;
        const float factor = gain / 32768.0f;
        for (uint32_t frame = 0; frame < frames; ++frame, out += 2) {
            const size_t i = static_cast<size_t>(position >> FRAC_BITS);
            const int32_t f = static_cast<int32_t>(position & FRAC_MASK);
            const int32_t left = interpolate(samples[i].data[0], samples[i + 1].data[0], f);
            int32_t right = left;
            if constexpr (outputs > 1)
                right = interpolate(samples[i].data[1], samples[i + 1].data[1], f);
            out[0] += static_cast<float>(left) * factor;
            out[1] += static_cast<float>(right) * factor;
            position += step;
        }
        samples[0] = samples[n];
        phase = static_cast<int32_t>(position & FRAC_MASK);
    }

    chip_t chip;
    const uint32_t native_rate;
    // Native samples per output frame, FRAC_BITS fraction bits.
    const uint32_t step;
    int32_t phase = 0;
    // Entry 0 is the last native sample of the previous call.
    std::vector<typename chip_t::output_data> samples;
    // Native samples asked of the chip by the last call.
    uint32_t last_request = 0;

private:
    // Saturated: the OPN2 reaches +32768, whose low 16 bits would be a
    // full-scale negative click.
    static int32_t interpolate(int32_t a, int32_t b, int32_t f)
    {
        const int64_t v = (int64_t{f} * b + int64_t{16384 - f} * a) >> FRAC_BITS;
        return static_cast<int32_t>(std::clamp<int64_t>(v, -32768, 32767));
    }
};
