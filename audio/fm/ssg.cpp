/*
 * Generates three channels of square waves, noise and envelope, and converts them to a chip's
 * output rate. The engine's clock advances the counters by one sample, and output turns their
 * state and the registers into three amplitudes. The resampler drives both through clock_last and
 * keeps the newest sample in last, because one sample can span two or more output frames. Its
 * running index gives the phase within a ratio, so consecutive calls join without a seam whatever
 * their lengths.
 */
#include "audio/fm/ssg.h"

namespace vorn {

namespace {

// Channel amplitudes by level: 32 steps of about 1.5 dB; the top is 16,382.
constexpr int16_t amplitude_table[32] = {
    0,    32,   78,   141,  178,  222,  262,  306,  369,  441,  509,  585,  701,  836,  965,   1112,
    1334, 1595, 1853, 2146, 2576, 3081, 3576, 4135, 5000, 6006, 7023, 8155, 9963, 11976, 14132, 16382,
};

} // namespace

void ssg_engine::reset() {
    // With an override attached, the engine's own registers and counters are left untouched.
    if (overridden_by != nullptr) {
        overridden_by->reset();
        return;
    }
    for (uint8_t& value : registers)
        value = 0;
    for (int c = 0; c < 3; c++)
        tone_count[c] = tone_state[c] = 0;
    env_count = env_step = noise_count = 0;
    // The seed must not be 0: the feedback of an all-zero register is 0, so the noise would never
    // start.
    noise_state = 1;
}

void ssg_engine::save_restore(vorn_saved_state& state) {
    state.save_restore(registers);
    state.save_restore(tone_count);
    state.save_restore(tone_state);
    state.save_restore(env_count);
    state.save_restore(env_step);
    state.save_restore(noise_count);
    state.save_restore(noise_state);
}

void ssg_engine::clock() {
    // A period of 0 flips every sample, like 1.
    for (uint32_t c = 0; c < 3; c++) {
        // A flip every period samples makes a full wave of twice the period: 0x100 gives 512
        // samples. Comparing with >= lets a period shortened in mid-count take effect at once
        // instead of being overrun.
        if (++tone_count[c] >= tone_period(c)) {
            tone_state[c] ^= 1;
            tone_count[c] = 0;
        }
    }

    // The noise register steps every 2 x period samples (periods 0 and 1: 2).
    uint32_t old_count = noise_count++;
    // The test on the old count holds back the first sample, where a period of 0 would otherwise
    // step at once.
    if (old_count != 0 && (noise_count >> 1) >= (registers[0x06] & 0x1Fu)) {
        // Bits 0 and 3 are combined into bit 17, which the shift brings down to bit 16. From 1 the
        // feedback is 1, giving 0x20001 >> 1 = 0x10000.
        noise_state ^= ((noise_state ^ (noise_state >> 3)) & 1) << 17;
        noise_state >>= 1;
        noise_count = 0;
    }

    // One ramp is 32 steps, so it lasts 32 times the period. A period of 0 steps on every sample,
    // like 1.
    if (++env_count >= uint32_t(registers[0x0B] | (registers[0x0C] << 8))) {
        env_step++;
        env_count = 0;
    }
}

// Envelope shapes by continue/attack/alternate/hold (0Dh bits 3, 2, 1, 0):
//   0-3 fall once, then 0      8 fall, repeated      C rise, repeated
//   4-7 rise once, then 0      9 fall once, then 0   D rise once, then 31
//                              A fall, rise, ...     E rise, fall, ...
//                              B fall once, then 31  F rise once, then 0
void ssg_engine::output(output_data& out) {
    uint32_t shape = registers[0x0D];
    uint32_t hold = shape & 1, alternate = (shape >> 1) & 1, attack = (shape >> 2) & 1, repeat = (shape >> 3) & 1;
    uint32_t envelope;
    // Pinning the step keeps a finished shape finished; a counter left running would eventually
    // wrap to 0 and replay the ramp.
    if ((hold || !repeat) && env_step >= 32) {
        env_step = 32;
        envelope = ((alternate ^ attack) & repeat) ? 31 : 0;
    } else {
        // Bit 5 of the step tells odd ramps from even ones, so alternating shapes change direction
        // every 32 steps.
        uint32_t rising = attack ^ (alternate & (env_step >> 5));
        envelope = rising ? env_step & 31 : 31 - (env_step & 31);
    }

    for (uint32_t c = 0; c < 3; c++) {
        // A set mixer bit disables its source by holding it high. A channel with both sources
        // disabled therefore outputs its level constantly, which lets a program play samples
        // through the level register.
        uint32_t noise_on = (registers[0x07] >> (3 + c)) | noise_state;
        uint32_t tone_on = (registers[0x07] >> c) | tone_state[c];
        // Bit 4 selects the envelope. Otherwise the four-bit level is spread over the 32-step
        // table: 15 becomes 31 and 1 becomes 3, while 0 stays silent.
        uint32_t level = registers[0x08 + c];
        uint32_t index = 0;
        if ((noise_on & tone_on & 1) != 0) {
            if (level & 0x10)
                index = envelope;
            else if (uint32_t amplitude = level & 0x0F; amplitude != 0)
                index = 2 * amplitude + 1;
        }
        out.data[c] = amplitude_table[index];
    }
}

uint8_t ssg_engine::read(uint32_t regnum) {
    if (overridden_by != nullptr)
        return overridden_by->read(regnum);
    // Ports set as inputs read the host.
    if (regnum == 0x0E && (registers[0x07] & 0x40) == 0)
        return host.external_read(ACCESS_IO, 0);
    if (regnum == 0x0F && (registers[0x07] & 0x80) == 0)
        return host.external_read(ACCESS_IO, 1);
    return registers[regnum];
}

void ssg_engine::write(uint32_t regnum, uint8_t data) {
    if (overridden_by != nullptr) {
        overridden_by->write(regnum, data);
        return;
    }
    // The port value is kept even while the port is an input, and it is what read returns once the
    // port becomes an output.
    registers[regnum] = data;
    // Any write to the shape register restarts the envelope, even one that repeats the current
    // value.
    if (regnum == 0x0D)
        env_step = 0;
    else if (regnum == 0x0E && (registers[0x07] & 0x40))
        host.external_write(ACCESS_IO, 0, data);
    else if (regnum == 0x0F && (registers[0x07] & 0x80))
        host.external_write(ACCESS_IO, 1, data);
}

//
// Resampler
//

template <typename output_t, int first_output, bool mix_outputs>
void ssg_resampler<output_t, first_output, mix_outputs>::save_restore(vorn_saved_state& state) {
    // The chosen routine is not part of the stream, so the owner has to call configure for the
    // restored ratio itself.
    state.save_restore(sampindex);
    state.save_restore(last.data);
}

template <typename output_t, int first_output, bool mix_outputs>
void ssg_resampler<output_t, first_output, mix_outputs>::configure(uint8_t outsamples, uint8_t srcsamples) {
    // The ratio is packed into one decimal number, 4:3 becoming 43, which is unambiguous while
    // srcsamples is a single digit.
    switch (outsamples * 10 + srcsamples) {
    case 4 * 10 + 1: resampler = &ssg_resampler::resample_n_1<4>; break;
    case 2 * 10 + 1: resampler = &ssg_resampler::resample_n_1<2>; break;
    case 1 * 10 + 1: resampler = &ssg_resampler::resample_n_1<1>; break;
    case 4 * 10 + 3: resampler = &ssg_resampler::resample_4_3; break;
    case 2 * 10 + 3: resampler = &ssg_resampler::resample_2_3; break;
    case 1 * 10 + 3: resampler = &ssg_resampler::resample_1_n<3>; break;
    case 1 * 10 + 6: resampler = &ssg_resampler::resample_1_n<6>; break;
    case 2 * 10 + 9:
        if constexpr (mix_outputs) {
            resampler = &ssg_resampler::resample_2_9;
            break;
        }
        [[fallthrough]];
    default: resampler = &ssg_resampler::resample_nop; break;
    }
}

template <typename output_t, int first_output, bool mix_outputs>
void ssg_resampler<output_t, first_output, mix_outputs>::clock_last() {
    ssg.clock();
    ssg.output(last);
}

template <typename output_t, int first_output, bool mix_outputs>
void ssg_resampler<output_t, first_output, mix_outputs>::store(output_t& frame, const sums_t& sums,
                                                                int32_t divisor) const {
    // Three channels at the peak of 16,382 mix to 2 * 49,146 / 3 = 32,764, which just fits a
    // signed 16-bit sample. The divisor removes the weights the caller summed with.
    if constexpr (mix_outputs)
        frame.data[first_output] = 2 * (sums.value[0] + sums.value[1] + sums.value[2]) / (3 * divisor);
    else
        for (int c = 0; c < 3; c++)
            frame.data[first_output + c] = sums.value[c] / divisor;
}

template <typename output_t, int first_output, bool mix_outputs>
template <int multiplier>
void ssg_resampler<output_t, first_output, mix_outputs>::resample_n_1(output_t* output, uint32_t numsamples) {
    for (uint32_t i = 0; i < numsamples; i++, sampindex++) {
        // A new sample is made only at the start of each group; the other frames repeat the last
        // one.
        if (sampindex % multiplier == 0)
            clock_last();
        sums_t sums;
        sums.add(last, 1);
        store(output[i], sums, 1);
    }
}

template <typename output_t, int first_output, bool mix_outputs>
template <int divisor>
void ssg_resampler<output_t, first_output, mix_outputs>::resample_1_n(output_t* output, uint32_t numsamples) {
    for (uint32_t i = 0; i < numsamples; i++, sampindex++) {
        sums_t sums;
        // Plain averaging of whole samples, so nothing carries over between frames.
        for (int n = 0; n < divisor; n++) {
            clock_last();
            sums.add(last, 1);
        }
        store(output[i], sums, divisor);
    }
}

template <typename output_t, int first_output, bool mix_outputs>
void ssg_resampler<output_t, first_output, mix_outputs>::resample_4_3(output_t* output, uint32_t numsamples) {
    for (uint32_t i = 0; i < numsamples; i++, sampindex++) {
        // Each frame covers three quarters of a sample, counted in weights that add up to 3. Over
        // four frames the pairs of old and new weights are 0+3, 1+2, 2+1 and 3+0, so three samples
        // are clocked and each counts 4 in total.
        int32_t phase = int32_t(sampindex % 4);
        sums_t sums;
        sums.add(last, phase);
        if (phase < 3) {
            clock_last();
            sums.add(last, 3 - phase);
        }
        store(output[i], sums, 3);
    }
}

template <typename output_t, int first_output, bool mix_outputs>
void ssg_resampler<output_t, first_output, mix_outputs>::resample_2_3(output_t* output, uint32_t numsamples) {
    for (uint32_t i = 0; i < numsamples; i++, sampindex++) {
        sums_t sums;
        // Each frame covers one and a half samples. The middle one of three is split: it ends the
        // even frame with weight 1 and, still held in last, opens the odd frame with weight 1.
        if (sampindex % 2 == 0) {
            clock_last();
            sums.add(last, 2);
            clock_last();
            sums.add(last, 1);
        } else {
            sums.add(last, 1);
            clock_last();
            sums.add(last, 2);
        }
        store(output[i], sums, 3);
    }
}

template <typename output_t, int first_output, bool mix_outputs>
void ssg_resampler<output_t, first_output, mix_outputs>::resample_2_9(output_t* output, uint32_t numsamples) {
    for (uint32_t i = 0; i < numsamples; i++, sampindex++) {
        sums_t sums;
        // Each frame covers four and a half samples: a whole one weighs 2 and a half 1, for a
        // total of 9. The even frame ends on the first half of its fifth sample, and the odd frame
        // begins with the other half.
        if (sampindex % 2 != 0)
            sums.add(last, 1);
        for (int n = 0; n < 4; n++) {
            clock_last();
            sums.add(last, 2);
        }
        if (sampindex % 2 == 0) {
            clock_last();
            sums.add(last, 1);
        }
        store(output[i], sums, 9);
    }
}

template <typename output_t, int first_output, bool mix_outputs>
void ssg_resampler<output_t, first_output, mix_outputs>::resample_nop(output_t*, uint32_t numsamples) {
    // Leaves the frames as they are but still counts them, so the sample index keeps pace with the
    // output.
    sampindex += numsamples;
}

// The member bodies are defined in this source file, so each combination a chip uses must be
// instantiated here: separate channels in slots 1 to 3, or a mix in slot 2.
template class ssg_resampler<vorn_output<4>, 1, false>;
template class ssg_resampler<vorn_output<3>, 2, true>;

} // namespace vorn
