/*
 * Decodes raw OPN register bytes into the values the FM engine works with. The constants describe
 * the chip to the engine templates at compile time, the static offset functions turn channel and
 * operator numbers into register offsets, and the field accessors add those offsets to a base
 * register. Where the three-channel variant lacks a field, its accessor returns a constant, so the
 * same decoding code serves both variants. Register bytes are the main state; beside them stand
 * only the LFO position, its tremolo level and a waveform table built once.
 */
#pragma once

// Register map of the OPN family for the FM engine. The OPN variant
// (YM2203) has three channels and one output; the OPNA variant (YM2608,
// YM2610, YM2612 and relatives) six channels in two banks, left and right
// outputs and an LFO. Frequency high bytes go into a latch that the
// following low-byte write commits; channel 3 can take a frequency per
// operator (multi-frequency and CSM modes of 27h).

#include "audio/fm/fm_engine.h"
#include "audio/fm/register_file.h"

#include <cstdint>

namespace vorn {

template <bool is_opna>
class opn_registers_base : public register_file<is_opna ? 0x200 : 0x100> {
    using file = register_file<is_opna ? 0x200 : 0x100>;
    using file::register_bytes;

public:
    using file::byte;
    using file::word;

    static constexpr uint32_t OUTPUTS = is_opna ? 2 : 1;
    static constexpr uint32_t CHANNELS = is_opna ? 6 : 3;
    // One bit per channel: 07h for three channels, 3Fh for six.
    static constexpr uint32_t ALL_CHANNELS = (1u << CHANNELS) - 1;
    static constexpr uint32_t OPERATORS = CHANNELS * 4;
    static constexpr uint32_t WAVEFORMS = 1;
    static constexpr uint32_t REG_MODE = 0x27;
    static constexpr uint32_t DEFAULT_PRESCALE = 6;
    static constexpr uint32_t EG_CLOCK_DIVIDER = 3;
    // Bit 2 stands for channel 3, the channel that also takes a frequency per operator.
    static constexpr uint32_t CSM_TRIGGER_MASK = 1u << 2;
    static constexpr bool DYNAMIC_OPS = false;
    static constexpr bool MODULATOR_DELAY = false;
    static constexpr bool EG_HAS_SSG = true;
    static constexpr bool EG_HAS_DEPRESS = false;
    // No channel has this number, and rhythm_enable below is constantly 0.
    static constexpr uint32_t RHYTHM_CHANNEL = 0xFF;
    static constexpr uint8_t STATUS_TIMERA = 0x01;
    static constexpr uint8_t STATUS_TIMERB = 0x02;
    // The same bit that with_busy_flag sets in opn_family_chip.
    static constexpr uint8_t STATUS_BUSY = 0x80;
    static constexpr uint8_t STATUS_IRQ = 0;

    struct operator_mapping {
        uint32_t chan[CHANNELS];
    };

    opn_registers_base();

    void reset();
    void save_restore(vorn_saved_state& state);

    // The second bank starts at 100h, so channel 4 (counting from 0) sits at 101h.
    static uint32_t channel_offset(uint32_t chnum) { return (chnum % 3) + 0x100 * (chnum / 3); }
    // Every fourth register address in a group is unused, and m / 3 skips those gaps: operator 3
    // is at offset 4, operator 11 at 14 and operator 13 at 101h.
    static uint32_t operator_offset(uint32_t opnum) {
        uint32_t m = opnum % 12;
        return m + m / 3 + 0x100 * (opnum / 12);
    }
    void operator_map(operator_mapping& dest) const;

    // Returns true only for a key-on write to a valid channel; channel and opmask may be used only
    // then, since the other paths need not set them.
    bool write(uint16_t index, uint8_t data, uint32_t& channel, uint32_t& opmask);

    int32_t clock_noise_and_lfo();
    uint32_t lfo_am_offset(uint32_t choffs) const;
    uint32_t noise_state() const { return 0; } // no noise generator in this family

    void cache_operator_data(uint32_t choffs, uint32_t opoffs, opdata_cache& cache);
    // Takes frequency, detune and multiple from the cache but the vibrato sensitivity from the
    // registers. The operator offset is not used.
    uint32_t compute_phase_step(uint32_t choffs, uint32_t opoffs, const opdata_cache& cache, int32_t lfo_raw_pm);

