/*
 * Plays one channel of 4-bit ADPCM, from external memory or from bytes the processor writes, and
 * also moves bytes between the processor and that memory. The engine stores a register write
 * before passing it on, because the channel reads its settings from those registers. load_start()
 * readies both playback and transfers; clock() then decodes nibbles at a fractional rate, and
 * output() interpolates between the last two results.
 */
#include "audio/fm/adpcm_b.h"

namespace vorn {

namespace {

constexpr int32_t step_scale[8] = {57, 57, 57, 57, 77, 102, 128, 153};

// Without the floor, small nibbles would shrink the step towards 0: 57 * 127 / 64 is already down
// to 113.
int32_t clamp_step(int32_t step) { return step < 127 ? 127 : step > 24576 ? 24576 : step; }

int32_t clamp_sample(int32_t value) { return value < -32768 ? -32768 : value > 32767 ? 32767 : value; }

} // namespace

void adpcm_b_channel::reset() {
    status_bits = BRDY_FLAG;
    curnibble = curbyte = dummy_read = position = curaddress = 0;
    accumulator = prev_accum = 0;
    adpcm_step = 127;
}

void adpcm_b_channel::save_restore(vorn_saved_state& state) {
    state.save_restore(status_bits);
    state.save_restore(curnibble);
    state.save_restore(curbyte);
    state.save_restore(dummy_read);
    state.save_restore(position);
    state.save_restore(curaddress);
    state.save_restore(accumulator);
    state.save_restore(prev_accum);
    state.save_restore(adpcm_step);
    // The step scales every delta; the fraction and the two values feed the
    // 32-bit interpolation, which holds only for a 16-bit fraction and
    // 16-bit values.
    adpcm_step = clamp_step(adpcm_step);
    position &= 0xFFFF;
    accumulator = clamp_sample(accumulator);
    prev_accum = clamp_sample(prev_accum);
}

// Address registers count units of 32 or 4 bytes, by the low bits of register 01h, unless the
// channel was built with a fixed shift.
uint32_t adpcm_b_channel::effective_shift() const {
    if (address_shift != 0)
        return address_shift;
    return (owner.reg(0x01) & 3) ? 5 : 2;
}

// Inclusive: with a shift of 5, end registers of 0010h give (11h << 5) - 1 = 21Fh.
uint32_t adpcm_b_channel::end_address() const {
    return (((owner.reg(0x05) << 8) + owner.reg(0x04) + 1) << effective_shift()) - 1;
}

uint32_t adpcm_b_channel::limit_address() const {
    return (((owner.reg(0x0D) << 8) + owner.reg(0x0C) + 1) << effective_shift()) - 1;
}

void adpcm_b_channel::load_start() {
    status_bits = (status_bits & ~(EOS_FLAG | PLAYING_FLAG)) | PLAYING_FLAG;
    bool external = (owner.reg(0x00) & 0x20) != 0;
    curaddress = external ? ((owner.reg(0x03) << 8) | owner.reg(0x02)) << effective_shift() : 0;
    curnibble = curbyte = position = 0;
    accumulator = prev_accum = 0;
    adpcm_step = 127;
}

void adpcm_b_channel::clock() {
    uint32_t control = owner.reg(0x00);
    if ((control & 0xC0) != 0x80 || (status_bits & PLAYING_FLAG) == 0) {
        status_bits &= ~PLAYING_FLAG;
        return;
    }
    // At a rate of 8000h the sum reaches 10000h on every second clock. It stays below 20000h, so
    // one clock consumes at most one nibble.
    position += (owner.reg(0x0A) << 8) | owner.reg(0x09);
    if (position < 0x10000)
        return;
    position &= 0xFFFF;

    bool external = (control & 0x20) != 0;
    if (curnibble == 0 && external)
        curbyte = owner.intf().external_read(ACCESS_ADPCM_B, curaddress);
    uint32_t data = curnibble == 0 ? curbyte >> 4 : curbyte & 0x0F;
    curnibble ^= 1;

    // 0 after the toggle means the low nibble was just taken, so the next byte is arranged now.
    // Processor data is picked up here too, which is why the first two nibbles after a start are
    // the zeros load_start() left.
    if (curnibble == 0) {
        if (!external) {
            curbyte = owner.reg(0x08);
            status_bits |= BRDY_FLAG;
        } else if (at_end()) {
            if ((control & 0x10) == 0) {
                // The end byte's low nibble is not played.
                accumulator = prev_accum = 0;
                status_bits = (status_bits & ~PLAYING_FLAG) | EOS_FLAG;
                return;
            }
            // Resets the decoder as well, so the nibble held in `data` is applied below to the
            // fresh state.
            load_start();
        } else if (at_limit()) {
            curaddress = 0;
        } else {
            curaddress = (curaddress + 1) & 0xFFFFFF;
        }
    }

    int32_t step = adpcm_step;
    uint32_t n = data & 7;
    // Nibble 7 at step 127 gives 15 * 127 / 8 = 238, and the next step is 153 * 127 / 64 = 303.
    int32_t delta = (int32_t(n * 2 + 1) * step) >> 3;
    prev_accum = accumulator;
    accumulator = clamp_sample((data & 8) ? accumulator - delta : accumulator + delta);
    adpcm_step = clamp_step(step_scale[n] * step / 64);
}

template <int outputs>
void adpcm_b_channel::output(vorn_output<outputs>& out, uint32_t rshift) const {
    // Within 32 bits: the extreme product is exactly INT_MIN.
    int32_t fraction = int32_t(position);
    // Position 4000h is a quarter of the way: from 0 to 1,000 it gives 250, which level 128 turns
    // into 125 when `rshift` is 0.
    int32_t value = (fraction * accumulator + (0x10000 - fraction) * prev_accum) >> 16;
    int32_t result = (int32_t(owner.reg(0x0B)) * value) >> (8 + rshift);
    if constexpr (outputs == 1) {
        out.data[0] += result;
    } else {
        uint32_t pan = owner.reg(0x01);
        if (pan & 0x80)
            out.data[0] += result;
        if (pan & 0x40)
            out.data[1] += result;
    }
}

void adpcm_b_channel::write(uint32_t regnum, uint8_t data) {
    if (regnum == 0x00) {
        // The order counts: a reset in the same byte undoes the start, and bit 5 must arm
        // dummy_read after the reset has cleared it.
        if (data & 0x80)
            load_start();
        else
            status_bits &= ~EOS_FLAG;
        if (data & 0x01) {
            status_bits = BRDY_FLAG;
            curnibble = curbyte = dummy_read = position = curaddress = 0;
            accumulator = prev_accum = 0;
            adpcm_step = 127;
        }
        if (data & 0x20)
            dummy_read = 2;
        return;
    }
    if (regnum != 0x08)
        return;

    uint32_t control = owner.reg(0x00);
    // A cleared BRDY_FLAG marks the data register as occupied until clock() has taken the byte.
    if (control & 0x80) {
        // The processor supplies playback data.
        if ((control & 0x60) == 0)
            status_bits &= ~BRDY_FLAG;
    } else if ((control & 0x60) == 0x60) {
        // Processor to memory.
        if (dummy_read != 0) {
            // The first write of a transfer loads the start address and then goes on with its own
            // byte, unlike the reads, which give up two.
            load_start();
            dummy_read = 0;
        }
        if (at_end()) {
            status_bits = EOS_FLAG | BRDY_FLAG;
        } else {
            owner.intf().external_write(ACCESS_ADPCM_B, curaddress, data);
            curaddress++;
            status_bits = BRDY_FLAG;
        }
    }
}

uint8_t adpcm_b_channel::read(uint32_t regnum) {
    // Memory to processor only.
    if (regnum != 0x08 || (owner.reg(0x00) & 0xE0) != 0x20)
        return 0;
    // The first two reads return 0 and set the address; the third fetches the byte at the start
    // address.
    if (dummy_read != 0) {
        load_start();
        dummy_read--;
        return 0;
    }
    uint8_t result = owner.intf().external_read(ACCESS_ADPCM_B, curaddress++);
    status_bits = BRDY_FLAG | (at_end() ? EOS_FLAG : 0);
    if (at_limit())
        curaddress = 0;
    return result;
}

adpcm_b_engine::adpcm_b_engine(vorn_interface& intf, uint32_t address_shift)
    : host(intf), channel(std::make_unique<adpcm_b_channel>(*this, address_shift)) {}

void adpcm_b_engine::reset() {
    for (uint8_t& value : registers)
        value = 0;
    // The highest limit the registers can express, so the wrap to address 0 comes as late as
    // possible until a program lowers it.
    registers[0x0C] = registers[0x0D] = 0xFF;
    channel->reset();
}

void adpcm_b_engine::save_restore(vorn_saved_state& state) {
    state.save_restore(registers);
    channel->save_restore(state);
}

void adpcm_b_engine::write(uint32_t regnum, uint8_t data) {
    // Must come first: a start written to register 00h makes load_start() read the new memory bit
    // back from here.
    registers[regnum] = data;
    channel->write(regnum, data);
}

template void adpcm_b_channel::output<1>(vorn_output<1>&, uint32_t) const;
template void adpcm_b_channel::output<2>(vorn_output<2>&, uint32_t) const;
template void adpcm_b_channel::output<3>(vorn_output<3>&, uint32_t) const;

} // namespace vorn
