#pragma once

// Register map of the OPL family for the FM engine. Revision 1 is the OPL
// (YM3526, Y8950 FM), 2 the OPL2 (YM3812), 3 the OPL3 (YMF262) and 4 the FM
// half of the OPL4 (YMF278B). Revisions 3 and 4 have a second register bank
// at 100h-1FFh, 18 channels that pair into four-operator channels through
// 104h, four outputs and eight waveforms once NEW (105h bit 0) is set.
//
// Register 01h is stored but does nothing: the waveform select of E0h
// works without its bit 5.

#include "audio/fm/fm_engine.h"
#include "audio/fm/register_file.h"

#include <cstdint>
#include <string>

namespace vorn {

template <int revision>
class opl_registers_base : public register_file<revision >= 3 ? 0x200 : 0x100> {
    static constexpr bool IS_OPL2 = revision == 2;
    static constexpr bool IS_OPL3_PLUS = revision >= 3;
    using file = register_file<IS_OPL3_PLUS ? 0x200 : 0x100>;
    using file::register_bytes;

public:
    using file::byte;
    using file::word;

    static constexpr uint32_t OUTPUTS = IS_OPL3_PLUS ? 4 : 1;
    static constexpr uint32_t CHANNELS = IS_OPL3_PLUS ? 18 : 9;
    static constexpr uint32_t ALL_CHANNELS = (1u << CHANNELS) - 1;
    static constexpr uint32_t OPERATORS = CHANNELS * 2;
    static constexpr uint32_t WAVEFORMS = IS_OPL3_PLUS ? 8 : IS_OPL2 ? 4 : 1;
    static constexpr uint32_t REG_MODE = 0x04;
    static constexpr uint32_t DEFAULT_PRESCALE = revision == 4 ? 19 : IS_OPL3_PLUS ? 8 : 4;
    static constexpr uint32_t EG_CLOCK_DIVIDER = 1;
    static constexpr uint32_t CSM_TRIGGER_MASK = IS_OPL3_PLUS ? 0 : ALL_CHANNELS;
    static constexpr bool DYNAMIC_OPS = IS_OPL3_PLUS;
    static constexpr bool MODULATOR_DELAY = !IS_OPL3_PLUS;
    static constexpr bool EG_HAS_SSG = false;
    static constexpr bool EG_HAS_DEPRESS = false;
    static constexpr uint32_t RHYTHM_CHANNEL = 0xFF;
    static constexpr uint8_t STATUS_TIMERA = 0x40;
    static constexpr uint8_t STATUS_TIMERB = 0x20;
    static constexpr uint8_t STATUS_BUSY = 0;
    static constexpr uint8_t STATUS_IRQ = 0x80;
    static constexpr uint32_t AM_PERIOD = 13440;

    struct operator_mapping {
        uint32_t chan[CHANNELS];
    };

    opl_registers_base();

    // Clears the register bytes only; LFOs and noise run on.
    void reset();
    void save_restore(vorn_saved_state& state);

    static uint32_t channel_offset(uint32_t chnum) { return (chnum % 9) + 0x100 * (chnum / 9); }
    static uint32_t operator_offset(uint32_t opnum) {
        uint32_t m = opnum % 18;
        return m + 2 * (m / 6) + 0x100 * (opnum / 18);
    }
    void operator_map(operator_mapping& dest) const;

    bool write(uint16_t index, uint8_t data, uint32_t& channel, uint32_t& opmask);

    int32_t clock_noise_and_lfo();
    void reset_lfo() { lfo_am_counter = lfo_pm_counter = 0; }
    uint32_t lfo_am_offset(uint32_t) const { return lfo_am; }
    uint32_t noise_state() const { return noise_lfsr >> 23; }

    void cache_operator_data(uint32_t choffs, uint32_t opoffs, opdata_cache& cache);
    uint32_t compute_phase_step(uint32_t choffs, uint32_t opoffs, const opdata_cache& cache, int32_t lfo_raw_pm);

    std::string log_keyon(uint32_t choffs, uint32_t opoffs);

