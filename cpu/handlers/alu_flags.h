#pragma once

// Arithmetic with the guest's flags: the flag byte is the image LAHF gives
// of the host's own flags (CF 0, PF 2, AF 4, ZF 6, SF 7, bit 1 set), so on
// an x86-64 host the operation itself computes it.

#include <cstdint>

#include "cpu/i386.h"
#include "cpu/run_core.h"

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
// stored only once the write has gone through. The flags are the pair as
// the register block holds it (OF in bit 0, the flag byte in bits 8-15,
// bits 16-31 whatever the host's register held), so that the host's image
// is stored as it comes.
struct arith_result_t {
    arith_result_t() = default;
    constexpr arith_result_t(uint32_t value, uint8_t arith, uint8_t of) : value(value), pair(uint32_t(arith) << 8 | of) {}
    static constexpr arith_result_t from_pair(uint32_t value, uint32_t pair)
    {
        arith_result_t result;
        result.value = value;
        result.pair = pair;
        return result;
    }
    constexpr uint8_t arith() const { return uint8_t(pair >> 8); }  // the flag byte
    constexpr uint8_t of() const { return uint8_t(pair); }
    uint32_t value;
    uint32_t pair;
};

[[gnu::always_inline]] inline void store_flag_pair(i386_t* cpu, uint32_t pair)
{
    cpu->set_flag_pair(pair);
}

