/*
 * Supplies the status, data-write and sample paths that this chip adds to the shared OPL3 bus. Its
 * own mode bit, held in the FM registers, decides what the status and data ports return.
 */
#include "audio/fm/ymf289b.h"

namespace vorn {

uint8_t ymf289b::read_status() {
    uint8_t result = fm.status();
    if (own_mode() && fm.intf().is_busy())
        result |= 0x05;
    return result;
}

uint8_t ymf289b::read(uint32_t offset) {
    switch (offset & 3) {
    case 0: return read_status();
    case 1: return read_data();
    default: return 0xFF;
    }
}

void ymf289b::write_data(uint8_t data) {
    fm.write(address, data);
    // The write is stored first, so the reset wipes 108h as well, and clearing 105h takes the chip
    // out of its own mode.
    if (address == 0x108 && (data & 0x04))
        fm.regs().reset(); // every register, 105h included; the engine runs on
    fm.intf().set_busy_end(busy_clocks());
}

void ymf289b::generate(output_data* output, uint32_t numsamples) {
    for (uint32_t i = 0; i < numsamples; i++) {
        fm_engine::output_t record;
        record.clear();
        fm.clock(fm_engine::ALL_CHANNELS);
        fm.output(record, 0, 32767, fm_engine::ALL_CHANNELS);
        record.clamp(-32768, 32767);
        // Slots 2 and 3 of the frame are left as the caller had them.
        output[i].data[0] = record.data[0];
        output[i].data[1] = record.data[1];
    }
}

} // namespace vorn
