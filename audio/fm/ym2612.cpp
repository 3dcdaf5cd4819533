/*
 * Runs six FM channels and a sample DAC that replaces channel 6 at the output, with three output
 * stages over the same registers. Data writes need a latch whose bit 8 matches their port; the DAC
 * registers 2Ah to 2Ch are caught in bank 0 and do not reach the FM engine. Each generate clocks
 * the engine once per output sample, then builds the sums from that state.
 */
#include "audio/fm/ym2612.h"

namespace vorn {

namespace {

// The chip's DAC puts every channel value one step away from zero.
int32_t dac_step(int32_t value) { return value < 0 ? value - 3 : value + 4; }

} // namespace

void ym2612::save_restore(vorn_saved_state& state) {
    state.save_restore(address);
    state.save_restore(dac_data);
    state.save_restore(dac_enable);
    fm.save_restore(state);
    // The latch indexes the 512 register bytes.
    address &= 0x1FF;
}

uint8_t ym2612::read_status() {
    uint8_t result = fm.status() & 0x7F;
    if (fm.intf().is_busy())
        result |= 0x80;
    return result;
}

void ym2612::write_data(uint8_t data) {
    if (address & 0x100)
        return;
    switch (address) {
    // Flipping the top bit turns the unsigned sample into two's complement: 80h gives 0, 00h gives
    // 100h, which dac_value reads as -256. Bit 0 belongs to 2Ch and is kept.
    case 0x2A: dac_data = static_cast<uint16_t>(((data ^ 0x80) << 1) | (dac_data & 1)); break;
    case 0x2B: dac_enable = data >> 7; break;
    case 0x2C: dac_data = static_cast<uint16_t>((dac_data & 0x1FE) | ((data >> 3) & 1)); break;
    default: fm.write(address, data); break;
    }
    fm.intf().set_busy_end(32 * fm.clock_prescale());
}

void ym2612::write_data_hi(uint8_t data) {
    if ((address & 0x100) == 0)
        return;
    fm.write(address, data);
    fm.intf().set_busy_end(32 * fm.clock_prescale());
}

void ym2612::write(uint32_t offset, uint8_t data) {
    switch (offset & 3) {
    case 0: write_address(data); break;
    case 1: write_data(data); break;
    case 2: write_address_hi(data); break;
    case 3: write_data_hi(data); break;
    }
}

void ym2612::generate(output_data* output, uint32_t numsamples) {
    const opn_registers_base<true>& regs = fm.regs();
    for (uint32_t i = 0; i < numsamples; i++, output++) {
        // Channel 6 is clocked even while the DAC replaces it, so it keeps running unheard.
        fm.clock(fm_engine::ALL_CHANNELS);
        int32_t left = 0, right = 0;
        uint32_t last_fm_channel = dac_enabled() ? 5 : 6;
        for (uint32_t c = 0; c < last_fm_channel; c++) {
            output_data channel;
            channel.clear();
            // One channel per call, because the DAC step has to be applied to each channel before
            // summing.
            fm.output(channel, 5, 256, 1u << c);
            left += dac_step(channel.data[0]);
            right += dac_step(channel.data[1]);
        }
        if (dac_enabled()) {
            int32_t dac = dac_step(dac_value());
            // A side switched off by the pan bits still gets 4, the step of a zero sample, so
            // panning does not remove the offset.
            left += regs.byte(0x1B6, 7, 1) ? dac : 4;
            right += regs.byte(0x1B6, 6, 1) ? dac : 4;
        }
        // 260 per channel, or 1560 over six, would scale to 32768. Silence is 6 * 4 = 24, which
        // gives 504.
        output->data[0] = left * 8192 / 390;
        output->data[1] = right * 8192 / 390;
    }
}

void ym2612::add_linear_output(output_data& sums, uint32_t rshift, int32_t clipmax) {
    const opn_registers_base<true>& regs = fm.regs();
    sums.clear();
    uint32_t mask = fm_engine::ALL_CHANNELS;
    if (dac_enabled()) {
        int32_t dac = dac_value();
        sums.data[0] = regs.byte(0x1B6, 7, 1) ? dac : 0;
        sums.data[1] = regs.byte(0x1B6, 6, 1) ? dac : 0;
        // Leaves out channel 6, whose place the DAC has taken.
        mask = 0x1F;
    }
    fm.output(sums, rshift, clipmax, mask);
}

// Hides the base generate, which is not virtual, so a call through a ym2612 reference gets the
// stepped output instead.
void ym2612_linear::generate(output_data* output, uint32_t numsamples) {
    for (uint32_t i = 0; i < numsamples; i++, output++) {
        fm.clock(fm_engine::ALL_CHANNELS);
        add_linear_output(*output, 5, 256);
        // Six channels at 256 sum to 1536, which scales to 32768.
        output->data[0] = output->data[0] * 128 / 6;
        output->data[1] = output->data[1] * 128 / 6;
    }
}

void ym2612_fullres::generate(output_data* output, uint32_t numsamples) {
    for (uint32_t i = 0; i < numsamples; i++, output++) {
        fm.clock(fm_engine::ALL_CHANNELS);
        add_linear_output(*output, 0, 8191);
        // Six channels at 8191 sum to 49146; halving gives 24573, back within 16 bits.
        output->data[0] >>= 1;
        output->data[1] >>= 1;
        output->clamp(-32768, 32767);
    }
}

} // namespace vorn
