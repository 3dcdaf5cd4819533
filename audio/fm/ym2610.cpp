/*
 * Routes two register banks to the SSG, ADPCM-B, ADPCM-A and FM engines, and sums all but the SSG
 * into last_fm once per FM sample. The latch's bit 8 must match the data port, or the write is
 * dropped without a busy period. The sample engines report their ends through eos_status, which
 * clock_fm sets, register 1Ch clears and masks, and port 2 reads through flag_mask.
 */
#include "audio/fm/ym2610.h"

namespace vorn {

ym2610::ym2610(vorn_interface& intf, uint8_t channel_mask)
    : opn_family_chip(intf), fm_mask(channel_mask), adpcm_a(intf, 8), adpcm_b(intf, 8) {
    configure_outputs(opn_fixed_output_config);
}

void ym2610::reset() {
    fm.reset();
    ssg.reset();
    adpcm_a.reset();
    adpcm_b.reset();
    eos_status = 0;
    flag_mask = 0xBF;
}

void ym2610::save_restore(vorn_saved_state& state) {
    state.save_restore(address);
    state.save_restore(eos_status);
    state.save_restore(flag_mask);
    save_restore_engines(state);
    adpcm_a.save_restore(state);
    adpcm_b.save_restore(state);
    address &= 0x1FF;
    configure_outputs(opn_fixed_output_config);
}

uint8_t ym2610::read_data() {
    if (address < 0x0E)
        return ssg.read(address);
    if (address < 0x10)
        return 0xFF; // no I/O ports
    return address == 0xFF ? 1 : 0; // chip identification
}

void ym2610::write_data(uint8_t data) {
    if (address & 0x100)
        return;
    if (address < 0x0E) {
        ssg.write(address, data);
    } else if (address < 0x10) {
        // no I/O ports
    } else if (address < 0x1C) {
        // Sample memory is always external and never recorded to.
        if (address == 0x10)
            data = (data | 0x20) & ~0x40;
        adpcm_b.write(address & 0x0F, data);
    } else if (address == 0x1C) {
        // One write both masks and clears: 81h leaves flag_mask at 3Eh and drops bits 7 and 0 of
        // eos_status. Bit 6 is out of reach of both, so the live copy is neither shown nor lost.
        flag_mask = ~data & 0xBF;
        eos_status &= ~(data & 0xBF);
    } else {
        fm.write(address, data);
    }
    fm.intf().set_busy_end(32 * fm.clock_prescale());
}

void ym2610::write_data_hi(uint8_t data) {
    if ((address & 0x100) == 0)
        return;
    if (address < 0x130)
        adpcm_a.write(address & 0x3F, data);
    else
        fm.write(address, data);
    fm.intf().set_busy_end(32 * fm.clock_prescale());
}

void ym2610::clock_fm() {
    uint32_t env_counter = fm.clock(fm_mask);
    if ((env_counter & 3) == 0)
        eos_status |= adpcm_a.clock(0x3F);
    adpcm_b.clock();
    uint8_t live = (adpcm_b.status() & adpcm_b_channel::EOS_FLAG) ? 0x40 : 0x00;
    // Only a change of the live flag touches bit 7. Once 1Ch has cleared it, an end flag that is
    // still up does not set it again; the flag must fall and rise first. A fall clears both bits.
    if (live != (eos_status & 0x40))
        eos_status = (eos_status & 0x3F) | live | uint8_t(live << 1);

    last_fm.clear();
    fm.output(last_fm, 1, 32767, fm_mask);
    adpcm_a.output(last_fm, 0x3F);
    adpcm_b.output(last_fm, 1);
    last_fm.clamp(-32768, 32767);
}

} // namespace vorn
