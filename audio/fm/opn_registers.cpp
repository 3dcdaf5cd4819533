/*
 * Implements the register side of the FM engine for the three- and six-channel OPN maps. A write
 * stores its byte, sends frequency bytes through a latch and reports key-on writes to the caller;
 * cache_operator_data decodes the stored bytes into an opdata_cache. clock_noise_and_lfo advances
 * the LFO, keeps the tremolo level for lfo_am_offset and returns a signed vibrato value in the
 * form compute_phase_step takes. The map and engine templates are instantiated for both variants
 * at the end.
 */
#include "audio/fm/opn_registers.h"

#include "audio/fm/fm_engine_impl.h"

namespace vorn {

namespace {

// Detune in phase-step units by key code and 30h bits 4-5.
constexpr uint8_t detune_table[32][4] = {
    {0, 0, 1, 2},  {0, 0, 1, 2},  {0, 0, 1, 2},  {0, 0, 1, 2},  // 0-3
    {0, 1, 2, 2},  {0, 1, 2, 3},  {0, 1, 2, 3},  {0, 1, 2, 3},  // 4-7
    {0, 1, 2, 4},  {0, 1, 3, 4},  {0, 1, 3, 4},  {0, 1, 3, 5},  // 8-11
    {0, 2, 4, 5},  {0, 2, 4, 6},  {0, 2, 4, 6},  {0, 2, 5, 7},  // 12-15
    {0, 2, 5, 8},  {0, 3, 6, 8},  {0, 3, 6, 9},  {0, 3, 7, 10}, // 16-19
    {0, 4, 8, 11}, {0, 4, 8, 12}, {0, 4, 9, 13}, {0, 5, 10, 14}, // 20-23
    {0, 5, 11, 16}, {0, 6, 12, 17}, {0, 6, 13, 19}, {0, 7, 14, 20}, // 24-27
    {0, 8, 16, 22}, {0, 8, 16, 22}, {0, 8, 16, 22}, {0, 8, 16, 22}, // 28-31
};

// Vibrato: two shift counts per byte, applied to the top seven F-number
// bits, by PM sensitivity and LFO step.
constexpr uint8_t pm_shift_table[8][8] = {
    {0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77},
    {0x77, 0x77, 0x77, 0x77, 0x72, 0x72, 0x72, 0x72},
    {0x77, 0x77, 0x77, 0x72, 0x72, 0x72, 0x17, 0x17},
    {0x77, 0x77, 0x72, 0x72, 0x17, 0x17, 0x12, 0x12},
    {0x77, 0x77, 0x72, 0x17, 0x17, 0x17, 0x12, 0x07},
    {0x77, 0x77, 0x17, 0x12, 0x07, 0x07, 0x02, 0x01},
    {0x77, 0x77, 0x17, 0x12, 0x07, 0x07, 0x02, 0x01},
    {0x77, 0x77, 0x17, 0x12, 0x07, 0x07, 0x02, 0x01},
};

// Sub-counter limit per LFO rate (22h bits 0-2).
constexpr uint8_t lfo_limit_table[8] = {109, 78, 72, 68, 63, 45, 9, 6};

} // namespace

template <bool is_opna>
opn_registers_base<is_opna>::opn_registers_base() {
    for (uint32_t i = 0; i < WAVEFORM_LENGTH; i++) {
        // Bit 8 of the position reads the quarter wave backwards and bit 9 moves to bit 15 to mark
        // the negative half: 0x100 reads entry 255, and 0x300 the same entry with 0x8000 set.
        uint32_t index = (i & 0x100) ? (i & 0xFF) ^ 0xFF : i & 0xFF;
        waveform[i] = static_cast<uint16_t>(sine_table[index] | ((i & 0x200) << 6));
    }
}

template <bool is_opna>
void opn_registers_base<is_opna>::reset() {
    // The LFO state is left alone here; clock_noise_and_lfo zeroes it on its next call if the LFO
    // is disabled.
    this->clear_registers();
    if constexpr (is_opna) {
        // Both outputs on for every channel.
        for (uint32_t reg : {0xB4, 0xB5, 0xB6, 0x1B4, 0x1B5, 0x1B6})
            register_bytes[reg] = 0xC0;
    }
}

template <bool is_opna>
void opn_registers_base<is_opna>::save_restore(vorn_saved_state& state) {
    if constexpr (is_opna) {
        state.save_restore(lfo_counter);
        state.save_restore(lfo_am);
    }
    // The frequency latches live in this array too, so a high byte still waiting for its low byte
    // survives a restore. The waveform is rebuilt by the constructor and needs no saving.
    state.save_restore(register_bytes);
}

template <bool is_opna>
void opn_registers_base<is_opna>::operator_map(operator_mapping& dest) const {
    // A channel's register groups at +0, +4, +8, +12 are its operators 1, 3, 2, 4.
    for (uint32_t c = 0; c < CHANNELS; c++) {
        // Operators are numbered by register order, twelve to a bank. Channel 4 (counting from 0)
        // gets base 13, and its operators 1 to 4 are numbers 13, 19, 16 and 22, packed from the
        // low byte up.
        uint32_t base = 12 * (c / 3) + c % 3;
        dest.chan[c] = base | ((base + 6) << 8) | ((base + 3) << 16) | ((base + 9) << 24);
    }
}

template <bool is_opna>
bool opn_registers_base<is_opna>::write(uint16_t index, uint8_t data, uint32_t& channel, uint32_t& opmask) {
    if ((index & 0xF0) == 0xA0) {
        if ((index & 3) == 3)
            return false;
        // A high byte waits in its latch until the low byte commits both.
        uint32_t latch = ((index & 8) ? 0xB9 : 0xB8) | (is_opna ? index & 0x100 : 0);
        if (index & 4) {
            // Bit 7 marks the latch as full, so a high byte of zero still counts as pending. The
            // channels of a bank share one latch, and a second high byte replaces the first.
            register_bytes[latch] = data | 0x80;
        } else if (register_bytes[latch] & 0x80) {
            // Writing 22h to A4h and then 69h to A0h stores both and gives block 4, F-number 269h.
            // A low byte that finds the latch empty is dropped.
            register_bytes[index] = data;
            register_bytes[index | 4] = register_bytes[latch] & 0x3F;
            register_bytes[latch] = 0;
        }
        return false;
    }
    // B8h and B9h hold the latches, so a direct write must not reach them.
    if ((index & 0xF8) == 0xB8)
        return false;

    register_bytes[index] = data;
    if (index != 0x28)
        return false;
    // Bits 0-1 pick the channel within a bank, 3 being invalid, and bit 2 picks the bank. F5h
    // yields channel 4 with all four operators in opmask.
    channel = data & 3;
    if (channel == 3)
        return false;
    if (is_opna && (data & 4))
        channel += 3;
    opmask = data >> 4;
    return true;
}

template <bool is_opna>
int32_t opn_registers_base<is_opna>::clock_noise_and_lfo() {
    if (!lfo_enable()) {
        lfo_counter = 0;
        lfo_am = 0;
        return 0;
    }
    // The position advances when the sub-counter passes the rate's limit,
    // and the sub-counter then restarts at 2.
    uint32_t sub = lfo_counter & 0xFF;
    // After the first step the sub-counter runs from 2 up to the limit, so a position lasts limit
    // - 1 calls: 108 at rate 0, 5 at rate 7.
    if (sub >= lfo_limit_table[lfo_rate()])
        lfo_counter = (lfo_counter & ~0xFFu) + 0x102;
    else
        lfo_counter++;

    // Tremolo falls from 63 to 0 over positions 0-63, then climbs back to 63 over positions
    // 64-127.
    uint32_t am = (lfo_counter >> 8) & 0x3F;
    if ((lfo_counter & 0x4000) == 0)
        am ^= 0x3F;
    lfo_am = static_cast<uint8_t>(am);

    // Vibrato changes every four positions: 0 up to 7, back to 0, then the same with a negative
    // sign. Position 36 gives 1 ^ 7 = 6.
    int32_t pm = (lfo_counter >> 10) & 7;
    if (lfo_counter & 0x2000)
        pm ^= 7;
    return (lfo_counter & 0x4000) ? -pm : pm;
}

template <bool is_opna>
uint32_t opn_registers_base<is_opna>::lfo_am_offset(uint32_t choffs) const {
    // The doubled level peaks at 126, so the four sensitivities reach at most 0, 15, 63 and 126.
    static constexpr uint8_t am_shift[4] = {7, 3, 1, 0};
    return (uint32_t(lfo_am) << 1) >> am_shift[ch_lfo_am_sens(choffs)];
}

template <bool is_opna>
void opn_registers_base<is_opna>::cache_operator_data(uint32_t choffs, uint32_t opoffs, opdata_cache& cache) {
    cache.waveform = waveform;

    // Channel 3 outside normal mode gives operators 1-3 their own frequency.
    uint32_t block_freq = ch_block_freq(choffs);
    // Only channel offset 2 matches, so the sixth channel, at 102h, is unaffected. Operator 4, at
    // offset 14, keeps the channel's own frequency.
    if (choffs == 2 && multi_freq()) {
        if (opoffs == 2)
            block_freq = word(0xAD, 0, 6, 0xA9, 0, 8);
        else if (opoffs == 10)
            block_freq = word(0xAE, 0, 6, 0xAA, 0, 8);
        else if (opoffs == 6)
            block_freq = word(0xAC, 0, 6, 0xA8, 0, 8);
    }
    cache.block_freq = block_freq;

    // The key code is the block, the top F-number bit and one bit that is set when the top four
    // F-number bits are 7 or 9-15. Block 4 with F-number 269h gives 16.
    uint32_t keycode = (((block_freq >> 10) & 0xF) << 1) | ((0xFE80 >> ((block_freq >> 7) & 0xF)) & 1);

    uint32_t detune = op_detune(opoffs);
    int32_t delta = detune_table[keycode][detune & 3];
    cache.detune = (detune & 4) ? -delta : delta;

    uint32_t multiple = op_multiple(opoffs);
    // Stored in halves, since register value 0 means one half; compute_phase_step shifts the extra
    // bit out again.
    cache.multiple = multiple == 0 ? 1 : multiple * 2;

    // Block_freq, detune and multiple must be in the cache before this point, because
    // compute_phase_step reads them from there.
    cache.phase_step = (lfo_enable() && ch_lfo_pm_sens(choffs) != 0)
                           ? PHASE_STEP_DYNAMIC
                           : compute_phase_step(choffs, opoffs, cache, 0);

    cache.total_level = op_total_level(opoffs) << 3;
    uint32_t sustain = op_sustain_level(opoffs);
    // Level 15 jumps to 31 * 32 = 992, whereas 14 gives only 448.
    cache.eg_sustain = (sustain == 15 ? 31 : sustain) * 32;

    uint32_t ksr = keycode >> (3 - op_ksr(opoffs));
    // A rate of zero stays zero, so key scaling cannot start a stopped stage. With key code 16 and
    // ksr 0, attack 20 becomes 40 + 2 = 42.
    auto rate = [ksr](uint32_t value) -> uint8_t {
        return value == 0 ? 0 : static_cast<uint8_t>(value + ksr < 63 ? value + ksr : 63);
    };
    cache.eg_rate[EG_ATTACK] = rate(op_attack_rate(opoffs) * 2);
    cache.eg_rate[EG_DECAY] = rate(op_decay_rate(opoffs) * 2);
    cache.eg_rate[EG_SUSTAIN] = rate(op_sustain_rate(opoffs) * 2);
    // The added 2 keeps release above zero even for register value 0.
    cache.eg_rate[EG_RELEASE] = rate(op_release_rate(opoffs) * 4 + 2);
}

template <bool is_opna>
uint32_t opn_registers_base<is_opna>::compute_phase_step(uint32_t choffs, uint32_t, const opdata_cache& cache,
                                                         int32_t lfo_raw_pm) {
    uint32_t fnum = (cache.block_freq & 0x7FF) << 1;
    uint32_t sensitivity = ch_lfo_pm_sens(choffs);
    if (sensitivity != 0) {
        uint32_t high = (cache.block_freq >> 4) & 0x7F;
        // A shift of 7 clears a seven-bit value, so 0x77 means no vibrato at that step.
        uint32_t shifts = pm_shift_table[sensitivity][(lfo_raw_pm < 0 ? -lfo_raw_pm : lfo_raw_pm) & 7];
        int32_t adjust = int32_t((high >> (shifts & 0xF)) + (high >> (shifts >> 4)));
        // Sensitivities 5 to 7 share the same shifts and double the depth each time. For F-number
        // 269h at step 7, sensitivity 7 adds 57 to the doubled F-number 1234, sensitivity 5 only
        // 14.
        if (sensitivity > 5)
            adjust <<= sensitivity - 5;
        adjust >>= 2;
        if (lfo_raw_pm < 0)
            adjust = -adjust;
        fnum = uint32_t(int32_t(fnum) + adjust) & 0xFFF;
    }
    uint32_t block = (cache.block_freq >> 11) & 7;
    uint32_t step = (fnum << block) >> 2;
    // A negative detune wraps within 17 bits.
    step = (step + uint32_t(cache.detune)) & 0x1FFFF;
    // Detune is added before the multiplier and so scales with it. Block 4, F-number 269h, detune
    // 1 and multiple 1 give (4936 + 2) * 2 / 2 = 4938.
    return (step * cache.multiple) >> 1;
}

// The member definitions above are visible only in this source file, so other translation units
// link against these instantiations.
template class opn_registers_base<false>;
template class opn_registers_base<true>;

template class fm_operator<opn_registers_base<false>>;
template class fm_channel<opn_registers_base<false>>;
template class fm_engine_base<opn_registers_base<false>>;
template class fm_operator<opn_registers_base<true>>;
template class fm_channel<opn_registers_base<true>>;
template class fm_engine_base<opn_registers_base<true>>;

} // namespace vorn
