#pragma once

// Register programming and rendering shared by the chip tests.

#include <cstdint>
#include <vector>

namespace vorn_test {

// What a register map reports for one write: whether it keyed a channel,
// and the channel and operator mask it gave (DEADh where it gave none).
struct write_result_t {
    bool keyed;
    uint32_t channel, opmask;
};

template <class registers_t>
write_result_t write_map(registers_t& regs, uint16_t index, uint8_t data) {
    write_result_t result{false, 0xDEAD, 0xDEAD};
    result.keyed = regs.write(index, data, result.channel, result.opmask);
    return result;
}

// Writes a register through the chip's ports; bit 8 selects the high bank
// on chips that have one.
template <class chip_t>
void write_register(chip_t& chip, uint16_t reg, uint8_t value) {
    if constexpr (requires { chip.write_address_hi(uint8_t(0)); }) {
        if (reg & 0x100)
            chip.write_address_hi(uint8_t(reg));
        else
            chip.write_address(uint8_t(reg));
    } else {
        chip.write_address(uint8_t(reg));
    }
    if constexpr (requires { chip.write_data_hi(uint8_t(0)); }) {
        if (reg & 0x100) {
            chip.write_data_hi(value);
            return;
        }
    }
    chip.write_data(value);
}

template <class chip_t>
std::vector<typename chip_t::output_data> render(chip_t& chip, uint32_t samples) {
    std::vector<typename chip_t::output_data> output(samples);
    chip.generate(output.data(), samples);
    return output;
}

template <class chip_t>
std::vector<int32_t> render_slot(chip_t& chip, uint32_t samples, int slot = 0) {
    std::vector<int32_t> result;
    result.reserve(samples);
    for (const auto& record : render(chip, samples))
        result.push_back(record.data[slot]);
    return result;
}

// One OPL operator's registers 20h, 40h, 60h, 80h and E0h.
struct opl_operator_t {
    uint8_t flags_multiple = 0x21; // sustaining envelope, multiple 1
    uint8_t ksl_total_level = 0;
    uint8_t attack_decay = 0xF0;
    uint8_t sustain_release = 0x0F;
    uint8_t waveform = 0;
};

// An unmodulated sine: the modulator is at total level 63 and never attacks.
inline constexpr opl_operator_t opl_quiet_modulator = {0x21, 0x3F, 0x00, 0x0F, 0};
inline constexpr opl_operator_t opl_loud_carrier = {};

// Register offset of an OPL operator slot (0 modulator, 1 carrier) of a channel.
inline uint16_t opl_operator_offset(uint32_t channel, uint32_t slot) {
    uint32_t c = channel % 9;
    return uint16_t((c % 3) + 8 * (c / 3) + 3 * slot + 0x100 * (channel / 9));
}

inline uint16_t opl_channel_offset(uint32_t channel) { return uint16_t(channel % 9 + 0x100 * (channel / 9)); }

template <class chip_t>
void opl_set_operator(chip_t& chip, uint32_t channel, uint32_t slot, const opl_operator_t& op) {
    uint16_t offset = opl_operator_offset(channel, slot);
    write_register(chip, 0x20 + offset, op.flags_multiple);
    write_register(chip, 0x40 + offset, op.ksl_total_level);
    write_register(chip, 0x60 + offset, op.attack_decay);
    write_register(chip, 0x80 + offset, op.sustain_release);
    write_register(chip, 0xE0 + offset, op.waveform);
}

// C0h (feedback, connection and OPL3 output bits), then frequency and key.
template <class chip_t>
void opl_set_channel(chip_t& chip, uint32_t channel, uint32_t fnum, uint32_t block, uint8_t c0 = 0x30,
                     bool key = true) {
    uint16_t offset = opl_channel_offset(channel);
    write_register(chip, 0xC0 + offset, c0);
    write_register(chip, 0xA0 + offset, uint8_t(fnum));
    write_register(chip, 0xB0 + offset, uint8_t((key ? 0x20 : 0) | (block << 2) | (fnum >> 8)));
}

template <class chip_t>
void opl_key(chip_t& chip, uint32_t channel, uint32_t fnum, uint32_t block, bool key) {
    write_register(chip, 0xB0 + opl_channel_offset(channel), uint8_t((key ? 0x20 : 0) | (block << 2) | (fnum >> 8)));
}

template <class chip_t>
void opl_sine_voice(chip_t& chip, uint32_t channel, uint32_t fnum, uint32_t block,
                    const opl_operator_t& carrier = opl_loud_carrier) {
    opl_set_operator(chip, channel, 0, opl_quiet_modulator);
    opl_set_operator(chip, channel, 1, carrier);
    opl_set_channel(chip, channel, fnum, block);
}

// OPN family.

constexpr uint16_t OPERATOR_GROUP[4] = {0, 8, 4, 12}; // register group of operators 1-4

struct opn_voice_t {
    uint32_t fnum = 1038, block = 4;
    uint8_t algorithm = 7;
    uint8_t loud = 0x8;    // operators 1-4 in bits 0-3
    uint8_t pan = 0xC0;    // B4h
    uint8_t detune_multiple = 0x01;
    uint8_t total_level = 0;
};

// An OPN channel keyed on; its quiet operators never attack.
template <class chip_t>
void opn_voice(chip_t& chip, uint32_t channel, const opn_voice_t& voice) {
    uint16_t bank = uint16_t(0x100 * (channel / 3)), ch = uint16_t(channel % 3);
    for (int op = 0; op < 4; op++) {
        uint16_t offset = uint16_t(bank + ch + OPERATOR_GROUP[op]);
        bool on = (voice.loud >> op) & 1;
        write_register(chip, 0x30 + offset, voice.detune_multiple);
        write_register(chip, 0x40 + offset, voice.total_level);
        write_register(chip, 0x50 + offset, on ? 0x1F : 0x00);
        write_register(chip, 0x80 + offset, 0x0F);
    }
    write_register(chip, 0xB0 + bank + ch, voice.algorithm);
    write_register(chip, 0xB4 + bank + ch, voice.pan);
    write_register(chip, 0xA4 + bank + ch, uint8_t((voice.block << 3) | (voice.fnum >> 8)));
    write_register(chip, 0xA0 + bank + ch, uint8_t(voice.fnum));
    write_register(chip, 0x28, uint8_t(0xF0 | (channel / 3) << 2 | ch));
}

} // namespace vorn_test
