#pragma once

// The SSG of the OPN-family chips: three square-wave tone channels, one
// noise source and one volume envelope shared by all three, and two 8-bit
// I/O ports reached through the host interface. One clock is one SSG
// sample; the owning chip's resampler turns SSG samples into output frames.
//
// A chip may hand the SSG to an external implementation (ssg_override); the
// engine then forwards resets and register traffic to it. Nothing in the
// library attaches one.

#include "audio/fm/saved_state.h"
#include "audio/fm/vorn_interface.h"

#include <cstdint>

namespace vorn {

class ssg_override {
public:
    virtual void reset() = 0;
    virtual uint8_t read(uint32_t regnum) = 0;
    virtual void write(uint32_t regnum, uint8_t data) = 0;
    virtual void prescale_changed() = 0;

protected:
    ~ssg_override() = default;
};

class ssg_engine {
public:
    static constexpr uint32_t REGISTERS = 0x10;
    using output_data = vorn_output<3>; // channels A, B, C

    explicit ssg_engine(vorn_interface& intf) : host(intf) {}

    void reset();
    void save_restore(vorn_saved_state& state);
    void clock();
    // May pin the envelope step at 32 once a one-shot shape has ended.
    void output(output_data& out);
    uint8_t read(uint32_t regnum);
    void write(uint32_t regnum, uint8_t data);

    ssg_override* external() const { return overridden_by; }

private:
    uint32_t tone_period(uint32_t channel) const {
        return registers[2 * channel] | ((registers[2 * channel + 1] & 0x0F) << 8);
    }

    vorn_interface& host;
    uint32_t tone_count[3] = {0, 0, 0};
    uint32_t tone_state[3] = {0, 0, 0};
    uint32_t env_count = 0;
    uint32_t env_step = 0; // repeating shapes use its low 6 bits
    uint32_t noise_count = 0;
    uint32_t noise_state = 1; // 17-bit shift register
    uint8_t registers[REGISTERS] = {};
    ssg_override* overridden_by = nullptr;
};

// Fills the SSG slots of a chip's output frames from SSG samples at a small
// rational ratio: three separate slots from first_output on, or their mix in
// slot first_output. Each ratio has its own member routine.
template <typename output_t, int first_output, bool mix_outputs>
class ssg_resampler {
public:
    explicit ssg_resampler(ssg_engine& ssg) : ssg(ssg) {}

    void save_restore(vorn_saved_state& state);
    uint32_t sample_index() const { return sampindex; }

    // Output frames to SSG samples: 4:1, 2:1, 1:1, 4:3, 2:3, 1:3, 1:6 and,
    // mixed, 2:9; 0:0 (an external SSG) writes nothing.
    void configure(uint8_t outsamples, uint8_t srcsamples);
    void resample(output_t* output, uint32_t numsamples) { (this->*resampler)(output, numsamples); }

private:
    using member_t = void (ssg_resampler::*)(output_t*, uint32_t);
    struct sums_t {
        int32_t value[3] = {0, 0, 0};
        void add(const ssg_engine::output_data& from, int32_t weight) {
            for (int c = 0; c < 3; c++)
                value[c] += weight * from.data[c];
        }
    };

    void clock_last();
    void store(output_t& frame, const sums_t& sums, int32_t divisor) const;

    template <int multiplier>
    void resample_n_1(output_t* output, uint32_t numsamples);
    template <int divisor>
    void resample_1_n(output_t* output, uint32_t numsamples);
    void resample_4_3(output_t* output, uint32_t numsamples);
    void resample_2_3(output_t* output, uint32_t numsamples);
    void resample_2_9(output_t* output, uint32_t numsamples);
    void resample_nop(output_t* output, uint32_t numsamples);

    ssg_engine& ssg;
    uint32_t sampindex = 0;
    member_t resampler = &ssg_resampler::resample_nop;
    ssg_engine::output_data last = {{0, 0, 0}};
};

} // namespace vorn
