/*
 * Turns the register bytes of the OPL family into the values the FM engine works with. A write
 * stores its byte and reports whether it carries key states, operator_map says which operators
 * form each channel, and cache_operator_data converts raw fields into a waveform pointer, phase
 * step, levels and rates. The LFO step keeps tremolo in a member but returns vibrato, which
 * compute_phase_step takes as an argument. Cached values are derived from the register bytes, so
 * they go stale when those change.
 */
#include "audio/fm/opl_registers.h"

#include "audio/fm/fm_engine_impl.h"

#include <cstdio>

namespace vorn {

template <int revision>
opl_registers_base<revision>::opl_registers_base() {
    // Table 0 is the full sine; the others are cut from it. Z, the top of
    // the log-sine table, stands for silence.
    uint16_t zero = sine_table[0];
    uint16_t* sine = waveforms[0];
    for (uint32_t i = 0; i < WAVEFORM_LENGTH; i++) {
        // The second quarter reads the table backwards: i = 0x100 gives index 0xFF, the peak, and
        // i = 0x1FF gives 0. Bit 9 of i moves to bit 15 as the sign, leaving the attenuation below
        // it.
        uint32_t index = (i & 0x100) ? (i & 0xFF) ^ 0xFF : i & 0xFF;
        sine[i] = static_cast<uint16_t>(sine_table[index] | ((i & 0x200) << 6));
    }
    for (uint32_t i = 0; i < WAVEFORM_LENGTH; i++) {
        bool first_half = i < 0x200;
        if constexpr (WAVEFORMS >= 4) {
            waveforms[1][i] = first_half ? sine[i] : zero;
            waveforms[2][i] = sine[i] & 0x7FFF;
            waveforms[3][i] = (i & 0x100) ? zero : sine[i] & 0x7FFF;
        }
        if constexpr (WAVEFORMS >= 8) {
            // Waveform 4 fits a whole sine into the first half. Waveform 5 masks the doubled index
            // to 0-510, so it stays in the positive half and gives two humps.
            waveforms[4][i] = first_half ? sine[2 * i] : zero;
            waveforms[5][i] = first_half ? sine[(2 * i) & 0x1FE] : zero;
            // Zero attenuation is full level, so only the sign changes and the result is a square
            // wave.
            waveforms[6][i] = (i & 0x200) ? 0x8000 : 0;
            // Attenuation rises in a straight line from 0 to 4088, an exponential fall once made
            // linear. The second half runs back from 4088 to 0 with the sign bit set.
            waveforms[7][i] = static_cast<uint16_t>(first_half ? 8 * i : 0x8000 + 8 * (1023 - i));
        }
    }
}

template <int revision>
void opl_registers_base<revision>::reset() {
    this->clear_registers();
}

// The order of these calls fixes the layout of the saved state. The waveforms are left out because
// the constructor rebuilds them.
template <int revision>
void opl_registers_base<revision>::save_restore(vorn_saved_state& state) {
    state.save_restore(lfo_am_counter);
    state.save_restore(lfo_pm_counter);
    state.save_restore(lfo_am);
    state.save_restore(noise_lfsr);
    state.save_restore(register_bytes);
}

// Packs up to four operator numbers into each channel's word, first operator in the low byte, with
// 0xFF for an unused place.
template <int revision>
void opl_registers_base<revision>::operator_map(operator_mapping& dest) const {
    auto ops = [](uint32_t o1, uint32_t o2, uint32_t o3 = 0xFF, uint32_t o4 = 0xFF) {
        return o1 | (o2 << 8) | (o3 << 16) | (o4 << 24);
    };
    constexpr uint32_t EMPTY = 0xFFFFFFFF;
    if constexpr (!IS_OPL3_PLUS) {
        static constexpr uint32_t fixed[9] = {
            0x0300, 0x0401, 0x0502, 0x0906, 0x0A07, 0x0B08, 0x0F0C, 0x100D, 0x110E,
        };
        for (uint32_t c = 0; c < 9; c++)
            dest.chan[c] = fixed[c] | 0xFFFF0000;
    } else {
        uint32_t fourop = fourop_enable();
        for (uint32_t bank = 0; bank < 2; bank++) {
            uint32_t c = 9 * bank, o = 18 * bank;
            for (uint32_t pair = 0; pair < 3; pair++) {
                // Bits 0-2 join pairs in bank 0 and bits 3-5 in bank 1. With bit 0 set, channel 0
                // takes operators 0, 3, 6 and 9 and channel 3 is left empty; otherwise channel 3
                // keeps 6 and 9.
                bool joined = (fourop >> (3 * bank + pair)) & 1;
                dest.chan[c + pair] = joined ? ops(o + pair, o + pair + 3, o + pair + 6, o + pair + 9)
                                             : ops(o + pair, o + pair + 3);
                dest.chan[c + pair + 3] = joined ? EMPTY : ops(o + pair + 6, o + pair + 9);
                dest.chan[c + pair + 6] = ops(o + pair + 12, o + pair + 15);
            }
        }
    }
}

// Returns true when the write carries key states, with channel and opmask filled in; on false both
// are left untouched. The index must lie inside the register file, below 0x100 for revisions 1 and
// 2 and below 0x200 for 3 and 4.
template <int revision>
bool opl_registers_base<revision>::write(uint16_t index, uint8_t data, uint32_t& channel, uint32_t& opmask) {
    // An IRQ reset leaves the timer and mask bits in force.
    if (index == REG_MODE) {
        register_bytes[index] = (data & 0x80) ? register_bytes[index] | 0x80 : data;
        return false;
    }
    register_bytes[index] = data;

    if (index == 0xBD) {
        channel = RHYTHM_CHANNEL;
        // One bit per drum. Clearing bit 5 yields an empty mask, which keys off all five whatever
        // the low bits say.
        opmask = (data & 0x20) ? data & 0x1F : 0;
        return true;
    }
    // The mask ignores the bank bit, so 1B3h also matches and becomes channel 3 + 9 = 12.
    if ((index & 0xF0) == 0xB0 && (index & 0x0F) <= 8) {
        channel = (index & 0x0F) + 9 * ((index >> 8) & 1);
        opmask = (data & 0x20) ? 0x0F : 0;
        return true;
    }
    return false;
}

template <int revision>
int32_t opl_registers_base<revision>::clock_noise_and_lfo() {
    // The feedback is an XOR of register bits, so an all-zero state would stay zero for good; the
    // member therefore starts at 1.
    uint32_t bit = (noise_lfsr ^ (noise_lfsr >> 7) ^ (noise_lfsr >> 8) ^ (noise_lfsr >> 22)) & 1;
    noise_lfsr = (noise_lfsr << 1) | bit;

    // A triangle of 13,440 samples, deep to 52 or shallow to 13.
    uint32_t am = lfo_am_counter;
    lfo_am_counter = am < AM_PERIOD - 1 ? static_cast<uint16_t>(am + 1) : 0;
    // The falling side starts at 13503 - 6720 = 6783, which is 52 after the deep shift, and ends
    // at 64, which is 0, so the wave meets itself without a jump.
    int32_t triangle = am < AM_PERIOD / 2 ? int32_t(am) : 13503 - int32_t(am);
    lfo_am = static_cast<uint8_t>(triangle >> (lfo_am_depth() ? 7 : 9));

    // Eight steps of 1,024 samples.
    static constexpr int32_t pm_table[8] = {8, 4, 0, -4, -8, -4, 0, 4};
    // The 16-bit counter may wrap freely, since 65,536 is a whole number of 8,192-sample vibrato
    // periods.
    uint32_t pm = lfo_pm_counter++;
    return pm_table[(pm >> 10) & 7] >> (lfo_pm_depth() ? 0 : 1);
}

// Block, F-number and multiple go into the cache before the phase step is computed, because
// compute_phase_step reads them from there.
template <int revision>
void opl_registers_base<revision>::cache_operator_data(uint32_t choffs, uint32_t opoffs, opdata_cache& cache) {
    uint32_t block_freq = ch_block_freq(choffs);
    uint32_t block = (block_freq >> 10) & 7;
    uint32_t fnum = block_freq & 0x3FF;

    cache.waveform = waveforms[op_waveform(opoffs)];
    cache.block_freq = block_freq;
    cache.detune = 0;

    static constexpr uint8_t multiple_table[16] = {1, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 20, 24, 24, 30, 30};
    // Multiples are stored doubled so that setting 0 can mean one half; compute_phase_step halves
    // the product again.
    cache.multiple = multiple_table[op_multiple(opoffs)];
    // With vibrato on, the step changes with the LFO, so a marker is stored in place of a fixed
    // value.
    cache.phase_step = op_lfo_pm_enable(opoffs) ? PHASE_STEP_DYNAMIC
                                                : compute_phase_step(choffs, opoffs, cache, 0);

    // Key scaling adds attenuation towards high notes and never subtracts.
    cache.total_level = op_total_level(opoffs) << 3;
    uint32_t ksl = op_ksl(opoffs);
    if (ksl != 0) {
        static constexpr uint8_t ksl_table[16] = {0, 24, 32, 37, 40, 43, 45, 47, 48, 50, 51, 52, 53, 54, 55, 56};
        // F-number 0x200 in block 4 gives 48 + 32 - 56 = 24, which a ksl of 2 turns into 96. In
        // block 0 the sum is at most 0, so nothing is added.
        int32_t attenuation = int32_t(ksl_table[fnum >> 6]) + 8 * int32_t(block) - 56;
        if (attenuation > 0)
            cache.total_level += uint32_t(attenuation) << ksl;
    }

    uint32_t sustain = op_sustain_level(opoffs);
    // Level 15 jumps to 31 * 32 = 992, while 14 gives 448.
    cache.eg_sustain = (sustain == 15 ? 31 : sustain) * 32;

    uint32_t keycode = 2 * block + ((fnum >> (note_select() ? 8 : 9)) & 1);
    uint32_t ksr = op_ksr(opoffs) ? keycode : keycode >> 2;
    auto rate = [ksr](uint32_t value) -> uint8_t {
        // A register rate of 0 stays 0 even with key scaling, so that stage does not move. The cap
        // at 63 keeps the result inside the 64-entry increment table.
        return value == 0 ? 0 : static_cast<uint8_t>(ksr + 4 * value < 63 ? ksr + 4 * value : 63);
    };
    cache.eg_rate[EG_DEPRESS] = 63;
    cache.eg_rate[EG_ATTACK] = rate(op_attack_rate(opoffs));
    cache.eg_rate[EG_DECAY] = rate(op_decay_rate(opoffs));
    // With the sustain bit set the level holds while the key is down; without it the note goes on
    // fading at the release rate.
    cache.eg_rate[EG_SUSTAIN] = op_eg_sustain(opoffs) ? 0 : rate(op_release_rate(opoffs));
    cache.eg_rate[EG_RELEASE] = rate(op_release_rate(opoffs));
}

template <int revision>
uint32_t opl_registers_base<revision>::compute_phase_step(uint32_t, uint32_t opoffs, const opdata_cache& cache,
                                                          int32_t lfo_raw_pm) {
    uint32_t fnum = cache.block_freq & 0x3FF;
    uint32_t block = (cache.block_freq >> 10) & 7;
    int32_t pm = op_lfo_pm_enable(opoffs) ? lfo_raw_pm : 0;
    // Vibrato scales with the top three F-number bits.
    uint32_t f = uint32_t(int32_t(fnum * 4) + (int32_t(fnum >> 7) * pm) / 2) & 0xFFF;
    // F-number 580, block 4 and a doubled multiple of 2 give 2320, then 37120, 9280 and finally
    // 9280. Vibrato at +8 adds 4 * 8 / 2 = 16 to the 2320, making the step 9344.
    return (((f << block) >> 2) * cache.multiple) >> 1;
}

template <int revision>
std::string opl_registers_base<revision>::log_keyon(uint32_t choffs, uint32_t opoffs) {
    uint32_t chnum = (choffs & 15) + 9 * ((choffs >> 8) & 1);
    // Undoes operator_offset, which skips two addresses after every six operators: offset 0x112
    // becomes 18 - 4 + 18 = 32.
    uint32_t opnum = (opoffs & 31) - 2 * ((opoffs >> 3) & 3) + 18 * ((opoffs >> 8) & 1);

    char buffer[256];
    int length = std::snprintf(buffer, sizeof(buffer),
                               "%2u.%02u freq=%04X fb=%u alg=%X mul=%X tl=%02X ksr=%u ns=%u ksl=%u adr=%X/%X/%X sl=%X sus=%u",
                               chnum, opnum, ch_block_freq(choffs), ch_feedback(choffs), ch_algorithm(choffs),
                               op_multiple(opoffs), op_total_level(opoffs), op_ksr(opoffs), note_select(),
                               op_ksl(opoffs), op_attack_rate(opoffs), op_decay_rate(opoffs), op_release_rate(opoffs),
                               op_sustain_level(opoffs), op_eg_sustain(opoffs));
    auto append = [&](const char* format, auto... values) {
        // snprintf returns the length it wanted, so after a truncation length can pass the buffer
        // size; the test then stops further appends.
        if (length >= 0 && length < int(sizeof(buffer)))
            length += std::snprintf(buffer + length, sizeof(buffer) - length, format, values...);
    };
    bool opl3 = newflag() != 0;
    append(" out=%c%c%c%c", !opl3 || ch_output_0(choffs) ? 'L' : '-', !opl3 || ch_output_1(choffs) ? 'R' : '-',
           opl3 && ch_output_2(choffs) ? '0' : '-', opl3 && ch_output_3(choffs) ? '1' : '-');
    if (op_lfo_am_enable(opoffs))
        append(" am=%u", lfo_am_depth());
    if (op_lfo_pm_enable(opoffs))
        append(" pm=%u", lfo_pm_depth());
    if (op_waveform(opoffs) != 0)
        append(" wf=%u", op_waveform(opoffs));
    if (is_rhythm(choffs))
        append("%s", " rhy=1");
    operator_mapping map;
    operator_map(map);
    // A third operator is present only in a joined channel.
    if (((map.chan[chnum] >> 16) & 0xFF) != 0xFF)
        append("%s", " 4op");
    return buffer;
}

// The member bodies are visible only here, so each revision in use has to be instantiated here to
// link.
template class opl_registers_base<1>;
template class opl_registers_base<2>;
template class opl_registers_base<3>;
template class opl_registers_base<4>;

template class fm_operator<opl_registers_base<1>>;
template class fm_channel<opl_registers_base<1>>;
template class fm_engine_base<opl_registers_base<1>>;
template class fm_operator<opl_registers_base<2>>;
template class fm_channel<opl_registers_base<2>>;
template class fm_engine_base<opl_registers_base<2>>;
template class fm_operator<opl_registers_base<3>>;
template class fm_channel<opl_registers_base<3>>;
template class fm_engine_base<opl_registers_base<3>>;
template class fm_operator<opl_registers_base<4>>;
template class fm_channel<opl_registers_base<4>>;
template class fm_engine_base<opl_registers_base<4>>;

} // namespace vorn
