/*
 * Runs the mono chips sample by sample: a data write goes to the latched register, and generate
 * clocks the engine, collects its single output and rounds it to DAC precision.
 */
#include "audio/fm/opl_mono.h"

#include <bit>

namespace vorn {

int32_t opl_dac_format(int32_t value) {
    if (value > 32767)
        return 32767;
    if (value < -32768)
        return -32768;
    // Negative values are complemented, so -1001 gives magnitude 1000: top bit 9, one bit dropped,
    // result -1002. Below 512 nothing is dropped.
    uint32_t magnitude = uint32_t(value ^ (value >> 31));
    int top_bit = 31 - std::countl_zero(magnitude | 1);
    int dropped = top_bit > 8 ? top_bit - 8 : 0;
    return value & ~((1 << dropped) - 1);
}

template <int revision>
void opl_mono_base<revision>::save_restore(vorn_saved_state& state) {
    state.save_restore(address);
    fm.save_restore(state);
}

template <int revision>
void opl_mono_base<revision>::write_data(uint8_t data) {
    fm.intf().set_busy_end(84 * fm.clock_prescale());
    fm.write(address, data);
}

template <int revision>
void opl_mono_base<revision>::generate(output_data* output, uint32_t numsamples) {
    for (uint32_t i = 0; i < numsamples; i++, output++) {
        fm.clock(fm_engine::ALL_CHANNELS);
        output->clear();
        fm.output(*output, 1, 32767, fm_engine::ALL_CHANNELS);
        output->data[0] = opl_dac_format(output->data[0]);
    }
}

template class opl_mono_base<1>;
template class opl_mono_base<2>;

} // namespace vorn
