#include "audio/fm/ymf288.h"

#include "audio/fm/opn_family.h"

namespace vorn {

ymf288::ymf288(vorn_interface& intf) : fm(intf), ssg(intf), resampler(ssg), adpcm_a(intf, 0) {
    resampler.configure(2, 1);
}

void ymf288::reset() {
    fm.reset();
    ssg.reset();
    adpcm_a.reset();
    opn_rhythm_layout(adpcm_a);
    irq_enable = 0x03;
    flag_control = 0x00; // construction sets 03h
    read_status_hi();
}

void ymf288::save_restore(vorn_saved_state& state) {
    state.save_restore(address);
    state.save_restore(irq_enable);
    state.save_restore(flag_control);
    state.save_restore(last_fm.data);
    fm.save_restore(state);
    ssg.save_restore(state);
    resampler.save_restore(state);
    adpcm_a.save_restore(state);
    address &= 0x1FF;
    resampler.configure(2, 1);
}

uint8_t ymf288::read_status() {
    uint8_t result = fm.status() & 0x03;
    if (fm.intf().is_busy())
        result |= 0x80;
    return result;
}

uint8_t ymf288::read_data() {
    if (address < 0x0E)
        return ssg.read(address);
    if (address < 0x10)
        return 0xFF; // no I/O ports
    if (address == 0xFF)
        return 2; // chip identification
    return ymf288_mode() ? fm.regs().read(address) : 0;
}

uint8_t ymf288::read_status_hi() {
    uint8_t result = fm.status() & 0x03 & ~flag_control;
    fm.set_reset_status(result, uint8_t(~result));
    if (fm.intf().is_busy())
        result |= 0x80;
    return result;
}

uint8_t ymf288::read(uint32_t offset) {
    switch (offset & 3) {
    case 0: return read_status();
    case 1: return read_data();
    case 2: return read_status_hi();
    default: return read_data_hi();
    }
}

void ymf288::write_address(uint8_t data) {
    address = data;
    if (ymf288_mode())
        fm.intf().set_busy_end(16);
}

void ymf288::write_address_hi(uint8_t data) {
    address = 0x100 | data;
    if (ymf288_mode())
        fm.intf().set_busy_end(16);
}

void ymf288::write_data(uint8_t data) {
    if (address & 0x100)
        return;
    uint32_t busy = data_busy_clocks();
    if (address < 0x0E) {
        ssg.write(address, data);
    } else if (address < 0x10) {
        // no I/O ports
    } else if (address < 0x20) {
        adpcm_a.write(address & 0x0F, data);
        busy = 32 * fm.clock_prescale();
    } else if (address == 0x27) {
        fm.write(0x27, data & 0x7F); // no CSM mode
    } else if (address == 0x29) {
        irq_enable = data;
        fm.set_irq_mask(irq_enable & ~flag_control & 0x03);
    } else {
        fm.write(address, data);
    }
    fm.intf().set_busy_end(busy);
}

void ymf288::write_data_hi(uint8_t data) {
    if ((address & 0x100) == 0)
        return;
    uint32_t busy = data_busy_clocks();
    if (address == 0x110) {
        if (data & 0x80) {
            fm.set_reset_status(0, 0xFF);
        } else {
            flag_control = data;
            fm.set_irq_mask(irq_enable & ~data & 0x03);
        }
    } else {
        fm.write(address, data);
    }
    fm.intf().set_busy_end(busy);
}

void ymf288::write(uint32_t offset, uint8_t data) {
    switch (offset & 3) {
    case 0: write_address(data); break;
    case 1: write_data(data); break;
    case 2: write_address_hi(data); break;
    default: write_data_hi(data); break;
    }
}

void ymf288::clock_fm_and_adpcm() {
    uint32_t fm_mask = (irq_enable & 0x80) ? 0x3F : 0x07;
    uint32_t env_counter = fm.clock(fm_engine::ALL_CHANNELS);
    if ((env_counter & 3) == 0)
        adpcm_a.clock((env_counter & 4) ? 0x0F : 0x3F);
    last_fm.clear();
    fm.output(last_fm, 1, 32767, fm_mask);
    adpcm_a.output(last_fm, 0x3F);
}

void ymf288::generate(output_data* output, uint32_t numsamples) {
    uint32_t index = resampler.sample_index();
    for (uint32_t i = 0; i < numsamples; i++) {
        if ((index + i) % FM_REPEAT == 0)
            clock_fm_and_adpcm();
        output[i].data[0] = last_fm.data[0];
        output[i].data[1] = last_fm.data[1];
    }
    resampler.resample(output, numsamples);
}

} // namespace vorn
