#pragma once

// The four-operator FM engine shared by every FM chip of the library. It is
// a template over a register map, which answers everything chip-specific:
// register layout and decoding, operator wiring, rates, frequencies, LFO,
// noise, timer values and status bit positions. The engine keeps the
// operators (phase and envelope), the channels (algorithms and output), the
// status byte, two host-run timers and the IRQ line.
//
// Register decoding happens only in prepare sweeps: after any write, and
// every 4097 samples otherwise, so that released channels leave the active
// mask. Per sample an operator only adds its cached phase step and steps its
// envelope.

#include "audio/fm/saved_state.h"
#include "audio/fm/vorn_interface.h"

#include <cstdint>
#include <memory>

namespace vorn {

enum envelope_state : uint32_t {
    EG_DEPRESS = 0, // OPLL: rise to 0x200 before the attack
    EG_ATTACK = 1,
    EG_DECAY = 2,
    EG_SUSTAIN = 3,
    EG_RELEASE = 4,
    EG_REVERB = 5, // OPL4 wavetable: pseudo-reverb after the fade
    EG_STATES = 6,
};

enum keyon_type : uint32_t { KEYON_NORMAL = 0, KEYON_RHYTHM = 1, KEYON_CSM = 2 };

// Above this attenuation an operator outputs nothing; in release at or above
// it the operator counts as silent.
inline constexpr uint32_t EG_QUIET = 0x380;
inline constexpr uint32_t WAVEFORM_LENGTH = 0x400;
// A phase step of 1 asks for compute_phase_step every sample (LFO vibrato).
inline constexpr uint32_t PHASE_STEP_DYNAMIC = 1;

// An operator's register settings, decoded by the register map.
struct opdata_cache {
    const uint16_t* waveform = nullptr; // WAVEFORM_LENGTH entries, bit 15 = negative
    uint32_t phase_step = 0;
    uint32_t total_level = 0; // envelope units, key scaling included
    uint32_t block_freq = 0;
    int32_t detune = 0;
    uint32_t multiple = 0; // x.1 fixed point: 1 is one half
    uint32_t eg_sustain = 0;
    uint8_t eg_rate[EG_STATES] = {};
    uint8_t eg_shift = 0;
};

template <class registers_t>
class fm_operator {
public:
    fm_operator(registers_t& regs, uint32_t opoffs) : regs(regs), opoffs(opoffs) {}
    fm_operator(const fm_operator&) = delete;
    fm_operator& operator=(const fm_operator&) = delete;

    void reset();
    void save_restore(vorn_saved_state& state);

    void set_choffs(uint32_t offset) { choffs = offset; }
    uint32_t phase() const { return phase_accumulator >> 10; }
    uint32_t attenuation() const { return env_attenuation; }
    envelope_state state() const { return env_state; }

    void keyonoff(uint32_t on, keyon_type type) {
        keyon_live = static_cast<uint8_t>((keyon_live & ~(1u << type)) | ((on & 1) << type));
    }

    // Refreshes the cache and applies key changes; false when silent.
    bool prepare();
    void clock(uint32_t env_counter, int32_t lfo_raw_pm);

    uint32_t envelope_attenuation(uint32_t am_offset) const;
    int32_t compute_volume(uint32_t phase, uint32_t am_offset) const;

private:
    void clock_keystate(uint32_t state);
    void start_attack(bool restart);
    void start_release();
    void clock_envelope(uint32_t counter);
    void clock_ssg_eg_state();

    registers_t& regs;
    uint32_t choffs = 0;
    const uint32_t opoffs;
    uint32_t phase_accumulator = 0;
    uint16_t env_attenuation = 0x3FF;
    envelope_state env_state = EG_RELEASE;
    uint8_t ssg_inverted = 0;
    uint8_t key_state = 0;
    uint8_t keyon_live = 0;
    opdata_cache data;
};

template <class registers_t>
class fm_channel {
public:
    using operator_t = fm_operator<registers_t>;
    using output_t = vorn_output<registers_t::OUTPUTS>;

    fm_channel(registers_t& regs, uint32_t choffs) : regs(regs), choffs(choffs) {}
    fm_channel(const fm_channel&) = delete;
    fm_channel& operator=(const fm_channel&) = delete;

    void reset() { feedback[0] = feedback[1] = feedback_in = 0; }
    void save_restore(vorn_saved_state& state);

    void assign(uint32_t slot, operator_t* op) {
        slots[slot] = op;
        if (op != nullptr)
            op->set_choffs(choffs);
    }
    bool is4op() const {
        if constexpr (registers_t::DYNAMIC_OPS)
            return slots[2] != nullptr;
        else
            return registers_t::OPERATORS / registers_t::CHANNELS == 4;
    }

