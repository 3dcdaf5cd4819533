#include "audio/fm/ymf262.h"

namespace vorn {

void ymf262::save_restore(vorn_saved_state& state) {
    state.save_restore(address);
    fm.save_restore(state);
    // The latch indexes the 512 register bytes.
    address &= 0x1FF;
}

void ymf262::write_address(uint8_t data) {
    fm.intf().set_busy_end(32 * fm.clock_prescale());
    address = data;
}

void ymf262::write_address_hi(uint8_t data) {
    fm.intf().set_busy_end(32 * fm.clock_prescale());
    address = (fm.regs().newflag() || data == 0x05) ? 0x100 | data : data;
}

void ymf262::write_data(uint8_t data) {
    fm.intf().set_busy_end(32 * fm.clock_prescale());
    fm.write(address, data);
}

void ymf262::write(uint32_t offset, uint8_t data) {
    switch (offset & 3) {
    case 0: write_address(data); break;
    case 2: write_address_hi(data); break;
    default: write_data(data); break;
    }
}

void ymf262::generate(output_data* output, uint32_t numsamples) {
    for (uint32_t i = 0; i < numsamples; i++, output++) {
        fm.clock(fm_engine::ALL_CHANNELS);
        output->clear();
        fm.output(*output, 0, 32767, fm_engine::ALL_CHANNELS);
        output->clamp(-32768, 32767);
    }
}

} // namespace vorn