    // Global fields.
    uint32_t timer_a_value() const { return byte(0x02, 0, 8) * 4; }
    uint32_t timer_b_value() const { return byte(0x03, 0, 8); }
    uint32_t enable_timer_a() const { return 1; }
    uint32_t enable_timer_b() const { return 1; }
    uint32_t load_timer_a() const { return byte(0x04, 0, 1); }
    uint32_t load_timer_b() const { return byte(0x04, 1, 1); }
    uint32_t reset_timer_a() const { return byte(0x04, 7, 1) | byte(0x04, 6, 1); }
    uint32_t reset_timer_b() const { return byte(0x04, 7, 1) | byte(0x04, 5, 1); }
    uint32_t irq_reset() const { return byte(0x04, 7, 1); }
    uint8_t status_mask() const { return register_bytes[0x04] & 0x78; }
    uint32_t csm() const { return IS_OPL3_PLUS ? 0 : byte(0x08, 7, 1); }
    uint32_t note_select() const { return byte(0x08, 6, 1); }
    uint32_t lfo_am_depth() const { return byte(0xBD, 7, 1); }
    uint32_t lfo_pm_depth() const { return byte(0xBD, 6, 1); }
    uint32_t rhythm_enable() const { return byte(0xBD, 5, 1); }
    bool is_rhythm(uint32_t choffs) const { return rhythm_enable() && choffs >= 6 && choffs <= 8; }
    uint32_t fourop_enable() const { return IS_OPL3_PLUS ? byte(0x104, 0, 6) : 0; }
    uint32_t newflag() const { return IS_OPL3_PLUS ? byte(0x105, 0, 1) : 0; }
    uint32_t new2flag() const { return IS_OPL3_PLUS ? byte(0x105, 1, 1) : 0; }
    // What the high address port latches: bank 1 only with NEW set, except
    // for 105h, through which software sets NEW.
    uint16_t high_address(uint8_t data) const { return (newflag() || data == 0x05) ? 0x100 | data : data; }

    // Channel fields.
    uint32_t ch_block_freq(uint32_t choffs) const { return word(0xB0, 0, 5, 0xA0, 0, 8, choffs); }
    uint32_t ch_feedback(uint32_t choffs) const { return byte(0xC0, 1, 3, choffs); }
    // C3h + choffs is the C0h register of the channel three above, which
    // supplies the second connection bit of a four-operator pair.
    uint32_t ch_algorithm(uint32_t choffs) const {
        return 8 | byte(0xC0, 0, 1, choffs) | (IS_OPL3_PLUS ? byte(0xC3, 0, 1, choffs) << 1 : 0);
    }
    uint32_t ch_output_any(uint32_t choffs) const { return newflag() ? byte(0xC0 + choffs, 4, 4) : 1; }
    uint32_t ch_output_0(uint32_t choffs) const { return newflag() ? byte(0xC0 + choffs, 4, 1) : 1; }
    uint32_t ch_output_1(uint32_t choffs) const { return newflag() ? byte(0xC0 + choffs, 5, 1) : 1; }
    uint32_t ch_output_2(uint32_t choffs) const { return newflag() ? byte(0xC0 + choffs, 6, 1) : 0; }
    uint32_t ch_output_3(uint32_t choffs) const { return newflag() ? byte(0xC0 + choffs, 7, 1) : 0; }

    // Operator fields.
    uint32_t op_lfo_am_enable(uint32_t opoffs) const { return byte(0x20, 7, 1, opoffs); }
    uint32_t op_lfo_pm_enable(uint32_t opoffs) const { return byte(0x20, 6, 1, opoffs); }
    uint32_t op_eg_sustain(uint32_t opoffs) const { return byte(0x20, 5, 1, opoffs); }
    uint32_t op_ksr(uint32_t opoffs) const { return byte(0x20, 4, 1, opoffs); }
    uint32_t op_multiple(uint32_t opoffs) const { return byte(0x20, 0, 4, opoffs); }
    uint32_t op_ksl(uint32_t opoffs) const {
        uint32_t field = byte(0x40, 6, 2, opoffs);
        return ((field & 1) << 1) | (field >> 1);
    }
    uint32_t op_total_level(uint32_t opoffs) const { return byte(0x40, 0, 6, opoffs); }
    uint32_t op_attack_rate(uint32_t opoffs) const { return byte(0x60, 4, 4, opoffs); }
    uint32_t op_decay_rate(uint32_t opoffs) const { return byte(0x60, 0, 4, opoffs); }
    uint32_t op_sustain_level(uint32_t opoffs) const { return byte(0x80, 4, 4, opoffs); }
    uint32_t op_release_rate(uint32_t opoffs) const { return byte(0x80, 0, 4, opoffs); }
    uint32_t op_waveform(uint32_t opoffs) const {
        if constexpr (IS_OPL3_PLUS)
            return byte(0xE0, 0, newflag() ? 3 : 2, opoffs);
        else if constexpr (IS_OPL2)
            return byte(0xE0, 0, 2, opoffs);
        else
            return 0;
    }

private:
    uint16_t lfo_am_counter = 0;
    uint16_t lfo_pm_counter = 0;
    uint32_t noise_lfsr = 1;
    uint8_t lfo_am = 0;
    uint16_t waveforms[WAVEFORMS][WAVEFORM_LENGTH];
};

} // namespace vorn