    void keyonoff(uint32_t states, keyon_type type) {
        for (uint32_t slot = 0; slot < 4; slot++)
            if (slots[slot] != nullptr)
                slots[slot]->keyonoff((states >> slot) & 1, type);
    }
    bool prepare();
    void clock(uint32_t env_counter, int32_t lfo_raw_pm);

    void output_2op(output_t& output, uint32_t rshift, int32_t clipmax) const;
    void output_4op(output_t& output, uint32_t rshift, int32_t clipmax) const;
    void output_rhythm_ch6(output_t& output, uint32_t rshift, int32_t clipmax) const;
    void output_rhythm_ch7(uint32_t phase_select, output_t& output, uint32_t rshift, int32_t clipmax) const;
    void output_rhythm_ch8(uint32_t phase_select, output_t& output, uint32_t rshift, int32_t clipmax) const;

private:
    int32_t operator1_input() const; // self-feedback modulation
    void add_to_output(output_t& output, int32_t value) const;

    registers_t& regs;
    const uint32_t choffs;
    int16_t feedback[2] = {0, 0}; // [1] is the more recent
    mutable int16_t feedback_in = 0;
    operator_t* slots[4] = {nullptr, nullptr, nullptr, nullptr};
};

template <class registers_t>
class fm_engine_base : public vorn_engine_callbacks {
public:
    static constexpr uint32_t OUTPUTS = registers_t::OUTPUTS;
    static constexpr uint32_t CHANNELS = registers_t::CHANNELS;
    static constexpr uint32_t ALL_CHANNELS = registers_t::ALL_CHANNELS;
    static constexpr uint32_t OPERATORS = registers_t::OPERATORS;
    static constexpr uint8_t STATUS_TIMERA = registers_t::STATUS_TIMERA;
    static constexpr uint8_t STATUS_TIMERB = registers_t::STATUS_TIMERB;
    static constexpr uint8_t STATUS_BUSY = registers_t::STATUS_BUSY;
    static constexpr uint8_t STATUS_IRQ = registers_t::STATUS_IRQ;

    using output_t = vorn_output<OUTPUTS>;
    using channel_t = fm_channel<registers_t>;
    using operator_t = fm_operator<registers_t>;

    explicit fm_engine_base(vorn_interface& intf);
    fm_engine_base(const fm_engine_base&) = delete;
    fm_engine_base& operator=(const fm_engine_base&) = delete;

    void reset();
    void save_restore(vorn_saved_state& state);

    uint32_t clock(uint32_t chanmask);
    void output(output_t& output, uint32_t rshift, int32_t clipmax, uint32_t chanmask) const;
    void write(uint16_t regnum, uint8_t data);

    uint8_t status() const { return status_bits & ~STATUS_BUSY & ~registers.status_mask(); }
    uint8_t set_reset_status(uint8_t set, uint8_t reset);
    void set_irq_mask(uint8_t mask);

    uint32_t clock_prescale() const { return prescale; }
    void set_clock_prescale(uint32_t value) { prescale = static_cast<uint8_t>(value); }
    uint32_t sample_rate(uint32_t baseclock) const { return baseclock / (prescale * OPERATORS); }
    void invalidate_caches() { modified_channels = ALL_CHANNELS; }
    uint32_t active_channel_mask() const { return active_channels; }

    vorn_interface& intf() const { return host; }
    registers_t& regs() { return registers; }
    const registers_t& regs() const { return registers; }
    const channel_t* debug_channel(uint32_t index) const { return channels[index].get(); }
    const operator_t* debug_operator(uint32_t index) const { return operators[index].get(); }

    void engine_timer_expired(uint32_t tnum) override;
    void engine_check_interrupts() override;
    void engine_mode_write(uint8_t data) override;

private:
    void assign_operators();
    void update_timer(uint32_t tnum, uint32_t enable, int32_t delta_clocks);

    vorn_interface& host;
    uint32_t env_counter = 0;
    uint8_t status_bits = 0;
    uint8_t prescale = registers_t::DEFAULT_PRESCALE;
    uint8_t irq_mask = STATUS_TIMERA | STATUS_TIMERB;
    uint8_t irq_state = 0;
    uint8_t timer_running[2] = {0, 0};
    uint8_t total_clocks = 0;
    uint32_t active_channels = ALL_CHANNELS;
    uint32_t modified_channels = ALL_CHANNELS;
    uint32_t prepare_count = 0;
    registers_t registers;
    // Declared in this order so that the operators, then the channels, are
    // destroyed from the highest index down.
    std::unique_ptr<channel_t> channels[CHANNELS];
    std::unique_ptr<operator_t> operators[OPERATORS];
};

} // namespace vorn
