/*
 * Passes data writes to the FM engine with a busy period and renders its four outputs, clamping
 * only after all channels are summed.
 */
#include "audio/fm/ymf262.h"

namespace vorn {

void ymf262::write_data(uint8_t data) {
    fm.intf().set_busy_end(busy_clocks());
    fm.write(address, data);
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
