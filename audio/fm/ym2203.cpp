/*
 * Splits the register map at 10h between the SSG below and the FM engine above, and turns each FM
 * sample into the chip's DAC format. Writing an address can already change the prescaler, without
 * a data write.
 */
#include "audio/fm/ym2203.h"

#include <bit>

namespace vorn {

ym2203::ym2203(vorn_interface& intf) : opn_family_chip(intf) { update_prescale(fm.clock_prescale()); }

void ym2203::reset() {
    fm.reset();
    ssg.reset();
}

void ym2203::save_restore(vorn_saved_state& state) {
    state.save_restore(address);
    state.save_restore(last_fm.data);
    save_restore_engines(state);
    restore_prescale();
}

uint8_t ym2203::read_data() { return address < 0x10 ? ssg.read(address) : 0; }

void ym2203::write_address(uint8_t data) {
    address = data;
    select_prescale(address);
}

void ym2203::write_data(uint8_t data) {
    if (address < 0x10)
        ssg.write(address, data);
    else
        fm.write(address, data);
    fm.intf().set_busy_end(32 * fm.clock_prescale());
}

int32_t ym2203::dac_format(int32_t value) {
    if (value < -32768)
        return -32768;
    if (value > 32767)
        return 32767;
    uint32_t magnitude = uint32_t(value ^ (value >> 31));
    // The clamp above leaves at most 15 magnitude bits, which the shift moves to the top of the
    // word. 1001 gives 5 zeros and exponent 1, so it comes out as 1000; 32767 gives exponent 6 and
    // 32704. Up to 511 the exponent is 0 and the value is exact.
    int zeros = std::countl_zero(magnitude << 17);
    int exponent = (7 - zeros > 1 ? 7 - zeros : 1) - 1;
    return (value >> exponent) * (1 << exponent);
}

void ym2203::clock_fm() {
    fm.clock(fm_engine::ALL_CHANNELS);
    last_fm.clear();
    fm.output(last_fm, 0, 32767, fm_engine::ALL_CHANNELS);
    last_fm.data[0] = dac_format(last_fm.data[0]);
}

} // namespace vorn
