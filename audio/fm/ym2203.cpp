#include "audio/fm/ym2203.h"

#include "audio/fm/opn_family.h"

#include <bit>

namespace vorn {

ym2203::ym2203(vorn_interface& intf) : fm(intf), ssg(intf), resampler(ssg) {
    update_prescale(fm.clock_prescale());
}

void ym2203::reset() {
    fm.reset();
    ssg.reset();
}

void ym2203::save_restore(vorn_saved_state& state) {
    state.save_restore(address);
    state.save_restore(last_fm.data);
    fm.save_restore(state);
    ssg.save_restore(state);
    resampler.save_restore(state);
    // The prescaler knows only 6, 3 and 2.
    uint32_t prescale = fm.clock_prescale();
    update_prescale(prescale == 3 || prescale == 2 ? prescale : 6);
}

void ym2203::update_prescale(uint32_t prescale) {
    fm.set_clock_prescale(prescale);
    if (ssg.external() != nullptr)
        ssg.external()->prescale_changed();
    opn_output_config config = opn_output_config_for(prescale);
    fm_samples_per_output = config.fm_repeat;
    if (ssg.external() != nullptr)
        resampler.configure(0, 0);
    else
        resampler.configure(config.ssg_outputs, config.ssg_sources);
}

uint8_t ym2203::read_status() {
    uint8_t result = fm.status() & 0x7F;
    if (fm.intf().is_busy())
        result |= 0x80;
    return result;
}

uint8_t ym2203::read_data() { return address < 0x10 ? ssg.read(address) : 0; }

void ym2203::write_address(uint8_t data) {
    address = data;
    if (uint32_t prescale = opn_prescale_select(address, fm.clock_prescale()); prescale != 0)
        update_prescale(prescale);
}

void ym2203::write_data(uint8_t data) {
    if (address < 0x10)
        ssg.write(address, data);
    else
        fm.write(address, data);
    fm.intf().set_busy_end(32 * fm.clock_prescale());
}

void ym2203::write(uint32_t offset, uint8_t data) {
    if (offset & 1)
        write_data(data);
    else
        write_address(data);
}

int32_t ym2203::dac_format(int32_t value) {
    if (value < -32768)
        return -32768;
    if (value > 32767)
        return 32767;
    uint32_t magnitude = uint32_t(value ^ (value >> 31));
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

void ym2203::generate(output_data* output, uint32_t numsamples) {
    uint32_t index = resampler.sample_index();
    for (uint32_t i = 0; i < numsamples; i++) {
        if ((index + i) % fm_samples_per_output == 0)
            clock_fm();
        output[i].data[0] = last_fm.data[0];
    }
    resampler.resample(output, numsamples);
}

} // namespace vorn
