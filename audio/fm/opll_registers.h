#pragma once

// Register map of the OPLL family (YM2413 and its relatives) for the FM
// engine: nine two-operator channels, each playing one of fifteen built-in
// instruments or the user instrument held in registers 00h-07h, fixed-depth
// tremolo and vibrato, and a rhythm mode that turns channels 7-9 into five
// percussion sounds on a second output. The chip has no timers and no
// status byte.
//
// The instrument a channel plays is selected again at every cache fill, so
// the map keeps pointers into its own arrays and is never copied.

#include "audio/fm/fm_engine.h"
#include "audio/fm/register_file.h"

#include <cstdint>
#include <string>

namespace vorn {

class opll_registers : public register_file<0x40> {
public:
    static constexpr uint32_t OUTPUTS = 2; // melody, rhythm
    static constexpr uint32_t CHANNELS = 9;
    static constexpr uint32_t ALL_CHANNELS = 0x1FF;
    static constexpr uint32_t OPERATORS = 18;
    static constexpr uint32_t WAVEFORMS = 2;
    static constexpr uint32_t REG_MODE = 0x3F;
    static constexpr uint32_t DEFAULT_PRESCALE = 4;
    static constexpr uint32_t EG_CLOCK_DIVIDER = 1;
    static constexpr uint32_t CSM_TRIGGER_MASK = 0;
    static constexpr bool DYNAMIC_OPS = false;
    static constexpr bool MODULATOR_DELAY = true;
    static constexpr bool EG_HAS_SSG = false;
    static constexpr bool EG_HAS_DEPRESS = true;
    static constexpr uint32_t RHYTHM_CHANNEL = 0xFF;
    static constexpr uint8_t STATUS_TIMERA = 0;
    static constexpr uint8_t STATUS_TIMERB = 0;
    static constexpr uint8_t STATUS_BUSY = 0;
    static constexpr uint8_t STATUS_IRQ = 0;
    // Fifteen instruments, then the bass drum, hi-hat/snare and tom/cymbal patches.
    static constexpr uint32_t INSTRUMENT_BYTES = 18 * 8;

    struct operator_mapping {
        uint32_t chan[CHANNELS];
    };

    opll_registers();
    opll_registers(const opll_registers&) = delete;
    opll_registers& operator=(const opll_registers&) = delete;

    // Clears the register bytes; LFOs, noise and instruments stay.
    void reset();
    void save_restore(vorn_saved_state& state);
    void set_instrument_data(const uint8_t* instruments);

    static uint32_t channel_offset(uint32_t chnum) { return chnum; }
    static uint32_t operator_offset(uint32_t opnum) { return opnum; }
    void operator_map(operator_mapping& dest) const;

    bool write(uint16_t index, uint8_t data, uint32_t& channel, uint32_t& opmask);

    int32_t clock_noise_and_lfo();
    uint32_t lfo_am_offset(uint32_t) const { return lfo_am; }
    uint32_t noise_state() const { return noise_lfsr >> 23; }

    void cache_operator_data(uint32_t choffs, uint32_t opoffs, opdata_cache& cache);
    uint32_t compute_phase_step(uint32_t choffs, uint32_t opoffs, const opdata_cache& cache, int32_t lfo_raw_pm);

    std::string log_keyon(uint32_t choffs, uint32_t opoffs);

    // No timers, status or CSM.
    uint32_t timer_a_value() const { return 0; }
    uint32_t timer_b_value() const { return 0; }
    uint8_t status_mask() const { return 0; }
    uint32_t irq_reset() const { return 0; }
    uint32_t reset_timer_a() const { return 0; }
    uint32_t reset_timer_b() const { return 0; }
    uint32_t enable_timer_a() const { return 0; }
    uint32_t enable_timer_b() const { return 0; }
    uint32_t load_timer_a() const { return 0; }
    uint32_t load_timer_b() const { return 0; }
    uint32_t csm() const { return 0; }

    uint32_t rhythm_enable() const { return (register_bytes[0x0E] >> 5) & 1; }
    bool is_rhythm(uint32_t choffs) const { return rhythm_enable() && choffs >= 6; }

    uint32_t ch_feedback(uint32_t choffs) const { return ch_instrument[choffs][3] & 7; }
    uint32_t ch_algorithm(uint32_t) const { return 0; }
    uint32_t ch_output_any(uint32_t) const { return 1; }
    uint32_t ch_output_0(uint32_t choffs) const { return !is_rhythm(choffs); }
    uint32_t ch_output_1(uint32_t choffs) const { return is_rhythm(choffs); }
    uint32_t ch_output_2(uint32_t) const { return 0; }
    uint32_t ch_output_3(uint32_t) const { return 0; }
    uint32_t op_lfo_am_enable(uint32_t opoffs) const { return op_instrument[opoffs][0] >> 7; }
    uint32_t op_ssg_eg_enable(uint32_t) const { return 0; }

    uint32_t instrument_number(uint32_t choffs) const { return register_bytes[0x30 + choffs] >> 4; }
    uint32_t sustain(uint32_t choffs) const { return (register_bytes[0x20 + choffs] >> 5) & 1; }

private:
    void select_instrument(uint32_t choffs, uint32_t opoffs);

    uint16_t lfo_am_counter = 0;
    uint16_t lfo_pm_counter = 0;
    uint32_t noise_lfsr = 1;
    uint8_t lfo_am = 0;
    const uint8_t* ch_instrument[CHANNELS];
    // A carrier's view starts one byte into the patch.
    const uint8_t* op_instrument[OPERATORS];
    uint8_t instrument_data[INSTRUMENT_BYTES] = {};
    uint16_t waveforms[WAVEFORMS][WAVEFORM_LENGTH];
};

} // namespace vorn