[[gnu::always_inline]] inline void store_flags(i386_t* cpu, const arith_result_t& result)
{
    store_flag_pair(cpu, result.pair);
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

// The same through the host's own instruction, after the flag pair
// `pair_in` (CF its bit 8, AF bit 12): the flags the i386 defines agree bit
// for bit; AF after a logic operation, which the host leaves undefined
// too, is the kept one.
template <op_t op, unsigned bits>
inline arith_result_t pair_image(uint32_t a, uint32_t b, uint32_t pair_in)
{
#if defined(__x86_64__)
    uint32_t pair;
    // Only ADC and SBB take the carry in, so only they name it: an input
    // operand costs a register load even where the text leaves it unused.
#define VX_ALU_FORM(insn, pre, ...)                                                                 \
    do {                                                                                          \
        if constexpr (bits == 32)                                                                 \
            asm(pre insn "l %k[b], %k[a]\n\tlahf\n\tseto %%al"                                     \
                : [a] "+r"(a), "=a"(pair)                                                         \
                : [b] "r"(b) __VA_ARGS__                                                            \
                : "cc");                                                                          \
        else if constexpr (bits == 16)                                                            \
            asm(pre insn "w %w[b], %w[a]\n\tlahf\n\tseto %%al"                                     \
                : [a] "+r"(a), "=a"(pair)                                                         \
                : [b] "r"(b) __VA_ARGS__                                                            \
                : "cc");                                                                          \
        else                                                                                      \
            asm(pre insn "b %b[b], %b[a]\n\tlahf\n\tseto %%al"                                     \
                : [a] "+q"(a), "=a"(pair)                                                         \
                : [b] "q"(b) __VA_ARGS__                                                            \
                : "cc");                                                                          \
    } while (0)
#define VX_ALU(insn) VX_ALU_FORM(insn, "")
    // CF := the guest's, bit 8 of the pair.
#define VX_ALU_CARRY(insn) VX_ALU_FORM(insn, "btl $8, %k[c]\n\t", , [c] "r"(pair_in))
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
    if constexpr (is_logic<op>)
        pair = (pair & ~0x1000u) | (pair_in & 0x1000u);
    return arith_result_t::from_pair(a & width_mask<bits>, pair);
#else
    return portable_image<op, bits>(a, b, uint8_t(pair_in >> 8));
#endif
}

// The same after the flag byte `flags_in`.
template <op_t op, unsigned bits>
inline arith_result_t arith_image(uint32_t a, uint32_t b, uint8_t flags_in)
{
    return pair_image<op, bits>(a, b, uint32_t(flags_in) << 8);
}

// ADD and SUB depend on no flag before them.
template <op_t op, unsigned bits>
    requires(op == op_t::add || op == op_t::sub)
inline arith_result_t arith_image(uint32_t a, uint32_t b)
{
    return pair_image<op, bits>(a, b, 0);
}

template <op_t op, unsigned bits>
inline uint32_t arith(i386_t* cpu, uint32_t a, uint32_t b)
{
    const arith_result_t result = pair_image<op, bits>(a, b, cpu->flag_pair());
    store_flags(cpu, result);
    return result.value;
}

// The operation on its destination in place, as the host instruction's
// memory operand: no load of it and no store of the result beside the
// operation. `destination` is a register's bytes in the register block
// (run::register_bytes) or a paged operand's on its RAM page.
template <op_t op, unsigned bits, bool writes>
[[gnu::always_inline]] inline void arith_in_place(i386_t* cpu, uint8_t* destination, uint32_t b)
{
#if defined(__x86_64__)
    // Without the write, only CMP: SUB that keeps the operand.
    static_assert(writes || op == op_t::sub);
    using word_t = guest_word_t<bits>;
    // A pointer, not a reference: the operand may lie at any address, and
    // only the host instruction touches it.
    word_t* const a = reinterpret_cast<word_t*>(destination);
    // The flag pair as a word: CF is its bit 8.
    const uint32_t& flags = *reinterpret_cast<const uint32_t*>(&cpu->flags_of);
    const uint8_t flags_in = is_logic<op> ? cpu->flag_byte() : 0;
    // The host's register above the pair is stored with it: no reader
    // looks there.
    uint32_t pair;
#define VX_IN_PLACE_FORM(pre, insn, suffix, width, constraint)                                    \
    do {                                                                                          \
        if constexpr (writes)                                                                     \
            asm(pre insn suffix " %" width "[b], %[a]\n\tlahf\n\tseto %%al"                          \
                : [a] "+m"(*a), "=a"(pair)                                                        \
                : [b] constraint(word_t(b)), [f] "m"(flags)                                       \
                : "cc");                                                                          \
        else                                                                                      \
            asm("cmp" suffix " %" width "[b], %[a]\n\tlahf\n\tseto %%al"                            \
                : "=a"(pair)                                                                      \
                : [a] "m"(*a), [b] constraint(word_t(b)), [f] "m"(flags)                          \
                : "cc");                                                                          \
    } while (0)
#define VX_IN_PLACE(pre, insn)                                                                    \
    do {                                                                                          \
        if constexpr (bits == 32) VX_IN_PLACE_FORM(pre, insn, "l", "k", "r");                      \
        else if constexpr (bits == 16) VX_IN_PLACE_FORM(pre, insn, "w", "w", "r");                 \
        else VX_IN_PLACE_FORM(pre, insn, "b", "b", "q");                                           \
    } while (0)
    if constexpr (op == op_t::add) VX_IN_PLACE("", "add");
    else if constexpr (op == op_t::or_) VX_IN_PLACE("", "or");
    else if constexpr (op == op_t::adc) VX_IN_PLACE("btl $8, %[f]\n\t", "adc");
    else if constexpr (op == op_t::sbb) VX_IN_PLACE("btl $8, %[f]\n\t", "sbb");
    else if constexpr (op == op_t::and_) VX_IN_PLACE("", "and");
    else if constexpr (op == op_t::sub) VX_IN_PLACE("", "sub");
    else VX_IN_PLACE("", "xor");
#undef VX_IN_PLACE
#undef VX_IN_PLACE_FORM
    if constexpr (is_logic<op>)
        pair = (pair & ~0x1000u) | uint32_t(flags_in & 0x10) << 8;
    store_flag_pair(cpu, pair);
#else
    const uint32_t a = load_host<bits>(destination);
    const arith_result_t result = portable_image<op, bits>(a, b, cpu->flag_byte());
    if constexpr (writes)
        store_host<bits>(destination, result.value);
    store_flags(cpu, result);
#endif
}

// INC and DEC keep CF: the host's is loaded with the guest's first, so
// that LAHF gives the whole flag byte.
template <bool increment, unsigned bits>
[[gnu::always_inline]] inline void step_in_place(i386_t* cpu, uint8_t* destination)
{
#if defined(__x86_64__)
    using word_t = guest_word_t<bits>;
    // A pointer, not a reference: the operand may lie at any address, and
    // only the host instruction touches it.
    word_t* const a = reinterpret_cast<word_t*>(destination);
    const uint32_t& flags = *reinterpret_cast<const uint32_t*>(&cpu->flags_of);
    uint32_t pair;
#define VX_STEP(insn)                                                                             \
    asm("btl $8, %[f]\n\t" insn " %[a]\n\tlahf\n\tseto %%al" : [a] "+m"(*a), "=a"(pair) : [f] "m"(flags) : "cc")
    if constexpr (increment) {
        if constexpr (bits == 32) VX_STEP("incl");
        else if constexpr (bits == 16) VX_STEP("incw");
        else VX_STEP("incb");
    } else {
        if constexpr (bits == 32) VX_STEP("decl");
        else if constexpr (bits == 16) VX_STEP("decw");
        else VX_STEP("decb");
    }
#undef VX_STEP
    store_flag_pair(cpu, pair);
#else
    constexpr uint32_t mask = width_mask<bits>;
    const uint32_t r = (load_host<bits>(destination) + (increment ? 1 : mask)) & mask;
    const uint32_t low = r & 0xF;
    const bool half = increment ? low == 0 : low == 0xF;
    const uint32_t edge = increment ? 1u << (bits - 1) : (1u << (bits - 1)) - 1;
    const uint8_t arith = uint8_t(result_flags<bits>(r) | (half ? 0x10 : 0) | (cpu->flag_byte() & 1));
    store_host<bits>(destination, r);
    store_flag_pair(cpu, uint32_t(arith) << 8 | (r == edge));
#endif
}

// The same on a register. A 16-bit one is operated on in a host register
// and stored as its whole 32-bit slot: a 16-bit store into the slot would
// make the next read of the register a slow or failed forward.
template <op_t op, unsigned bits, bool writes>
[[gnu::always_inline]] inline void arith_on_register(i386_t* cpu, unsigned r, uint32_t b)
{
#if defined(__x86_64__)
    if constexpr (bits == 16) {
        static_assert(writes || op == op_t::sub);
        uint32_t slot = cpu->regs[r];
        const uint32_t& flags = *reinterpret_cast<const uint32_t*>(&cpu->flags_of);
        const uint8_t flags_in = is_logic<op> ? cpu->flag_byte() : 0;
        uint32_t pair;
#define VX_ON_REGISTER(pre, insn)                                                                 \
    asm(pre insn "w %w[b], %w[a]\n\tlahf\n\tseto %%al"                                            \
        : [a] "+r"(slot), "=a"(pair)                                                              \
        : [b] "r"(uint16_t(b)), [f] "m"(flags)                                                    \
        : "cc")
        if constexpr (!writes) VX_ON_REGISTER("", "cmp");
        else if constexpr (op == op_t::add) VX_ON_REGISTER("", "add");
        else if constexpr (op == op_t::or_) VX_ON_REGISTER("", "or");
        else if constexpr (op == op_t::adc) VX_ON_REGISTER("btl $8, %[f]\n\t", "adc");
        else if constexpr (op == op_t::sbb) VX_ON_REGISTER("btl $8, %[f]\n\t", "sbb");
        else if constexpr (op == op_t::and_) VX_ON_REGISTER("", "and");
        else if constexpr (op == op_t::sub) VX_ON_REGISTER("", "sub");
        else VX_ON_REGISTER("", "xor");
#undef VX_ON_REGISTER
        if constexpr (writes)
            cpu->regs[r] = slot;
        if constexpr (is_logic<op>)
            pair = (pair & ~0x1000u) | uint32_t(flags_in & 0x10) << 8;
        store_flag_pair(cpu, pair);
        return;
    }
#endif
    arith_in_place<op, bits, writes>(cpu, run::register_bytes<bits>(cpu, r), b);
}

template <bool increment, unsigned bits>
[[gnu::always_inline]] inline void step_on_register(i386_t* cpu, unsigned r)
{
#if defined(__x86_64__)
    if constexpr (bits == 16) {
        uint32_t slot = cpu->regs[r];
        const uint32_t& flags = *reinterpret_cast<const uint32_t*>(&cpu->flags_of);
        uint32_t pair;
        if constexpr (increment)
            asm("btl $8, %[f]\n\tincw %w[a]\n\tlahf\n\tseto %%al" : [a] "+r"(slot), "=a"(pair) : [f] "m"(flags) : "cc");
        else
            asm("btl $8, %[f]\n\tdecw %w[a]\n\tlahf\n\tseto %%al" : [a] "+r"(slot), "=a"(pair) : [f] "m"(flags) : "cc");
        cpu->regs[r] = slot;
        store_flag_pair(cpu, pair);
        return;
    }
#endif
    step_in_place<increment, bits>(cpu, run::register_bytes<bits>(cpu, r));
}

} // namespace i386::alu
