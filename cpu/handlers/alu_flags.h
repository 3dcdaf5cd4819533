#pragma once

// Arithmetic with the guest's flags: the flag byte is the image LAHF gives
// of the host's own flags (CF 0, PF 2, AF 4, ZF 6, SF 7, bit 1 set), so on
// an x86-64 host the operation itself computes it.

#include <cstdint>

#include "cpu/i386.h"

namespace i386::alu {

// The seven operations in the order of the group opcodes' reg field (CMP,
// the eighth, is SUB without the write).
enum class op_t : uint8_t { add, or_, adc, sbb, and_, sub, xor_ };

template <op_t op>
inline constexpr bool is_logic = op == op_t::or_ || op == op_t::and_ || op == op_t::xor_;
template <op_t op>
inline constexpr bool takes_carry = op == op_t::adc || op == op_t::sbb;

template <unsigned bits>
inline constexpr uint32_t width_mask = bits == 32 ? 0xFFFFFFFF : (1u << bits) - 1;

// Flags of a result computed without host flags.
template <unsigned bits>
inline constexpr uint8_t result_flags(uint32_t r)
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

// The operation by its definition; `flags_in` is the flag byte before it,
// of which ADC and SBB take CF and OR, AND and XOR keep AF (which the i386
// leaves undefined there: keeping it gives one answer on every host).
// The carry is added wide, never folded into the source, which would lose
// it when the source is all ones.
template <op_t op, unsigned bits>
inline constexpr arith_result_t portable_image(uint32_t a, uint32_t b, uint8_t flags_in)
{
    constexpr uint32_t mask = width_mask<bits>;
    a &= mask;
    b &= mask;
    const uint64_t carry_in = takes_carry<op> ? flags_in & 1 : 0;
    if constexpr (is_logic<op>) {
        const uint32_t r = op == op_t::or_ ? a | b : op == op_t::and_ ? a & b : a ^ b;
        return {r, uint8_t(result_flags<bits>(r) | (flags_in & 0x10)), 0};
    } else {
        constexpr bool adds = op == op_t::add || op == op_t::adc;
        const uint64_t wide = adds ? uint64_t(a) + b + carry_in : uint64_t(a) - b - carry_in;
        const uint32_t r = uint32_t(wide) & mask;
        const uint32_t sign_flip = adds ? ~(a ^ b) & (a ^ r) : (a ^ b) & (a ^ r);
        return {r, uint8_t(result_flags<bits>(r) | ((a ^ b ^ r) & 0x10) | ((wide >> bits) & 1)),
                uint8_t((sign_flip >> (bits - 1)) & 1)};
    }
}

// The same through the host's own instruction: the flags the i386 defines
// agree bit for bit; AF after a logic operation, which the host leaves
// undefined too, is the kept one.
template <op_t op, unsigned bits>
inline arith_result_t arith_image(uint32_t a, uint32_t b, uint8_t flags_in)
{
#if defined(__x86_64__)
    uint16_t image;
    uint8_t overflow;
    // Only ADC and SBB take the carry in, so only they name it: an input
    // operand costs a register load even where the text leaves it unused.
#define VX_ALU_FORM(insn, pre, ...)                                                                 \
    do {                                                                                          \
        if constexpr (bits == 32)                                                                 \
            asm(pre insn "l %k[b], %k[a]\n\tlahf\n\tseto %b[o]"                                  \
                : [a] "+r"(a), "=a"(image), [o] "=q"(overflow)                                    \
                : [b] "r"(b) __VA_ARGS__                                                            \
                : "cc");                                                                          \
        else if constexpr (bits == 16)                                                            \
            asm(pre insn "w %w[b], %w[a]\n\tlahf\n\tseto %b[o]"                                  \
                : [a] "+r"(a), "=a"(image), [o] "=q"(overflow)                                    \
                : [b] "r"(b) __VA_ARGS__                                                            \
                : "cc");                                                                          \
        else                                                                                      \
            asm(pre insn "b %b[b], %b[a]\n\tlahf\n\tseto %b[o]"                                  \
                : [a] "+q"(a), "=a"(image), [o] "=q"(overflow)                                    \
                : [b] "q"(b) __VA_ARGS__                                                            \
                : "cc");                                                                          \
    } while (0)
#define VX_ALU(insn) VX_ALU_FORM(insn, "")
    // CF := bit 0 of the guest's flag byte.
#define VX_ALU_CARRY(insn) VX_ALU_FORM(insn, "btl $0, %k[c]\n\t", , [c] "r"(uint32_t(flags_in)))
    if constexpr (op == op_t::add) VX_ALU("add");
    else if constexpr (op == op_t::or_) VX_ALU("or");
    else if constexpr (op == op_t::adc) VX_ALU_CARRY("adc");
    else if constexpr (op == op_t::sbb) VX_ALU_CARRY("sbb");
    else if constexpr (op == op_t::and_) VX_ALU("and");
    else if constexpr (op == op_t::sub) VX_ALU("sub");
    else VX_ALU("xor");
#undef VX_ALU_CARRY
#undef VX_ALU
#undef VX_ALU_FORM
    uint8_t arith = uint8_t(image >> 8);
    if constexpr (is_logic<op>)
        arith = uint8_t((arith & ~0x10) | (flags_in & 0x10));
    return {a & width_mask<bits>, arith, overflow};
#else
    return portable_image<op, bits>(a, b, flags_in);
#endif
}

// ADD and SUB depend on no flag before them.
template <op_t op, unsigned bits>
    requires(op == op_t::add || op == op_t::sub)
inline arith_result_t arith_image(uint32_t a, uint32_t b)
{
    return arith_image<op, bits>(a, b, 0);
}

template <op_t op, unsigned bits>
inline uint32_t arith(i386_t* cpu, uint32_t a, uint32_t b)
{
    const arith_result_t result = arith_image<op, bits>(a, b, cpu->flags_arith);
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
    // The host's CF is loaded with the guest's first, which INC and DEC
    // keep, so that LAHF gives the whole flag byte.
    const uint32_t flags_in = cpu->flags_arith;
#define VX_STEP(insn, width)                                                                      \
    asm("btl $0, %k[c]\n\t" insn " %" width "[a]\n\tlahf\n\tseto %b[o]"                         \
        : [a] "+r"(a), "=a"(image), [o] "=q"(overflow)                                            \
        : [c] "r"(flags_in)                                                                       \
        : "cc")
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
    cpu->flags_arith = uint8_t(image >> 8);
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
