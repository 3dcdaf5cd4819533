#pragma once

// Arithmetic with the guest's flags: the flag byte is the image LAHF gives
// of the host's own flags (CF 0, PF 2, AF 4, ZF 6, SF 7, bit 1 set), so on
// an x86-64 host the operation itself computes it.

#include <cstdint>

#include "cpu/i386.h"

namespace i386::alu {

enum class op_t : uint8_t { add, sub };

template <unsigned bits>
inline constexpr uint32_t width_mask = bits == 32 ? 0xFFFFFFFF : (1u << bits) - 1;

// Flags of a result computed without host flags.
template <unsigned bits>
inline uint8_t result_flags(uint32_t r)
{
    r &= width_mask<bits>;
    return uint8_t((r == 0 ? 0x40 : 0) | ((r >> (bits - 8)) & 0x80) |
                   (i386_registers_t::parity(uint8_t(r)) ? 0x04 : 0) | 0x02);
}

// A result with the flags it gives, not yet stored: the form a
// read-modify-write rule returns (cpu/data_access.h), so that the flags are
// stored only once the write has gone through.
struct arith_result_t {
    uint32_t value;
    uint8_t arith;  // the flag byte
    uint8_t of;
};

inline void store_flags(i386_t* cpu, const arith_result_t& result)
{
    cpu->flags_arith = result.arith;
    cpu->flags_of = result.of;
}

template <op_t op, unsigned bits>
inline arith_result_t arith_image(uint32_t a, uint32_t b)
{
#if defined(__x86_64__)
    uint16_t image;
    uint8_t overflow;
#define VX_ALU(insn, width)                                                                       \
    asm(insn " %" width "[b], %" width "[a]\n\tlahf\n\tseto %b[o]"                                \
        : [a] "+r"(a), "=a"(image), [o] "=q"(overflow)                                            \
        : [b] "r"(b)                                                                              \
        : "cc")
    if constexpr (op == op_t::add) {
        if constexpr (bits == 32) VX_ALU("addl", "k");
        else if constexpr (bits == 16) VX_ALU("addw", "w");
        else VX_ALU("addb", "b");
    } else {
        if constexpr (bits == 32) VX_ALU("subl", "k");
        else if constexpr (bits == 16) VX_ALU("subw", "w");
        else VX_ALU("subb", "b");
    }
#undef VX_ALU
    return {a & width_mask<bits>, uint8_t(image >> 8), overflow};
#else
    constexpr uint32_t mask = width_mask<bits>;
    a &= mask;
    b &= mask;
    const uint32_t r = (op == op_t::add ? a + b : a - b) & mask;
    const bool carry = op == op_t::add ? r < a : a < b;
    const uint32_t sign_flip = op == op_t::add ? (a ^ r) & (b ^ r) : (a ^ b) & (a ^ r);
    return {r, uint8_t(result_flags<bits>(r) | ((a ^ b ^ r) & 0x10) | (carry ? 1 : 0)),
            uint8_t((sign_flip >> (bits - 1)) & 1)};
#endif
}

template <op_t op, unsigned bits>
inline uint32_t arith(i386_t* cpu, uint32_t a, uint32_t b)
{
    const arith_result_t result = arith_image<op, bits>(a, b);
    store_flags(cpu, result);
    return result.value;
}

// INC and DEC keep CF.
template <bool increment, unsigned bits>
inline uint32_t step(i386_t* cpu, uint32_t a)
{
#if defined(__x86_64__)
    uint16_t image;
    uint8_t overflow;
#define VX_STEP(insn, width)                                                                      \
    asm(insn " %" width "[a]\n\tlahf\n\tseto %b[o]" : [a] "+r"(a), "=a"(image), [o] "=q"(overflow) : : "cc")
    if constexpr (increment) {
        if constexpr (bits == 32) VX_STEP("incl", "k");
        else if constexpr (bits == 16) VX_STEP("incw", "w");
        else VX_STEP("incb", "b");
    } else {
        if constexpr (bits == 32) VX_STEP("decl", "k");
        else if constexpr (bits == 16) VX_STEP("decw", "w");
        else VX_STEP("decb", "b");
    }
#undef VX_STEP
    // The host's CF is whatever it was; the guest's stays.
    cpu->flags_arith = uint8_t(((image >> 8) & ~1u) | (cpu->flags_arith & 1));
    cpu->flags_of = overflow;
    return a & width_mask<bits>;
#else
    constexpr uint32_t mask = width_mask<bits>;
    const uint32_t r = (increment ? a + 1 : a - 1) & mask;
    const uint32_t low = r & 0xF;
    const bool half = increment ? low == 0 : low == 0xF;
    const uint32_t edge = increment ? 1u << (bits - 1) : (1u << (bits - 1)) - 1;
    cpu->flags_arith = uint8_t(result_flags<bits>(r) | (half ? 0x10 : 0) | (cpu->flags_arith & 1));
    cpu->flags_of = r == edge;
    return r;
#endif
}

} // namespace i386::alu
