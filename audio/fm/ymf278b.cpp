/*
 * Couples an FM engine and a wavetable engine that run at different rates, and mixes them by the
 * gains in wavetable registers F8h and F9h. One latch serves both: bit 9 marks a wavetable
 * address, and each data port ignores registers of the other part. The FM part's NEW2 flag opens
 * the wavetable data port and the extra status bits.
 */
#include "audio/fm/ymf278b.h"

namespace vorn {

namespace {

// Mix gains in 3 dB steps; 7 mutes.
constexpr int32_t mix_gain[8] = {2042, 1444, 1021, 722, 510, 361, 255, 0};

int32_t clamp16(int32_t value) { return value < -32768 ? -32768 : value > 32767 ? 32767 : value; }

} // namespace

void ymf278b::reset() {
    fm.reset();
    pcm.reset();
    next_status_id = true;
}

void ymf278b::save_restore(vorn_saved_state& state) {
    state.save_restore(address);
    state.save_restore(fm_extra_phase);
    state.save_restore(load_remaining);
    state.save_restore(next_status_id);
    fm.save_restore(state);
    pcm.save_restore(state);
    // The latch reaches the FM banks and the wavetable registers only.
    address &= 0x3FF;
}

// The first read after a reset, or after NEW2 is switched on, identifies the
// chip; busy and wave loading show only in OPL4 mode.
uint8_t ymf278b::read_status() {
    const opl_registers_base<4>& regs = fm.regs();
    // The identification is given once and replaces the real status for that read: 06h with NEW
    // and NEW2 clear, 00h with NEW alone, 02h with NEW2.
    if (next_status_id) {
        next_status_id = false;
        return regs.new2flag() ? 0x02 : regs.newflag() ? 0x00 : 0x06;
    }
    uint8_t result = fm.status();
    if (fm.intf().is_busy())
        result |= 0x01;
    if (load_remaining != 0)
        result |= 0x02;
    if (!regs.new2flag())
        result &= ~0x03;
    return result;
}

uint8_t ymf278b::read(uint32_t offset) {
    switch (offset & 7) {
    case 0: return read_status();
    case 5: return read_data_pcm();
    default: return 0xFF;
    }
}

void ymf278b::write_address_hi(uint8_t data) {
    address = fm.regs().high_address(data);
}

void ymf278b::write_data(uint8_t data) {
    if ((address & 0x200) == 0) {
        uint32_t new2_before = fm.regs().new2flag();
        fm.write(address, data);
        // Only the step from clear to set rearms the identification; writing NEW2 again while it
        // is set does not.
        if (!new2_before && fm.regs().new2flag())
            next_status_id = true;
    }
    fm.intf().set_busy_end(BUSY_CLOCKS);
}

void ymf278b::write_data_pcm(uint8_t data) {
    // Without NEW2 the write is dropped and starts no busy period.
    if (!fm.regs().new2flag())
        return;
    if (address & 0x200) {
        uint32_t regnum = address & 0xFF;
        pcm.write(regnum, data);
        // Writes to 08h through 1Fh start the wave loading time, and a further one restarts the
        // count in full.
        if (regnum >= 0x08 && regnum < 0x20)
            load_remaining = WAVE_LOAD_SAMPLES;
    }
    fm.intf().set_busy_end(PCM_BUSY_CLOCKS);
}

void ymf278b::write(uint32_t offset, uint8_t data) {
    switch (offset & 7) {
    case 0: write_address(data); break;
    case 1:
    case 3: write_data(data); break;
    case 2: write_address_hi(data); break;
    case 4: write_address_pcm(data); break;
    case 5: write_data_pcm(data); break;
    default: break;
    }
}

void ymf278b::generate(output_data* output, uint32_t numsamples) {
    const pcm_registers& mix = pcm.regs();
    // The gains are read once per call, so a mix register write is heard from the next generate
    // on.
    int32_t fm_left = mix_gain[mix.byte(0xF8, 0, 3)], fm_right = mix_gain[mix.byte(0xF8, 3, 3)];
    int32_t pcm_left = mix_gain[mix.byte(0xF9, 0, 3)], pcm_right = mix_gain[mix.byte(0xF9, 3, 3)];

    for (uint32_t i = 0; i < numsamples; i++) {
        // 192 / 171 is one clock per sample plus 21 / 171 of another. From phase 0 the ninth
        // sample reaches 189, takes an extra clock and leaves 18. Both clocks come before
        // fm.output, so only the state after the second is heard.
        fm_extra_phase += 21;
        if (fm_extra_phase >= 171) {
            fm.clock(fm_engine::ALL_CHANNELS);
            fm_extra_phase -= 171;
        }
        fm.clock(fm_engine::ALL_CHANNELS);
        pcm.clock(pcm_engine::ALL_CHANNELS);

        vorn_output<4> fm_out, pcm_out;
        fm_out.clear();
        pcm_out.clear();
        fm.output(fm_out, 0, 32767, fm_engine::ALL_CHANNELS);
        pcm.output(pcm_out, pcm_engine::ALL_CHANNELS);

        output[i].data[0] = clamp16(fm_out.data[2]);
        output[i].data[1] = clamp16(fm_out.data[3]);
        output[i].data[2] = clamp16(pcm_out.data[2]);
        output[i].data[3] = clamp16(pcm_out.data[3]);
        // The gains count in 1/2048, so 2042 is just under unity: 10000 comes out as 9970. The
        // clamp follows the sum, so opposite signs can cancel first.
        output[i].data[4] = clamp16((fm_out.data[0] * fm_left + pcm_out.data[0] * pcm_left) >> 11);
        output[i].data[5] = clamp16((fm_out.data[1] * fm_right + pcm_out.data[1] * pcm_right) >> 11);
    }
    // Taken off for the whole block and held at 0: 13 becomes 9 after 4 samples and 0 after 20.
    load_remaining = load_remaining > numsamples ? load_remaining - numsamples : 0;
}

} // namespace vorn
