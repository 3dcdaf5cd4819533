/*
 * Answers which 16-bit tokens encode no instruction. A token holds the opcode in its low byte and
 * the following byte in its high byte. The rules in invalid are run over all 65536 tokens to fill
 * a bitmap, and token_is_invalid then needs only one bit test. The list of one-byte opcodes is
 * separate and is searched on each call.
 */
#include <array>

#include "cpu/block_map.h"

namespace i386 {

namespace {

// Both ends are inclusive.
struct range_t {
    uint8_t first, last;
};

// Second bytes of the two-byte opcodes that exist.
constexpr range_t two_byte_opcodes[] = {
    {0x00, 0x03}, {0x06, 0x06}, {0x08, 0x09}, {0x0B, 0x0B}, {0x20, 0x23}, {0x30, 0x32}, {0x40, 0x4F},
    {0x60, 0x6B}, {0x6E, 0x6F}, {0x71, 0x77}, {0x7E, 0xAD}, {0xAF, 0xB7}, {0xBA, 0xC1}, {0xC7, 0xCF},
    {0xD1, 0xD3}, {0xD5, 0xD5}, {0xD8, 0xD9}, {0xDB, 0xDD}, {0xDF, 0xDF}, {0xE1, 0xE2}, {0xE5, 0xE5},
    {0xE8, 0xE9}, {0xEB, 0xED}, {0xEF, 0xEF}, {0xF1, 0xF3}, {0xF5, 0xF5}, {0xF8, 0xFA}, {0xFC, 0xFE},
};

// Opcodes that are a whole instruction by themselves, with no ModRM byte or immediate. Prefixes
// are left out.
constexpr range_t one_byte_opcodes[] = {
    {0x06, 0x07}, {0x0E, 0x0E}, {0x16, 0x17}, {0x1E, 0x1F}, {0x27, 0x27}, {0x2F, 0x2F}, {0x37, 0x37},
    {0x3F, 0x61}, {0x6C, 0x6F}, {0x90, 0x99}, {0x9B, 0x9F}, {0xA4, 0xA7}, {0xAA, 0xAF}, {0xC3, 0xC3},
    {0xC9, 0xC9}, {0xCB, 0xCC}, {0xCE, 0xCF}, {0xD7, 0xD7}, {0xEC, 0xEF}, {0xF1, 0xF1}, {0xF4, 0xF5},
    {0xF8, 0xFD},
};

constexpr bool in(const range_t* ranges, size_t count, unsigned value)
{
    for (size_t i = 0; i < count; i++)
        if (value >= ranges[i].first && value <= ranges[i].last)
            return true;
    return false;
}

// Register forms (mod 11) of the x87 escapes that encode nothing, as
// ranges of the ModRM byte.
constexpr bool invalid_x87_register_form(unsigned opcode, unsigned modrm)
{
    auto between = [modrm](unsigned a, unsigned b) { return modrm >= a && modrm <= b; };
    switch (opcode) {
    case 0xD9: return between(0xD1, 0xDF) || modrm == 0xE2 || modrm == 0xE3 || modrm == 0xE6 || modrm == 0xE7 || modrm == 0xEF;
    case 0xDA: return between(0xE0, 0xE8) || between(0xEA, 0xFF);
    case 0xDB: return modrm == 0xE0 || modrm == 0xE1 || between(0xE4, 0xE7) || between(0xF8, 0xFF);
    case 0xDC: return between(0xD0, 0xDF);
    case 0xDD: return between(0xC8, 0xCF) || between(0xF0, 0xFF);
    case 0xDE: return between(0xD0, 0xD8) || between(0xDA, 0xDF);
    case 0xDF: return between(0xC0, 0xDF) || between(0xE1, 0xE7) || between(0xF8, 0xFF);
    default: return false;
    }
}

// Memory forms of the x87 escapes by reg field, bit n for reg n.
constexpr uint8_t invalid_x87_memory_regs(unsigned opcode)
{
    switch (opcode) {
    case 0xD9: return 1u << 1;
    // This mask is 0x52. Token 0x20DB has ModRM 0x20, a memory form with reg 4, and bit 4 of 0x52
    // is set, so it is invalid.
    case 0xDB: return 1u << 1 | 1u << 4 | 1u << 6;
    case 0xDD: return 1u << 1 | 1u << 5;
    case 0xDF: return 1u << 1;
    default: return 0;
    }
}

constexpr bool invalid(unsigned token)
{
    // For opcodes without a ModRM byte the high byte is unrelated to validity, and they must end
    // in a case that ignores it.
    const unsigned opcode = token & 0xFF, modrm = token >> 8;
    const unsigned mod = modrm >> 6, reg = (modrm >> 3) & 7;
    const bool register_form = mod == 3;
    switch (opcode) {
    case 0x0F: return !in(two_byte_opcodes, std::size(two_byte_opcodes), modrm);
    case 0xD6: return true;
    // BOUND, LEA, LES and LDS need a memory operand.
    case 0x62: case 0x8D: case 0xC4: case 0xC5: return register_form;
    case 0x8C: return reg >= 6;
    // There are six segment registers, and reg 1 is CS, which MOV cannot load.
    case 0x8E: return reg == 1 || reg >= 6;
    case 0x8F: case 0xC6: case 0xC7: return reg != 0;
    case 0xC0: case 0xC1: case 0xD0: case 0xD1: case 0xD2: case 0xD3: return reg == 6;
    case 0xF6: case 0xF7: return reg == 1;
    case 0xFE: return reg >= 2;
    case 0xFF: return reg == 7;
    case 0xD9: case 0xDA: case 0xDB: case 0xDC: case 0xDD: case 0xDE: case 0xDF:
        return register_form ? invalid_x87_register_form(opcode, modrm) : (invalid_x87_memory_regs(opcode) >> reg) & 1;
    default: return false;
    }
}

// One bit per token, 1024 words of 64. Token 0x20DB is 8411, so it sits in word 131 at bit 27. The
// lookup must split the token in the same way.
const std::array<uint64_t, 1024> invalid_bits = [] {
    std::array<uint64_t, 1024> bits{};
    for (unsigned t = 0; t < 65536; t++)
        if (invalid(t))
            bits[t >> 6] |= 1ull << (t & 63);
    return bits;
}();

} // namespace

bool token_is_invalid(uint16_t token) { return (invalid_bits[token >> 6] >> (token & 63)) & 1; }

bool opcode_is_one_byte(uint8_t opcode) { return in(one_byte_opcodes, std::size(one_byte_opcodes), opcode); }

} // namespace i386
