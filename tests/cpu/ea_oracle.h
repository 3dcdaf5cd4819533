#pragma once

// A reference decoder of ModRM memory operands, written from the operand
// tables rather than from the SIB words the CPU uses, for checking the
// decoders and the instructions built on them.

#include <cstdint>
#include <vector>

#include "cpu/i386.h"

namespace i386::testing {

struct oracle_t {
    uint32_t ea;
    unsigned segment;  // DS or SS
    unsigned length;   // bytes after the ModRM byte
};

// Registers that make a wrong sum, a missing sign extension or a wrong
// scale show: every register different, some at the ends of their range.
inline void set_edge_registers(i386_t& cpu)
{
    static constexpr uint32_t values[8] = {0xFFFFFFF0, 0x00000001, 0x80000000, 0x12345678,
                                           0xFFFFFFFC, 0x7FFFFFFF, 0x0000FFF0, 0x0001FFFF};
    for (unsigned r = 0; r < 8; r++)
        cpu.regs[r] = values[r];
}

struct displacements_t {
    uint8_t disp8;
    uint16_t disp16;
    uint32_t disp32;
};
// Sign extension and wrap-around show with these.
inline constexpr displacements_t edge_displacements{0x80, 0xFFF0, 0x89ABCDEF};

// The operand bytes after the ModRM byte: SIB, then the displacement.
inline std::vector<uint8_t> oracle_operand_bytes(unsigned address_bits, unsigned modrm, unsigned sib,
                                                 displacements_t d = edge_displacements)
{
    const unsigned mod = modrm >> 6, rm = modrm & 7;
    std::vector<uint8_t> bytes;
    if (mod == 3)
        return bytes;
    const std::vector<uint8_t> disp8 = {d.disp8};
    const std::vector<uint8_t> disp16 = {uint8_t(d.disp16), uint8_t(d.disp16 >> 8)};
    const std::vector<uint8_t> disp32 = {uint8_t(d.disp32), uint8_t(d.disp32 >> 8), uint8_t(d.disp32 >> 16),
                                         uint8_t(d.disp32 >> 24)};
    auto add = [&](const std::vector<uint8_t>& part) { bytes.insert(bytes.end(), part.begin(), part.end()); };
    if (address_bits == 16) {
        if (mod == 0 && rm == 6)
            add(disp16);
        else if (mod == 1)
            add(disp8);
        else if (mod == 2)
            add(disp16);
        return bytes;
    }
    if (rm == 4) {
        bytes.push_back(uint8_t(sib));
        if (mod == 0 && (sib & 7) == 5)
            add(disp32);
    } else if (mod == 0 && rm == 5) {
        add(disp32);
    }
    if (mod == 1)
        add(disp8);
    else if (mod == 2)
        add(disp32);
    return bytes;
}

// Decodes a memory form from its bytes (`at`: the byte after ModRM).
inline oracle_t oracle_decode(const i386_t& cpu, unsigned address_bits, unsigned modrm, const uint8_t* at)
{
    const unsigned mod = modrm >> 6, rm = modrm & 7;
    auto read = [&](unsigned offset, unsigned bytes) {
        uint32_t value = 0;
        for (unsigned i = 0; i < bytes; i++)
            value |= uint32_t(at[offset + i]) << (8 * i);
        return value;
    };
    if (mod == 3)
        return {0, DS, 0};
    if (address_bits == 16) {
        static constexpr int first[8] = {EBX, EBX, EBP, EBP, ESI, EDI, EBP, EBX};
        static constexpr int second[8] = {ESI, EDI, ESI, EDI, -1, -1, -1, -1};
        if (mod == 0 && rm == 6)
            return {read(0, 2), DS, 2};
        uint32_t sum = uint16_t(cpu.regs[first[rm]]) + (second[rm] < 0 ? 0 : uint16_t(cpu.regs[second[rm]]));
        unsigned length = 0;
        if (mod == 1) {
            sum += uint32_t(int32_t(int8_t(read(0, 1))));
            length = 1;
        } else if (mod == 2) {
            sum += read(0, 2);
            length = 2;
        }
        const bool stack = first[rm] == EBP;
        return {sum & 0xFFFF, stack ? SS : DS, length};
    }
    unsigned offset = 0;
    uint32_t ea;
    bool stack;
    if (rm == 4) {
        const unsigned sib = at[0], scale = sib >> 6, index = (sib >> 3) & 7, base = sib & 7;
        offset = 1;
        ea = index == 4 ? 0 : cpu.regs[index] << scale;
        if (mod == 0 && base == 5) {
            ea += read(offset, 4);
            offset += 4;
            stack = false;
        } else {
            ea += cpu.regs[base];
            stack = base == 4 || base == 5;
        }
    } else if (mod == 0 && rm == 5) {
        return {read(0, 4), DS, 4};
    } else {
        ea = cpu.regs[rm];
        stack = rm == 5 && mod != 0;
    }
    if (mod == 1) {
        ea += uint32_t(int32_t(int8_t(read(offset, 1))));
        offset += 1;
    } else if (mod == 2) {
        ea += read(offset, 4);
        offset += 4;
    }
    return {ea, stack ? SS : DS, offset};
}

// Where a register of a decoder table lives: byte registers (AL..BH), the
// general registers, or the MMX registers.
inline const uint8_t* oracle_register(const i386_t& cpu, unsigned table, unsigned r)
{
    if (table == 0)
        return reinterpret_cast<const uint8_t*>(&cpu.regs[r % 4]) + r / 4;
    if (table == 1)
        return reinterpret_cast<const uint8_t*>(&cpu.regs[r]);
    return reinterpret_cast<const uint8_t*>(&cpu.fpu_st[r]);
}

} // namespace i386::testing
