/*
 * Routes register accesses for an FM chip with a rhythm section. An address write latches nine
 * bits, and the data access that follows is sent by them to the SSG, the rhythm engine, the
 * control registers or the FM engine. Bit 8 tells the two register banks apart, and a data write
 * through the other bank's port is dropped. Accepted data writes end by setting a busy period, and
 * clock_fm combines both engines into one sample.
 */
#include "audio/fm/ymf288.h"

namespace vorn {

ymf288::ymf288(vorn_interface& intf) : opna_rhythm_chip(intf, 0x03, 0x03) {
    configure_outputs(opn_fixed_output_config);
}

void ymf288::reset() {
    reset_rhythm_engines();
    irq_enable = 0x03;
    flag_control = 0x00; // construction sets 03h
    // Called for its side effect: the engine's status is brought in line with the cleared
    // flag_control, and the returned value is dropped.
    read_status_hi();
}

void ymf288::save_restore(vorn_saved_state& state) {
    save_restore_rhythm_chip(state);
    address &= 0x1FF;
    configure_outputs(opn_fixed_output_config);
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
    return with_busy_flag(result);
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
    // Taken before the write, so a write to 20h that changes the mode is still timed by the old
    // mode.
    uint32_t busy = data_busy_clocks();
    if (address < 0x0E) {
        ssg.write(address, data);
    } else if (address < 0x10) {
        // no I/O ports
    } else if (address < 0x20) {
        adpcm_a.write(address & 0x0F, data);
        // Rhythm registers take the long period even in YMF288 mode.
        busy = 32 * fm.clock_prescale();
    } else if (address == 0x27) {
        // Bit 6 survives the mask: 80h is written as 00h, C0h as 40h.
        fm.write(0x27, data & 0x7F); // no CSM mode
    } else if (address == 0x29) {
        write_irq_enable(data);
    } else {
        fm.write(address, data);
    }
    fm.intf().set_busy_end(busy);
}

void ymf288::write_data_hi(uint8_t data) {
    if ((address & 0x100) == 0)
        return;
    uint32_t busy = data_busy_clocks();
    if (address == 0x110)
        write_flag_control(data);
    else
        fm.write(address, data);
    fm.intf().set_busy_end(busy);
}

void ymf288::clock_fm() {
    // Bit 7 of irq_enable widens the output from channels 0-2 to all six. It limits what is heard,
    // not what runs: every channel is clocked below.
    uint32_t fm_mask = (irq_enable & 0x80) ? 0x3F : 0x07;
    uint32_t env_counter = fm.clock(fm_engine::ALL_CHANNELS);
    // The rhythm engine advances when the counter's low two bits are zero, channels 4 and 5 at
    // every other such step: 4 gives 0Fh, 8 gives 3Fh.
    if ((env_counter & 3) == 0)
        adpcm_a.clock((env_counter & 4) ? 0x0F : 0x3F);
    last_fm.clear();
    fm.output(last_fm, 1, 32767, fm_mask);
    adpcm_a.output(last_fm, 0x3F);
}

} // namespace vorn
