/*
 * Runs one sample in two halves: clock() advances noise, LFO, envelopes and phases, then output()
 * turns the resulting operator state into sound without moving it on. Register writes only mark
 * channels as modified and record key bits; the next clock() does a prepare sweep that refreshes
 * each operator's cached settings and turns key changes into envelope states. The sweep also
 * decides which channels are active, and output() skips the rest. One value flows back from
 * output() to clock(): the first operator's newest result, kept for self-feedback, so the two
 * should alternate. Mode writes, timer expiry and interrupt checks pass through the host, which
 * calls back into the engine.
 */
#pragma once

// Bodies of the FM engine templates. Only the files that instantiate an
// engine for a register map include this.

#include "audio/fm/fm_engine.h"
#include "audio/fm/fm_tables.h"

namespace vorn {

//
// Operator
//

template <class registers_t>
void fm_operator<registers_t>::reset() {
    phase_accumulator = 0;
    env_attenuation = 0x3FF;
    env_state = EG_RELEASE;
    ssg_inverted = 0;
    key_state = 0;
    keyon_live = 0;
}

// The decoded cache and the channel offset are not stored. The engine marks every channel modified
// after a restore, so the next sweep rebuilds the cache before it is used.
template <class registers_t>
void fm_operator<registers_t>::save_restore(vorn_saved_state& state) {
    state.save_restore(phase_accumulator);
    state.save_restore(env_attenuation);
    state.save_restore(env_state);
    state.save_restore(ssg_inverted);
    state.save_restore(key_state);
    state.save_restore(keyon_live);
    // The state indexes the rate table; a foreign buffer must not reach past it.
    if (!state.saving() && env_state > EG_RELEASE)
        env_state = EG_RELEASE;
}

template <class registers_t>
bool fm_operator<registers_t>::prepare() {
    // The cache must be refreshed before the key state is applied, because start_attack reads the
    // attack rate from it.
    regs.cache_operator_data(choffs, opoffs, data);
    // Each key source owns one bit of keyon_live, so releasing the rhythm key does not end a note
    // still held by a normal key-on.
    clock_keystate(keyon_live != 0 ? 1 : 0);
    // A CSM key-on lasts exactly one sweep.
    keyon_live &= ~(1u << KEYON_CSM);
    // Only a release at 0x380 or beyond counts as silent. An attack starting from 0x3FF still
    // keeps its channel active.
    return env_state != EG_RELEASE || env_attenuation < EG_QUIET;
}

template <class registers_t>
void fm_operator<registers_t>::clock_keystate(uint32_t state) {
    // Only edges act. A repeated key-on does not restart the note, and a key-off followed by a
    // key-on between two sweeps goes unnoticed.
    if (state == key_state)
        return;
    key_state = static_cast<uint8_t>(state);
    if (state != 0) {
        // A note still louder than 0x200 is first faded to that level, and clock_envelope then
        // starts the attack. At 0x200 or above the attack starts at once.
        if (registers_t::EG_HAS_DEPRESS && env_attenuation < 0x200)
            env_state = EG_DEPRESS;
        else
            start_attack(false);
    } else {
        start_release();
    }
}

template <class registers_t>
void fm_operator<registers_t>::start_attack(bool restart) {
    if (env_state == EG_ATTACK)
        return;
    env_state = EG_ATTACK;
    // At key-on, mode bit 2 sets the starting inversion. A restart keeps the inversion that
    // clock_ssg_eg_state has just chosen.
    if constexpr (registers_t::EG_HAS_SSG) {
        if (!restart && regs.op_ssg_eg_enable(opoffs))
            ssg_inverted = (regs.op_ssg_eg_mode(opoffs) >> 2) & 1;
    }
    if (!restart)
        phase_accumulator = 0;
    // Rates 62 and 63 reach full level here, since the attack branch of clock_envelope does not
    // move them. The next envelope step then sees zero and goes on to decay.
    if (data.eg_rate[EG_ATTACK] >= 62)
        env_attenuation = 0;
}

template <class registers_t>
void fm_operator<registers_t>::start_release() {
    // The comparison also covers EG_REVERB, which is numbered above EG_RELEASE and must not be
    // pulled back to it.
    if (env_state >= EG_RELEASE)
        return;
    env_state = EG_RELEASE;
    if constexpr (registers_t::EG_HAS_SSG) {
        // Release from the level that was heard.
        if (ssg_inverted) {
            // An inverted attenuation of 0x180 was heard as 0x200 - 0x180 = 0x80, so the release
            // goes on from 0x80 without a jump. The inversion is dropped in the same step, or the
            // level would be flipped twice.
            env_attenuation = (0x200 - env_attenuation) & 0x3FF;
            ssg_inverted = 0;
        }
    }
}

template <class registers_t>
void fm_operator<registers_t>::clock(uint32_t env_counter, int32_t lfo_raw_pm) {
    if constexpr (registers_t::EG_HAS_SSG) {
        if (regs.op_ssg_eg_enable(opoffs))
            clock_ssg_eg_state();
        else
            ssg_inverted = 0;
    }
    // The low two bits of the counter are a sub-count and the envelope moves only when they are
    // zero. The shift leaves the plain number of the envelope step.
    if ((env_counter & 3) == 0)
        clock_envelope(env_counter >> 2);

    uint32_t step = data.phase_step;
    if (step == PHASE_STEP_DYNAMIC)
        step = regs.compute_phase_step(choffs, opoffs, data, lfo_raw_pm);
    // The sum may wrap at 32 bits without a click: phase() drops 10 bits and the waveform lookup
    // keeps the next 10, so one cycle is 2^20 and divides 2^32 evenly.
    phase_accumulator += step;
}

template <class registers_t>
void fm_operator<registers_t>::clock_envelope(uint32_t counter) {
    // State changes come before the rate lookup, so the step uses the new state's rate. Both tests
    // can pass in one call: a finished attack with a sustain level of 0 goes straight to sustain.
    if (env_state == EG_ATTACK && env_attenuation == 0)
        env_state = EG_DECAY;
    if (env_state == EG_DECAY && env_attenuation >= data.eg_sustain)
        env_state = EG_SUSTAIN;

    uint32_t rate = data.eg_rate[env_state];
    std::optional<uint32_t> moves_by = envelope_increment(rate, counter);
    if (!moves_by)
        return;
    uint32_t increment = *moves_by;

    // The unsigned shift leaves stray high bits that the 16-bit cast removes. From 0x3FF with
    // increment 1 the step is 64, giving 0x3BF; from 0x10 it is 2, giving 0x0E. The curve
    // therefore flattens towards zero but still gets there.
    if (env_state == EG_ATTACK) {
        // Moves by ceil((attenuation + 1) * increment / 16); rates 62 and 63
        // finished their attack at key-on.
        if (rate < 62)
            env_attenuation = static_cast<uint16_t>(env_attenuation + ((~uint32_t(env_attenuation) * increment) >> 4));
        return;
    }

    bool ssg = false;
    if constexpr (registers_t::EG_HAS_SSG)
        ssg = regs.op_ssg_eg_enable(opoffs) != 0;
    uint32_t attenuation = env_attenuation;
    // With SSG-EG the envelope falls four times as fast and stops moving once it reaches 0x200,
    // where clock_ssg_eg_state takes over.
    if (!ssg)
        attenuation += increment;
    else if (attenuation < 0x200)
        attenuation += 4 * increment;
    env_attenuation = static_cast<uint16_t>(attenuation >= 0x400 ? 0x3FF : attenuation);

    // The attack begins only now, so the phase of the old note runs on during the fade and is
    // reset by start_attack.
    if constexpr (registers_t::EG_HAS_DEPRESS) {
        if (env_state == EG_DEPRESS && env_attenuation >= 0x200)
            start_attack(false);
    }
}

// SSG-EG modes (bit 2 attack/invert, bit 1 alternate, bit 0 hold) once the
// attenuation has reached 0x200: the hold modes stop silent (1, 7) or at full
// level inverted (3, 5); the repeating modes restart the attack, 2 and 6
// flipping the inversion on every pass, 0 and 4 restarting the phase.
template <class registers_t>
void fm_operator<registers_t>::clock_ssg_eg_state() {
    if constexpr (registers_t::EG_HAS_SSG) {
        // The attenuation never exceeds 0x3FF, so testing this one bit is the same as testing for
        // 0x200 or more.
        if ((env_attenuation & 0x200) == 0)
            return;
        uint32_t mode = regs.op_ssg_eg_mode(opoffs);
        if (mode & 1) {
            // The inversion is computed rather than toggled, so running this on every sample of a
            // hold gives the same result. Mode 3 gives 0 ^ 1 = 1 and holds 0x200, which is heard
            // as 0; mode 7 gives 1 ^ 1 = 0 and holds 0x3FF.
            ssg_inverted = ((mode >> 2) ^ (mode >> 1)) & 1;
            if (env_state != EG_ATTACK)
                env_attenuation = ssg_inverted ? 0x200 : 0x3FF;
        } else {
            ssg_inverted ^= (mode >> 1) & 1;
            // Limited to decay and sustain so that a released note is not attacked again.
            if (env_state == EG_DECAY || env_state == EG_SUSTAIN)
                start_attack(true);
            if ((mode & 2) == 0)
                phase_accumulator = 0;
        }
        if (env_state == EG_RELEASE)
            env_attenuation = 0x3FF;
    }
}

// Works in envelope units, where 0 is loudest. Scaling and inversion apply to the envelope alone;
// tremolo and total level are added afterwards and the sum is capped at 0x3FF.
template <class registers_t>
uint32_t fm_operator<registers_t>::envelope_attenuation(uint32_t am_offset) const {
    uint32_t result = env_attenuation >> data.eg_shift;
    if constexpr (registers_t::EG_HAS_SSG) {
        if (ssg_inverted)
            result = (0x200 - result) & 0x3FF;
    }
    if (regs.op_lfo_am_enable(opoffs))
        result += am_offset;
    result += data.total_level;
    return result < 0x3FF ? result : 0x3FF;
}

template <class registers_t>
int32_t fm_operator<registers_t>::compute_volume(uint32_t phase, uint32_t am_offset) const {
    // Tests the stored level before any inversion, so an SSG-EG hold at 0x200 still sounds.
    if (env_attenuation > EG_QUIET)
        return 0;
    // The mask lets callers add modulation freely: a negative offset wraps as unsigned and still
    // lands on the right entry. Waveform entries are attenuations, so envelope and waveform are
    // combined by adding; the envelope is scaled by 4, so 0x10 adds 0x40.
    uint32_t sine = data.waveform[phase & (WAVEFORM_LENGTH - 1)];
    int32_t volume = attenuation_to_volume((sine & 0x7FFF) + (envelope_attenuation(am_offset) << 2));
    return (sine & 0x8000) ? -volume : volume;
}

//
// Channel
//

template <class registers_t>
void fm_channel<registers_t>::save_restore(vorn_saved_state& state) {
    // The pending feedback_in is stored too, because output() has computed it and the next clock()
    // still has to shift it in.
    state.save_restore(feedback[0]);
    state.save_restore(feedback[1]);
    state.save_restore(feedback_in);
}

template <class registers_t>
bool fm_channel<registers_t>::prepare() {
    bool audible = false;
    // Every operator must be prepared, even after one has proved audible, because prepare also
    // refreshes the cache and applies key changes.
    for (operator_t* op : slots)
        if (op != nullptr)
            audible |= op->prepare();
    return audible;
}

template <class registers_t>
void fm_channel<registers_t>::clock(uint32_t env_counter, int32_t lfo_raw_pm) {
    // The shift must run oldest first, or the value of two samples ago would be lost.
    feedback[0] = feedback[1];
    feedback[1] = feedback_in;
    for (operator_t* op : slots)
        if (op != nullptr)
            op->clock(env_counter, lfo_raw_pm);
}

template <class registers_t>
int32_t fm_channel<registers_t>::operator1_input() const {
    uint32_t fb = regs.ch_feedback(choffs);
    // Takes the mean of the last two results, scaled by the feedback level. With both at 4000,
    // level 7 gives 8000 >> 3 = 1000 and level 1 gives 8000 >> 9 = 15. Level 0 means no feedback,
    // not a shift by 10.
    return fb == 0 ? 0 : (feedback[0] + feedback[1]) >> (10 - fb);
}

template <class registers_t>
void fm_channel<registers_t>::add_to_output(output_t& output, int32_t value) const {
    if constexpr (registers_t::OUTPUTS == 1) {
        output.data[0] += value;
    } else {
        if (regs.ch_output_0(choffs))
            output.data[0] += value;
        if (regs.ch_output_1(choffs))
            output.data[1] += value;
        if constexpr (registers_t::OUTPUTS > 2) {
            if (regs.ch_output_2(choffs))
                output.data[2] += value;
            if (regs.ch_output_3(choffs))
                output.data[3] += value;
        }
    }
}

namespace detail {
// The range is asymmetric like a signed integer's: a clipmax of 32767 allows -32768 to 32767.
inline int32_t clamp_output(int32_t value, int32_t clipmax) {
    return value < -clipmax - 1 ? -clipmax - 1 : value > clipmax ? clipmax : value;
}
} // namespace detail

template <class registers_t>
void fm_channel<registers_t>::output_2op(output_t& output, uint32_t rshift, int32_t clipmax) const {
    uint32_t am_offset = regs.lfo_am_offset(choffs);
    int32_t op1 = slots[0]->compute_volume(slots[0]->phase() + operator1_input(), am_offset);
    // Stored before the early return, so that feedback keeps running while the channel is routed
    // to no output.
    feedback_in = static_cast<int16_t>(op1);
    if (!regs.ch_output_any(choffs))
        return;
    // The OPL2's carrier hears the modulator of the previous sample.
    if constexpr (registers_t::MODULATOR_DELAY)
        op1 = feedback[1];

    int32_t result;
    // With bit 0 set both operators are heard and their sum is clamped. Otherwise the first only
    // shifts the second's phase: a result of 600 moves it by 300 of the 1024 waveform steps.
    if (regs.ch_algorithm(choffs) & 1) {
        int32_t op2 = slots[1]->compute_volume(slots[1]->phase(), am_offset);
        result = detail::clamp_output((op1 >> rshift) + (op2 >> rshift), clipmax);
    } else {
        result = slots[1]->compute_volume(slots[1]->phase() + (op1 >> 1), am_offset) >> rshift;
    }
    add_to_output(output, result);
}

template <class registers_t>
void fm_channel<registers_t>::output_4op(output_t& output, uint32_t rshift, int32_t clipmax) const {
    uint32_t am_offset = regs.lfo_am_offset(choffs);
    int32_t op1 = slots[0]->compute_volume(slots[0]->phase() + operator1_input(), am_offset);
    feedback_in = static_cast<int16_t>(op1);
    if (!regs.ch_output_any(choffs))
        return;

    // Bit 0 of the word selects operator 2's input, bits 1-3 operator 3's and bits 4-6 operator
    // 4's; bits 7-9 add operators 1-3 to the output. For example, 0x35 would chain all four: 1
    // feeds 2, 2 feeds 3, 3 feeds 4.
    uint32_t algorithm = algorithm_table[regs.ch_algorithm(choffs)];
    // Modulation inputs: 0 none, 1-3 one operator, 5-7 sums of two.
    int16_t values[8] = {};
    // Entries are filled as operators are computed, so the order matters: an index read before its
    // operator has run yields 0.
    values[1] = static_cast<int16_t>(op1);
    int32_t op2 = slots[1]->compute_volume(slots[1]->phase() + (values[algorithm & 1] >> 1), am_offset);
    values[2] = static_cast<int16_t>(op2);
    values[5] = static_cast<int16_t>(op1 + op2);
    int32_t op3 = slots[2]->compute_volume(slots[2]->phase() + (values[(algorithm >> 1) & 7] >> 1), am_offset);
    values[3] = static_cast<int16_t>(op3);
    values[6] = static_cast<int16_t>(op1 + op3);
    values[7] = static_cast<int16_t>(op2 + op3);
    int32_t op4 = slots[3]->compute_volume(slots[3]->phase() + (values[(algorithm >> 4) & 7] >> 1), am_offset);

    // Operator 4 is always heard. The clamp follows each addition, so later operators add to an
    // already limited sum.
    int32_t result = op4 >> rshift;
    if (algorithm & 0x080)
        result = detail::clamp_output(result + (op1 >> rshift), clipmax);
    if (algorithm & 0x100)
        result = detail::clamp_output(result + (op2 >> rshift), clipmax);
    if (algorithm & 0x200)
        result = detail::clamp_output(result + (op3 >> rshift), clipmax);
    add_to_output(output, result);
}

// Bass drum: a plain two-operator voice, doubled and never clamped.
template <class registers_t>
void fm_channel<registers_t>::output_rhythm_ch6(output_t& output, uint32_t rshift, int32_t) const {
    uint32_t am_offset = regs.lfo_am_offset(choffs);
    int32_t op1 = slots[0]->compute_volume(slots[0]->phase() + operator1_input(), am_offset);
    feedback_in = static_cast<int16_t>(op1);
    // With the algorithm bit set the first operator is neither a modulator nor mixed in, unlike in
    // output_2op, but its feedback goes on.
    int32_t modulation = (regs.ch_algorithm(choffs) & 1) ? 0 : op1 >> 1;
    int32_t result = slots[1]->compute_volume(slots[1]->phase() + modulation, am_offset) >> rshift;
    add_to_output(output, result * 2);
}

// Hi-hat and snare drum: phases built from the noise bit and the cymbal
// operators' phase bits.
template <class registers_t>
void fm_channel<registers_t>::output_rhythm_ch7(uint32_t phase_select, output_t& output, uint32_t rshift,
                                                int32_t clipmax) const {
    uint32_t am_offset = regs.lfo_am_offset(choffs);
    uint32_t noise = regs.noise_state() & 1;
    // Gives one of four phases: with phase_select 0, 0x0D0 or 0x034 for noise 0 or 1; with
    // phase_select 1, 0x234 or 0x2D0.
    uint32_t hihat_phase = (phase_select << 9) | (0xD0 >> (2 * (noise ^ phase_select)));
    int32_t hihat = slots[0]->compute_volume(hihat_phase, am_offset);
    // Bit 8 of the hi-hat operator's phase picks 0x100 or 0x200, and the noise bit then flips bit
    // 8, turning them into 0x000 or 0x300.
    uint32_t snare_phase = (0x100 << ((slots[0]->phase() >> 8) & 1)) ^ (noise << 8);
    int32_t snare = slots[1]->compute_volume(snare_phase, am_offset);
    // Doubling comes after the clamp, so the result can reach twice clipmax.
    add_to_output(output, detail::clamp_output((hihat >> rshift) + (snare >> rshift), clipmax) * 2);
}

// Tom-tom and top cymbal.
template <class registers_t>
void fm_channel<registers_t>::output_rhythm_ch8(uint32_t phase_select, output_t& output, uint32_t rshift,
                                                int32_t clipmax) const {
    uint32_t am_offset = regs.lfo_am_offset(choffs);
    int32_t tom = slots[0]->compute_volume(slots[0]->phase(), am_offset);
    // The cymbal ignores its own phase counter here and jumps between 0x100 and 0x300, a quarter
    // and three quarters of the waveform.
    int32_t cymbal = slots[1]->compute_volume(0x100 | (phase_select << 9), am_offset);
    add_to_output(output, detail::clamp_output((tom >> rshift) + (cymbal >> rshift), clipmax) * 2);
}

//
// Engine
//

template <class registers_t>
fm_engine_base<registers_t>::fm_engine_base(vorn_interface& intf) : host(intf) {
    host.engine = this;
    for (uint32_t c = 0; c < CHANNELS; c++)
        channels[c] = std::make_unique<channel_t>(registers, registers_t::channel_offset(c));
    for (uint32_t j = 0; j < OPERATORS; j++)
        operators[j] = std::make_unique<operator_t>(registers, registers_t::operator_offset(j));
    // Must come last, since the channels store raw pointers to the operators created above.
    assign_operators();
}

template <class registers_t>
void fm_engine_base<registers_t>::reset() {
    set_reset_status(0, 0xFF);
    registers.reset();
    // This goes through the host to engine_mode_write, which also marks all channels modified. The
    // envelope counter, sample count, prescale and interrupt mask keep their values across a
    // reset.
    write(registers_t::REG_MODE, 0);
    for (auto& channel : channels)
        channel->reset();
    for (auto& op : operators)
        op->reset();
}

template <class registers_t>
void fm_engine_base<registers_t>::save_restore(vorn_saved_state& state) {
    state.save_restore(env_counter);
    state.save_restore(status_bits);
    state.save_restore(prescale);
    state.save_restore(irq_mask);
    state.save_restore(irq_state);
    state.save_restore(timer_running[0]);
    state.save_restore(timer_running[1]);
    state.save_restore(total_clocks);
    registers.save_restore(state);
    for (auto& channel : channels)
        channel->save_restore(state);
    for (auto& op : operators)
        op->save_restore(state);
    // sample_rate divides by the prescale.
    if (!state.saving() && prescale == 0)
        prescale = registers_t::DEFAULT_PRESCALE;
    // The active mask, the caches and any dynamic operator assignment are not stored, so the next
    // clock() must sweep. This happens on saving as well, so the running engine and a restored one
    // sweep at the same sample.
    modified_channels = ALL_CHANNELS;
}

template <class registers_t>
void fm_engine_base<registers_t>::assign_operators() {
    typename registers_t::operator_mapping map;
    registers.operator_map(map);
    for (uint32_t c = 0; c < CHANNELS; c++) {
        for (uint32_t slot = 0; slot < 4; slot++) {
            // Each byte names one slot's operator, lowest byte first, and 0xFF leaves the slot
            // empty. 0xFFFF0300 gives operators 0 and 3 to the first two slots.
            uint32_t index = (map.chan[c] >> (8 * slot)) & 0xFF;
            channels[c]->assign(slot, index == 0xFF ? nullptr : operators[index].get());
        }
    }
}

template <class registers_t>
uint32_t fm_engine_base<registers_t>::clock(uint32_t chanmask) {
    // Wraps at 256, which is harmless because only its low four bits are used, to align timer B.
    total_clocks++;

    // prepare_count only runs while nothing is modified.
    if (modified_channels != 0 || prepare_count++ >= 4096) {
        // Comes before the prepare calls, because an operator decodes its registers through the
        // channel offset it is given here.
        if constexpr (registers_t::DYNAMIC_OPS)
            assign_operators();
        active_channels = 0;
        for (uint32_t c = 0; c < CHANNELS; c++)
            if (((chanmask >> c) & 1) && channels[c]->prepare())
                active_channels |= 1u << c;
        modified_channels = 0;
        prepare_count = 0;
    }

    // Low two bits sub-count the envelope; with a divider of 3 they run
    // 0, 1, 2 and an envelope step comes every third sample.
    if constexpr (registers_t::EG_CLOCK_DIVIDER == 1) {
        env_counter += 4;
    } else {
        env_counter++;
        if ((env_counter & 3) == registers_t::EG_CLOCK_DIVIDER)
            env_counter += 4 - registers_t::EG_CLOCK_DIVIDER;
    }

    int32_t lfo_raw_pm = registers.clock_noise_and_lfo();
    // Uses chanmask rather than the active mask, so silent channels keep their phases and
    // envelopes moving.
    for (uint32_t c = 0; c < CHANNELS; c++)
        if ((chanmask >> c) & 1)
            channels[c]->clock(env_counter, lfo_raw_pm);
    return env_counter;
}

template <class registers_t>
void fm_engine_base<registers_t>::output(output_t& output, uint32_t rshift, int32_t clipmax, uint32_t chanmask) const {
    chanmask &= active_channels;
    if constexpr (CHANNELS >= 9) {
        if (registers.rhythm_enable()) {
            // Read by fixed index, so the hi-hat and cymbal keep their phase source even when
            // channel 7 or 8 is masked out.
            uint32_t p13 = operators[13]->phase();
            uint32_t p17 = operators[17]->phase();
            // Reduces both phases to one bit, shared by channels 7 and 8. With p17 at 0, a p13 of
            // 0x08 gives 1, while 0x84 gives 0 because bits 2 and 7 cancel.
            uint32_t phase_select = (((p13 >> 2) ^ (p13 >> 7)) | (p13 >> 3) | ((p17 >> 3) ^ (p17 >> 5))) & 1;
            for (uint32_t c = 0; c < CHANNELS; c++) {
                if (((chanmask >> c) & 1) == 0)
                    continue;
                if (c == 6)
                    channels[c]->output_rhythm_ch6(output, rshift, clipmax);
                else if (c == 7)
                    channels[c]->output_rhythm_ch7(phase_select, output, rshift, clipmax);
                else if (c == 8)
                    channels[c]->output_rhythm_ch8(phase_select, output, rshift, clipmax);
                else if (channels[c]->is4op())
                    channels[c]->output_4op(output, rshift, clipmax);
                else
                    channels[c]->output_2op(output, rshift, clipmax);
            }
            return;
        }
    }
    for (uint32_t c = 0; c < CHANNELS; c++) {
        if (((chanmask >> c) & 1) == 0)
            continue;
        if (channels[c]->is4op())
            channels[c]->output_4op(output, rshift, clipmax);
        else
            channels[c]->output_2op(output, rshift, clipmax);
    }
}

template <class registers_t>
void fm_engine_base<registers_t>::write(uint16_t regnum, uint8_t data) {
    // The host decides when a mode write happens and calls back.
    if (regnum == registers_t::REG_MODE) {
        host.sync_mode_write(data);
        return;
    }
    modified_channels = ALL_CHANNELS;

    uint32_t channel = 0, opmask = 0;
    // A false result means there is no key change to pass on. Key bits are only recorded below;
    // the next sweep acts on them.
    if (!registers.write(regnum, data, channel, opmask))
        return;
    if (channel < CHANNELS) {
        channels[channel]->keyonoff(opmask, KEYON_NORMAL);
    } else if constexpr (CHANNELS >= 9) {
        if (channel == registers_t::RHYTHM_CHANNEL) {
            // Bit 4 keys both bass drum operators, bit 0 the hi-hat, bit 3 the snare, bit 2 the
            // tom-tom and bit 1 the cymbal. All three channels are updated every time, so a clear
            // bit is a key-off.
            channels[6]->keyonoff((opmask & 0x10) ? 3 : 0, KEYON_RHYTHM);
            channels[7]->keyonoff((opmask & 1) | ((opmask >> 2) & 2), KEYON_RHYTHM);
            channels[8]->keyonoff(((opmask >> 2) & 1) | (opmask & 2), KEYON_RHYTHM);
        }
    }
}

template <class registers_t>
uint8_t fm_engine_base<registers_t>::set_reset_status(uint8_t set, uint8_t reset) {
    // Reset wins over set when a bit is in both.
    status_bits = (status_bits | set) & ~(reset | STATUS_BUSY);
    host.sync_check_interrupts();
    return status_bits & ~registers.status_mask();
}

template <class registers_t>
void fm_engine_base<registers_t>::set_irq_mask(uint8_t mask) {
    irq_mask = mask;
    host.sync_check_interrupts();
}

template <class registers_t>
void fm_engine_base<registers_t>::update_timer(uint32_t tnum, uint32_t enable, int32_t delta_clocks) {
    // A running timer is left alone, so repeating the mode write does not restart its period.
    if (enable != 0 && timer_running[tnum] == 0) {
        // Periods count samples: a timer A value of 1000 gives 24, a timer B value of 250 gives 16
        // * 6 = 96. The shortest timer B period, 16, stays positive after the largest correction
        // of 15.
        int32_t period = tnum == 0 ? 1024 - int32_t(registers.timer_a_value())
                                   : 16 * (256 - int32_t(registers.timer_b_value()));
        period += delta_clocks;
        // One sample lasts prescale * OPERATORS chip clocks, the same ratio sample_rate uses.
        host.set_timer(tnum, period * int32_t(OPERATORS) * prescale);
        timer_running[tnum] = 1;
    } else if (enable == 0) {
        host.set_timer(tnum, -1);
        timer_running[tnum] = 0;
    }
}

template <class registers_t>
void fm_engine_base<registers_t>::engine_timer_expired(uint32_t tnum) {
    // The enable bits gate only the status flag; a timer without them still runs on and can still
    // trigger CSM.
    if (tnum == 0 && registers.enable_timer_a())
        set_reset_status(STATUS_TIMERA, 0);
    else if (tnum == 1 && registers.enable_timer_b())
        set_reset_status(STATUS_TIMERB, 0);

    if (tnum == 0 && registers.csm()) {
        for (uint32_t c = 0; c < CHANNELS; c++) {
            if ((registers_t::CSM_TRIGGER_MASK >> c) & 1) {
                channels[c]->keyonoff(1, KEYON_CSM);
                modified_channels |= 1u << c;
            }
        }
    }
    // The flag must be cleared first, because update_timer starts only a stopped timer. The reload
    // reads the timer registers again, so a changed value takes effect from this period.
    timer_running[tnum] = 0;
    update_timer(tnum, 1, 0);
}

template <class registers_t>
void fm_engine_base<registers_t>::engine_check_interrupts() {
    uint8_t old_state = irq_state;
    irq_state = (status_bits & irq_mask & ~registers.status_mask()) != 0 ? 1 : 0;
    if (irq_state)
        status_bits |= STATUS_IRQ;
    else
        status_bits &= ~STATUS_IRQ;
    // The host hears only about changes of the line, not about every check.
    if (irq_state != old_state)
        host.update_irq(irq_state != 0);
}

template <class registers_t>
void fm_engine_base<registers_t>::engine_mode_write(uint8_t data) {
    modified_channels = ALL_CHANNELS;
    uint32_t channel = 0, opmask = 0;
    registers.write(registers_t::REG_MODE, data, channel, opmask);

    // Such a write ends here, so it neither starts nor stops a timer.
    if (registers.irq_reset()) {
        set_reset_status(0, 0x78);
        return;
    }
    uint8_t reset_mask = (registers.reset_timer_b() ? STATUS_TIMERB : 0) | (registers.reset_timer_a() ? STATUS_TIMERA : 0);
    // Old flags are cleared before the timers are started below.
    set_reset_status(0, reset_mask);
    // Timer B first: its first period is shortened by the sample count's low bits.
    update_timer(1, registers.load_timer_b(), -int32_t(total_clocks & 15));
    update_timer(0, registers.load_timer_a(), 0);
}

} // namespace vorn
