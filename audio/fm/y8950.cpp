/*
 * Drives an FM engine and an ADPCM-B engine from one address latch and mixes them into a mono
 * output. Data writes go by the latched address to the sample engine, the host's I/O ports or the
 * FM register map. The ADPCM-B flags reach the FM status, and with it the interrupt check, only
 * when fold_adpcm_status runs: on a status read or a write to 04h.
 */
#include "audio/fm/y8950.h"

#include "audio/fm/opl_mono.h"

namespace vorn {

void y8950::reset() {
    fm.reset();
    adpcm_b.reset();
}

void y8950::save_restore(vorn_saved_state& state) {
    state.save_restore(address);
    state.save_restore(io_direction);
    fm.save_restore(state);
    adpcm_b.save_restore(state);
}

uint8_t y8950::fold_adpcm_status() {
    uint8_t mode = fm.regs().read(0x04);
    // Bits 7, 2 and 1 survive whatever 04h holds, bits 6 and 5 only while the same bits of 04h are
    // clear. With 04h at 60h keep is 86h, so bits 6 and 5 are reset.
    uint8_t keep = (~mode | 0x86) & 0xE6;
    uint8_t adpcm = adpcm_b.status();
    uint8_t flags = uint8_t(((adpcm & adpcm_b_channel::EOS_FLAG) << 4) | ((adpcm & adpcm_b_channel::BRDY_FLAG) << 2) |
                            ((adpcm & adpcm_b_channel::PLAYING_FLAG) >> 2));
    // (status AND keep) OR flags, then the interrupt check.
    return fm.set_reset_status(flags, uint8_t(~keep & ~flags));
}

uint8_t y8950::read_status() { return fold_adpcm_status(); }

uint8_t y8950::read_data() {
    switch (address) {
    case 0x05: return fm.intf().external_read(ACCESS_IO, 1); // keyboard in
    case 0x09:
    case 0x1A: return adpcm_b.read(address - 7);
    case 0x19: return fm.intf().external_read(ACCESS_IO, 0);
    default: return 0xFF;
    }
}

void y8950::write_data(uint8_t data) {
    fm.intf().set_busy_end((address < 0x1B ? 12 : 84) * fm.clock_prescale());
    switch (address) {
    case 0x04:
        fm.write(address, data);
        // Folding here applies the new mask at once instead of at the next status read.
        fold_adpcm_status();
        break;
    case 0x06: fm.intf().external_write(ACCESS_IO, 1, data); break; // keyboard out
    case 0x07: adpcm_b.write(0x00, data); break;
    case 0x08:
        // Memory type and ROM bits go to ADPCM-B; CSM and note select stay in the map.
        adpcm_b.write(0x01, (data & 0x0F) | 0x80);
        // A write of C3h sends 83h to ADPCM-B and C0h here.
        fm.write(0x08, data & 0xC0);
        break;
    case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x0E: case 0x0F: case 0x10: case 0x11: case 0x12:
    case 0x15: case 0x16: case 0x17:
        // 09h becomes ADPCM-B register 02h, and 17h becomes 10h.
        adpcm_b.write(address - 7, data);
        break;
    case 0x18: io_direction = data & 0x0F; break;
    // Pins set as inputs go out as 0.
    case 0x19: fm.intf().external_write(ACCESS_IO, 0, data & io_direction); break;
    default: fm.write(address, data); break;
    }
}

void y8950::generate(output_data* output, uint32_t numsamples) {
    for (uint32_t i = 0; i < numsamples; i++, output++) {
        fm.clock(fm_engine::ALL_CHANNELS);
        adpcm_b.clock();
        output->clear();
        fm.output(*output, 1, 32767, fm_engine::ALL_CHANNELS);
        adpcm_b.output(*output, 3);
        output->data[0] = opl_dac_format(output->data[0]);
    }
}

} // namespace vorn
