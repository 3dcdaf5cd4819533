/*
 * Supplies the FM engine with OPLL voices, whose operator settings come from 8-byte patches
 * instead of per-operator registers. select_instrument points a channel and its operator at a
 * built-in, rhythm or user patch, and cache_operator_data combines that patch with the channel's
 * pitch, volume and sustain registers. compute_phase_step and log_keyon read through the same
 * pointers, so they describe the patch chosen by the last caching pass. Clocking the LFOs and
 * noise is independent of the patches.
 */
#include "audio/fm/opll_registers.h"

#include "audio/fm/fm_engine_impl.h"

#include <cstdio>
#include <cstring>

namespace vorn {

// Both pointer sets start at the user patch in the register bytes, so they are valid before the
// first select_instrument call.
opll_registers::opll_registers() {
    for (uint32_t c = 0; c < CHANNELS; c++)
        ch_instrument[c] = register_bytes;
    for (uint32_t j = 0; j < OPERATORS; j++)
        op_instrument[j] = register_bytes + (j & 1);

    // Sine and half sine; the top of the log-sine table stands for silence.
    for (uint32_t i = 0; i < WAVEFORM_LENGTH; i++) {
        // The XOR mirrors the second quarter, and bit 9 of i becomes the sign in bit 15.
        uint32_t index = (i & 0x100) ? (i & 0xFF) ^ 0xFF : i & 0xFF;
        waveforms[0][i] = static_cast<uint16_t>(sine_table[index] | ((i & 0x200) << 6));
        waveforms[1][i] = i < 0x200 ? waveforms[0][i] : sine_table[0];
    }
}

void opll_registers::reset() {
    clear_registers();
}

// Neither the instrument data nor the patch pointers are saved. Restoring therefore relies on the
// same instrument set being loaded, and on a new caching pass to pick the patches again.
void opll_registers::save_restore(vorn_saved_state& state) {
    state.save_restore(lfo_am_counter);
    state.save_restore(lfo_pm_counter);
    state.save_restore(lfo_am);
    state.save_restore(noise_lfsr);
    state.save_restore(register_bytes);
}

void opll_registers::set_instrument_data(const uint8_t* instruments) {
    // Copies the set, so the caller's buffer must hold INSTRUMENT_BYTES bytes but need not outlive
    // the call.
    std::memcpy(instrument_data, instruments, INSTRUMENT_BYTES);
}

void opll_registers::operator_map(operator_mapping& dest) const {
    // Channel 3 becomes 0xFFFF0706: operators 6 and 7, with the upper two places unused.
    for (uint32_t c = 0; c < CHANNELS; c++)
        dest.chan[c] = (2 * c) | ((2 * c + 1) << 8) | 0xFFFF0000;
}

// Writes past the register file are dropped. Otherwise the byte is stored, and true is returned
// only for the registers holding key bits, with channel and opmask filled in.
bool opll_registers::write(uint16_t index, uint8_t data, uint32_t& channel, uint32_t& opmask) {
    if (index >= REGISTERS)
        return false;
    register_bytes[index] = data;
    if (index == 0x0E) {
        channel = RHYTHM_CHANNEL;
        // Without bit 5 the mask is empty, which releases all the drums together.
        opmask = (data & 0x20) ? data & 0x1F : 0;
        return true;
    }
    if (index >= 0x20 && index <= 0x28) {
        channel = index - 0x20;
        // Bit 4 keys both operators of the channel together.
        opmask = (data & 0x10) ? 3 : 0;
        return true;
    }
    return false;
}

int32_t opll_registers::clock_noise_and_lfo() {
    uint32_t bit = (noise_lfsr ^ (noise_lfsr >> 7) ^ (noise_lfsr >> 8) ^ (noise_lfsr >> 22)) & 1;
    noise_lfsr = (noise_lfsr << 1) | bit;

    // Fixed depths: the OPL's deep tremolo and deep vibrato.
    uint32_t am = lfo_am_counter;
    lfo_am_counter = am < 13439 ? static_cast<uint16_t>(am + 1) : 0;
    // The peak is 6783 >> 7 = 52 at count 6720, and the last count, 13439, gives 64 >> 7 = 0,
    // ready to start over.
    lfo_am = static_cast<uint8_t>((am < 6720 ? int32_t(am) : 13503 - int32_t(am)) >> 7);

    static constexpr int32_t pm_table[8] = {8, 4, 0, -4, -8, -4, 0, 4};
    uint32_t pm = lfo_pm_counter++;
    return pm_table[(pm >> 10) & 7];
}

void opll_registers::select_instrument(uint32_t choffs, uint32_t opoffs) {
    const uint8_t* patch;
    // Rhythm mode overrides the instrument number on channels 6-8. Their patches follow the
    // fifteen melodic ones: channel 6 starts at byte 120 and channel 8 at 136, ending at byte 143.
    if (choffs >= 6 && rhythm_enable())
        patch = instrument_data + 8 * (15 + choffs - 6);
    else if (uint32_t number = instrument_number(choffs); number != 0)
        patch = instrument_data + 8 * (number - 1);
    else
        patch = register_bytes; // the user instrument, heard as it is written
    ch_instrument[choffs] = patch;
    // Operator fields alternate modulator, carrier in the patch. Starting the carrier's view one
    // byte later lets both use offsets 0, 2, 4 and 6.
    op_instrument[opoffs] = patch + (opoffs & 1);
}

void opll_registers::cache_operator_data(uint32_t choffs, uint32_t opoffs, opdata_cache& cache) {
    // Selecting again on each pass lets changes of instrument or rhythm mode take effect, and must
    // come before the pointers are read.
    select_instrument(choffs, opoffs);
    const uint8_t* channel_patch = ch_instrument[choffs];
    const uint8_t* view = op_instrument[opoffs];
    bool carrier = (opoffs & 1) != 0;

    // Both waveform bits share patch byte 3, so this reads the channel's pointer and not the
    // operator's shifted view.
    cache.waveform = waveforms[(channel_patch[3] >> (carrier ? 4 : 3)) & 1];
    uint32_t block_freq = register_bytes[0x10 + choffs] | ((register_bytes[0x20 + choffs] & 0x0F) << 8);
    // The F-number has 9 bits here, one fewer than on the OPL, so the block starts at bit 9.
    uint32_t block = (block_freq >> 9) & 7;
    cache.block_freq = block_freq;
    cache.detune = 0;

    static constexpr uint8_t multiple_table[16] = {1, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 20, 24, 24, 30, 30};
    cache.multiple = multiple_table[view[0] & 0x0F];
    cache.phase_step = (view[0] & 0x40) ? PHASE_STEP_DYNAMIC : compute_phase_step(choffs, opoffs, cache, 0);

    // Modulators take their level from the patch, carriers from the volume
    // nibble; in rhythm mode the hi-hat and tom-tom modulators have volumes too.
    uint32_t volume = register_bytes[0x30 + choffs];
    uint32_t total_level;
    if (!carrier && (choffs < 7 || !rhythm_enable()))
        total_level = view[2] & 0x3F;
    else
        total_level = 4 * (carrier ? volume & 0x0F : volume >> 4);
    cache.total_level = total_level << 3;

    // For a carrier this is patch byte 3, whose upper two bits hold its key scaling. The field is
    // used as it stands, without the bit swap of op_ksl.
    uint32_t ksl = view[2] >> 6;
    if (ksl != 0) {
        static constexpr uint8_t ksl_table[16] = {0, 24, 32, 37, 40, 43, 45, 47, 48, 50, 51, 52, 53, 54, 55, 56};
        int32_t attenuation = int32_t(ksl_table[(block_freq >> 5) & 0x0F]) + 8 * int32_t(block) - 56;
        if (attenuation > 0)
            cache.total_level += uint32_t(attenuation) << ksl;
    }

    uint32_t sustain_level = view[6] >> 4;
    cache.eg_sustain = (sustain_level == 15 ? 31 : sustain_level) << 5;

    // The low nibble already holds the block and the top F-number bit, which together form the key
    // code; without key-rate scaling only its upper two bits count.
    uint32_t ksr = (register_bytes[0x20 + choffs] & 0x0F) >> ((view[0] & 0x10) ? 0 : 2);
    auto rate = [ksr](uint32_t value) -> uint8_t {
        return value == 0 ? 0 : static_cast<uint8_t>(ksr + 4 * value < 63 ? ksr + 4 * value : 63);
    };
    // The depress, SUS and percussive release rates take no key scaling.
    cache.eg_rate[EG_DEPRESS] = 48;
    cache.eg_rate[EG_ATTACK] = rate(view[4] >> 4);
    cache.eg_rate[EG_DECAY] = rate(view[4] & 0x0F);
    bool sus = sustain(choffs) != 0;
    // A sustained voice holds its level until key-off. A percussive one fades at the patch's
    // release rate while the key is down, then at 28, or at 20 with SUS on.
    if (view[0] & 0x20) {
        cache.eg_rate[EG_SUSTAIN] = 0;
        cache.eg_rate[EG_RELEASE] = sus ? 20 : rate(view[6] & 0x0F);
    } else {
        cache.eg_rate[EG_SUSTAIN] = rate(view[6] & 0x0F);
        cache.eg_rate[EG_RELEASE] = sus ? 20 : 28;
    }
}

// Scaling the F-number by 8 matches the OPL's 10-bit number times 4: 290 gives 2320, and block 4
// with a doubled multiple of 2 gives a step of 9280.
uint32_t opll_registers::compute_phase_step(uint32_t, uint32_t opoffs, const opdata_cache& cache, int32_t lfo_raw_pm) {
    uint32_t fnum = cache.block_freq & 0x1FF;
    uint32_t block = (cache.block_freq >> 9) & 7;
    int32_t pm = (op_instrument[opoffs][0] & 0x40) ? lfo_raw_pm : 0;
    // The 12-bit sum wraps: F-numbers of 509 and up overflow at +8.
    uint32_t f = uint32_t(int32_t(fnum * 8) + int32_t((fnum >> 6) & 7) * pm / 2) & 0xFFF;
    return (((f << block) >> 2) * cache.multiple) >> 1;
}

std::string opll_registers::log_keyon(uint32_t choffs, uint32_t opoffs) {
    const uint8_t* view = op_instrument[opoffs];
    bool carrier = (opoffs & 1) != 0;
    uint32_t block_freq = register_bytes[0x10 + choffs] | ((register_bytes[0x20 + choffs] & 0x0F) << 8);
    char buffer[256];
    int length = std::snprintf(buffer, sizeof(buffer), "%u.%02u freq=%04X inst=%X fb=%u mul=%X", choffs, opoffs,
                               block_freq, instrument_number(choffs), ch_feedback(choffs), view[0] & 0x0F);
    auto append = [&](const char* format, auto... values) {
        if (length >= 0 && length < int(sizeof(buffer)))
            length += std::snprintf(buffer + length, sizeof(buffer) - length, format, values...);
    };
    // The same test as in cache_operator_data, so the log shows the level that is in use.
    if (!carrier && (choffs < 7 || !rhythm_enable()))
        append(" tl=%02X", view[2] & 0x3F);
    else
        append(" vol=%X", carrier ? register_bytes[0x30 + choffs] & 0x0F : register_bytes[0x30 + choffs] >> 4);
    append(" ksr=%u ksl=%u adr=%X/%X/%X sl=%X sus=%u/%u", (view[0] >> 4) & 1, view[2] >> 6, view[4] >> 4,
           view[4] & 0x0F, view[6] & 0x0F, view[6] >> 4, (view[0] >> 5) & 1, sustain(choffs));
    if (view[0] & 0x80)
        append("%s", " am=1");
    if (view[0] & 0x40)
        append("%s", " pm=1");
    if ((ch_instrument[choffs][3] >> (carrier ? 4 : 3)) & 1)
        append("%s", " wf=1");
    if (is_rhythm(choffs))
        append("%s", " rhy=1");
    return buffer;
}

// Builds the engine code for this register map here, where the template bodies are included.
template class fm_operator<opll_registers>;
template class fm_channel<opll_registers>;
template class fm_engine_base<opll_registers>;

} // namespace vorn
