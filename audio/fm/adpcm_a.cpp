/*
 * Decodes six channels of 4-bit samples fetched through the host interface and mixes them by level
 * and pan. The engine owns the register bytes, and the channels read them back through it. A
 * key-on write loads a channel's start address; each clock then turns one nibble into a change of
 * the accumulator, which output() scales without altering it.
 */
#include "audio/fm/adpcm_a.h"

namespace vorn {

namespace {

// The OKI step sizes, with this chip's own index adjustments.
constexpr uint16_t step_table[49] = {
    16,  17,  19,  21,  23,  25,  28,  31,  34,  37,  41,  45,  50,  55,  60,  66,   73,   80,   88,   97,   107,  118,  130,  143,  157,
    173, 190, 209, 230, 253, 279, 307, 337, 371, 408, 449, 494, 544, 598, 658, 724, 796, 876, 963, 1060, 1166, 1282, 1411, 1552,
};
// A list that is too short would compile with zeros at its end; testing the last entry catches
// that.
static_assert(step_table[48] == 1552);
constexpr int32_t step_adjust[8] = {-1, -1, -1, -1, 2, 5, 7, 9};

int32_t clamp_step_index(int32_t index) { return index < 0 ? 0 : index > 48 ? 48 : index; }

} // namespace

void adpcm_a_channel::reset() {
    playing = curnibble = curbyte = curaddress = accumulator = 0;
    step_index = 0;
}

void adpcm_a_channel::save_restore(vorn_saved_state& state) {
    state.save_restore(playing);
    state.save_restore(curnibble);
    state.save_restore(curbyte);
    state.save_restore(curaddress);
    state.save_restore(accumulator);
    state.save_restore(step_index);
    // The index reads the step table.
    step_index = clamp_step_index(step_index);
}

// The start registers are read only here, so they must be written before the key-on, which also
// restarts a channel already playing. A key-off leaves the accumulator for the next clock to
// clear.
void adpcm_a_channel::keyonoff(bool on) {
    playing = on ? 1 : 0;
    if (on) {
        curaddress = ((owner.reg(0x18 + choffs) << 8) | owner.reg(0x10 + choffs)) << address_shift;
        curnibble = curbyte = accumulator = 0;
        step_index = 0;
    }
}

bool adpcm_a_channel::clock() {
    if (!playing) {
        accumulator = 0;
        return false;
    }
    uint32_t nibble;
    if (curnibble == 1) {
        nibble = curbyte & 0x0F;
        curnibble = 0;
    } else {
        // The end block is the last one played.
        uint32_t end = ((owner.reg(0x28 + choffs) << 8) + owner.reg(0x20 + choffs) + 1) << address_shift;
        // `end` is the first address past the sound: with a shift of 8, end block 12h gives 1300h.
        // It is tested only when a new byte is due, so both nibbles of the last byte are played.
        if (((curaddress ^ end) & 0xFFFFF) == 0) {
            accumulator = 0;
            playing = 0;
            return true;
        }
        curbyte = owner.intf().external_read(ACCESS_ADPCM_A, curaddress++);
        nibble = curbyte >> 4;
        curnibble = 1;
    }

    int32_t step = step_table[step_index];
    // Step 16 and nibble 7 give 16 * 15 / 8 = 30, and the index rises by 9, to step 37. An
    // accumulator of 7F0h plus 30 becomes 80Eh, which reads as -2,034.
    int32_t delta = (step * int32_t((nibble & 7) * 2 + 1)) >> 3;
    accumulator = uint32_t(int32_t(accumulator) + ((nibble & 8) ? -delta : delta)) & 0xFFF;
    step_index = clamp_step_index(step_index + step_adjust[nibble & 7]);
    return false;
}

template <int outputs>
void adpcm_a_channel::output(vorn_output<outputs>& out) const {
    uint32_t instrument = owner.reg(0x08 + choffs);
    // An attenuation: what both levels lack from their maximum. Eight more halve the sample, so
    // 32,752 gives 15,352 at 0 and 7,676 at 8.
    uint32_t vol = (0x3F - (owner.reg(0x01) & 0x3F)) + (0x1F - (instrument & 0x1F));
    if (vol >= 63)
        return;
    int32_t sample = int16_t(uint16_t(accumulator << 4));
    int32_t value = ((sample * int32_t(15 - (vol & 7))) >> ((vol >> 3) + 5)) & ~3;
    if constexpr (outputs == 1) {
        out.data[0] += value;
    } else {
        if (instrument & 0x80)
            out.data[0] += value;
        if (instrument & 0x40)
            out.data[1] += value;
    }
}

adpcm_a_engine::adpcm_a_engine(vorn_interface& intf, uint32_t address_shift) : host(intf) {
    for (uint32_t c = 0; c < CHANNELS; c++)
        channels[c] = std::make_unique<adpcm_a_channel>(*this, c, address_shift);
}

void adpcm_a_engine::reset() {
    for (uint8_t& value : registers)
        value = 0;
    // Both outputs, full channel level.
    for (uint32_t c = 0; c < CHANNELS; c++)
        registers[0x08 + c] = 0xDF;
    // The total level is now 0, an attenuation of 63, so the channels stay silent until register
    // 01h is raised.
    for (auto& channel : channels)
        channel->reset();
}

void adpcm_a_engine::save_restore(vorn_saved_state& state) {
    state.save_restore(registers);
    for (auto& channel : channels)
        channel->save_restore(state);
}

uint32_t adpcm_a_engine::clock(uint32_t chanmask) {
    uint32_t ended = 0;
    for (uint32_t c = 0; c < CHANNELS; c++)
        if (((chanmask >> c) & 1) && channels[c]->clock())
            ended |= 1u << c;
    return ended;
}

template <int outputs>
void adpcm_a_engine::output(vorn_output<outputs>& out, uint32_t chanmask) const {
    for (uint32_t c = 0; c < CHANNELS; c++)
        if ((chanmask >> c) & 1)
            channels[c]->output(out);
}

void adpcm_a_engine::write(uint32_t regnum, uint8_t data) {
    registers[regnum] = data;
    if (regnum == 0x00) {
        // 05h starts channels 0 and 2, 85h stops them.
        bool on = (data & 0x80) == 0;
        for (uint32_t c = 0; c < CHANNELS; c++)
            if ((data >> c) & 1)
                channels[c]->keyonoff(on);
    }
}

// The template bodies live here, so other sources can link only these output counts. With three,
// the channels still fill just slots 0 and 1.
template void adpcm_a_engine::output<1>(vorn_output<1>&, uint32_t) const;
template void adpcm_a_engine::output<2>(vorn_output<2>&, uint32_t) const;
template void adpcm_a_engine::output<3>(vorn_output<3>&, uint32_t) const;

} // namespace vorn
