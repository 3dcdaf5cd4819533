#include "audio/fm/ym2608.h"

namespace vorn {

ym2608::ym2608(vorn_interface& intf) : opna_rhythm_chip(intf, 0x1F, 0x1C), adpcm_b(intf, 0) {
    update_prescale(fm.clock_prescale());
}

void ym2608::reset() {
    reset_rhythm_engines();
    adpcm_b.reset();
    irq_enable = 0x1F;
    flag_control = 0x1C;
    read_status_hi();
}

void ym2608::save_restore(vorn_saved_state& state) {
    save_restore_rhythm_chip(state);
    adpcm_b.save_restore(state);
    // The latch indexes the 512 register bytes.
    address &= 0x1FF;
    restore_prescale();
}

uint8_t ym2608::read_data() {
    if (address < 0x10)
        return ssg.read(address);
    return address == 0xFF ? 1 : 0; // chip identification
}

// The ADPCM-B flags join the timer flags in the engine's status, which is how
// they reach the IRQ logic and how a flag-control bit clears a timer flag.
uint8_t ym2608::read_status_hi() {
    uint8_t result = fm.status() & 0x03;
    uint8_t adpcm = adpcm_b.status();
    if (adpcm & adpcm_b_channel::EOS_FLAG)
        result |= 0x04;
    if (adpcm & adpcm_b_channel::BRDY_FLAG)
        result |= 0x08;
    if (adpcm & adpcm_b_channel::PLAYING_FLAG)
        result |= 0x20;
    result &= ~(flag_control & 0x1F);
    fm.set_reset_status(result, uint8_t(~result));
    return with_busy_flag(result);
}

uint8_t ym2608::read_data_hi() { return (address & 0xFF) < 0x10 ? adpcm_b.read(address & 0x0F) : 0; }

void ym2608::write_address(uint8_t data) {
    address = data;
    select_prescale(address);
}

void ym2608::write_data(uint8_t data) {
    if (address & 0x100)
        return;
    if (address < 0x10) {
        ssg.write(address, data);
    } else if (address < 0x20) {
        adpcm_a.write(address & 0x0F, data);
    } else if (address == 0x29) {
        write_irq_enable(data);
    } else {
        fm.write(address, data);
    }
    fm.intf().set_busy_end(32 * fm.clock_prescale());
}

void ym2608::write_data_hi(uint8_t data) {
    if ((address & 0x100) == 0)
        return;
    if (address < 0x110) {
        adpcm_b.write(address & 0x0F, data);
    } else if (address == 0x110) {
        write_flag_control(data);
    } else {
        fm.write(address, data);
    }
    fm.intf().set_busy_end(32 * fm.clock_prescale());
}

void ym2608::clock_fm() {
    // Three-channel mode clocks channels 4-6 but does not hear them.
    uint32_t fm_mask = (irq_enable & 0x80) ? 0x3F : 0x07;
    uint32_t env_counter = fm.clock(fm_engine::ALL_CHANNELS);
    // ADPCM-A runs one FM sample in three, channels 5 and 6 at half that rate.
    if ((env_counter & 3) == 0)
        adpcm_a.clock((env_counter & 4) ? 0x0F : 0x3F);
    adpcm_b.clock();

    last_fm.clear();
    fm.output(last_fm, 1, 32767, fm_mask);
    adpcm_a.output(last_fm, 0x3F);
    adpcm_b.output(last_fm, 1);
    last_fm.clamp(-32768, 32767);
}

} // namespace vorn