    // Global fields.
    uint32_t lfo_enable() const { return is_opna ? byte(0x22, 3, 1) : 0; }
    uint32_t lfo_rate() const { return is_opna ? byte(0x22, 0, 3) : 0; }
    // A ten-bit value with 24h on top: FFh there and 3 in 25h make 1023.
    uint32_t timer_a_value() const { return word(0x24, 0, 8, 0x25, 0, 2); }
    uint32_t timer_b_value() const { return byte(0x26, 0, 8); }
    uint32_t load_timer_a() const { return byte(0x27, 0, 1); }
    uint32_t load_timer_b() const { return byte(0x27, 1, 1); }
    uint32_t enable_timer_a() const { return byte(0x27, 2, 1); }
    uint32_t enable_timer_b() const { return byte(0x27, 3, 1); }
    uint32_t reset_timer_a() const { return byte(0x27, 4, 1); }
    uint32_t reset_timer_b() const { return byte(0x27, 5, 1); }
    // Only the value 2 in bits 6-7 selects CSM, while any nonzero value turns on multi_freq, so
    // CSM implies a frequency per operator.
    uint32_t csm() const { return byte(0x27, 6, 2) == 2; }
    uint32_t multi_freq() const { return byte(0x27, 6, 2) != 0; }
    // This map has no IRQ mask or reset register of its own; a chip that has them, such as
    // opna_rhythm_chip, calls the engine directly.
    uint32_t irq_reset() const { return 0; }
    uint8_t status_mask() const { return 0; }
    uint32_t rhythm_enable() const { return 0; }

    // Channel fields.
    uint32_t ch_block_freq(uint32_t choffs) const { return word(0xA4, 0, 6, 0xA0, 0, 8, choffs); }
    uint32_t ch_feedback(uint32_t choffs) const { return byte(0xB0, 3, 3, choffs); }
    uint32_t ch_algorithm(uint32_t choffs) const { return byte(0xB0, 0, 3, choffs); }
    // Without an output register the three-channel variant plays every channel on output 0.
    uint32_t ch_output_any(uint32_t choffs) const { return is_opna ? byte(0xB4, 6, 2, choffs) : 1; }
    uint32_t ch_output_0(uint32_t choffs) const { return is_opna ? byte(0xB4, 7, 1, choffs) : 1; }
    uint32_t ch_output_1(uint32_t choffs) const { return is_opna ? byte(0xB4, 6, 1, choffs) : 0; }
    uint32_t ch_output_2(uint32_t) const { return 0; }
    uint32_t ch_output_3(uint32_t) const { return 0; }
    uint32_t ch_lfo_am_sens(uint32_t choffs) const { return is_opna ? byte(0xB4, 4, 2, choffs) : 0; }
    // Zero here, as in the three-channel variant, lets cache_operator_data fix the phase step in
    // advance.
    uint32_t ch_lfo_pm_sens(uint32_t choffs) const { return is_opna ? byte(0xB4, 0, 3, choffs) : 0; }

    // Operator fields.
    uint32_t op_detune(uint32_t opoffs) const { return byte(0x30, 4, 3, opoffs); }
    uint32_t op_multiple(uint32_t opoffs) const { return byte(0x30, 0, 4, opoffs); }
    uint32_t op_total_level(uint32_t opoffs) const { return byte(0x40, 0, 7, opoffs); }
    // Range 0-3; the key code is shifted right by 3 minus this, so a higher value makes rates
    // depend more on pitch.
    uint32_t op_ksr(uint32_t opoffs) const { return byte(0x50, 6, 2, opoffs); }
    uint32_t op_attack_rate(uint32_t opoffs) const { return byte(0x50, 0, 5, opoffs); }
    uint32_t op_lfo_am_enable(uint32_t opoffs) const { return is_opna ? byte(0x60, 7, 1, opoffs) : 0; }
    uint32_t op_decay_rate(uint32_t opoffs) const { return byte(0x60, 0, 5, opoffs); }
    uint32_t op_sustain_rate(uint32_t opoffs) const { return byte(0x70, 0, 5, opoffs); }
    uint32_t op_sustain_level(uint32_t opoffs) const { return byte(0x80, 4, 4, opoffs); }
    // Four bits where the other rates have five, hence the different scaling in
    // cache_operator_data.
    uint32_t op_release_rate(uint32_t opoffs) const { return byte(0x80, 0, 4, opoffs); }
    uint32_t op_ssg_eg_enable(uint32_t opoffs) const { return byte(0x90, 3, 1, opoffs); }
    uint32_t op_ssg_eg_mode(uint32_t opoffs) const { return byte(0x90, 0, 3, opoffs); }

private:
    uint32_t lfo_counter = 0; // bits 0-7 sub-count, bits 8-14 position
    // Range 0-63, derived from lfo_counter at each clock and forced to 0 while the LFO is off.
    uint8_t lfo_am = 0;
    // Filled caches point into this array, so the map must outlive them and stay where it is.
    uint16_t waveform[WAVEFORM_LENGTH];
};

} // namespace vorn
