#pragma once

// What the x87 handler families share: the register stack, the memory
// formats, the operand paths and the arithmetic under the precision rule.
//
// The registers are host doubles computed with scalar SSE in the guest's
// rounding mode (cpu/x87_rounding.h). The handlers record no exception but
// ZE; operations on empty registers use the stale double of the slot.
#pragma STDC FENV_ACCESS ON
#pragma clang fp contract(off)

#include <bit>
#include <cstring>
#include <utility>

#include <emmintrin.h>

#include "cpu/handlers/families.h"
#include "cpu/x87_classify.h"
#include "cpu/x87_convert.h"
#include "cpu/x87_formats.h"
#include "cpu/x87_rounding.h"

namespace i386::x87 {

namespace st = fpu_status;

// --- The register stack. ---

[[gnu::always_inline]] inline unsigned slot(const i386_t* cpu, unsigned i) { return (cpu->fpu_top + i) & 7; }
[[gnu::always_inline]] inline double& reg(i386_t* cpu, unsigned i) { return cpu->fpu_st[slot(cpu, i)]; }
[[gnu::always_inline]] inline void mark(i386_t* cpu, unsigned i) { cpu->fpu_valid |= uint8_t(1u << slot(cpu, i)); }

[[gnu::always_inline]] inline void push(i386_t* cpu, double value)
{
    const unsigned top = (cpu->fpu_top - 1) & 7;
    cpu->fpu_st[top] = value;
    cpu->fpu_valid |= uint8_t(1u << top);
    cpu->fpu_top = uint8_t(top);
}

[[gnu::always_inline]] inline void pop(i386_t* cpu)
{
    cpu->fpu_valid &= uint8_t(~(1u << cpu->fpu_top));
    cpu->fpu_top = uint8_t((cpu->fpu_top + 1) & 7);
}

[[gnu::always_inline]] inline bool single_precision(const i386_t* cpu) { return !(cpu->fpu_cw & 0x200); }

// The status word as the guest reads it.
[[gnu::always_inline]] inline uint16_t status_word(const i386_t* cpu)
{
    return uint16_t(cpu->fpu_sw | (cpu->fpu_top & 7) << 11);
}

// --- Comparisons: C3 C2 C0 at bits 14, 10, 8; the same pattern >> 8 is
// ZF PF CF of the arithmetic-flags byte. ---

inline constexpr uint16_t compare_mask = st::c3 | st::c2 | st::c0;

[[gnu::always_inline]] inline uint16_t compare(double a, double b)
{
    if (a > b)
        return 0;
    if (a < b)
        return st::c0;
    if (a == b)
        return st::c3;
    return compare_mask;
}

[[gnu::always_inline]] inline void set_condition(i386_t* cpu, uint16_t pattern)
{
    cpu->fpu_sw = uint16_t((cpu->fpu_sw & ~compare_mask) | pattern);
}

[[gnu::always_inline]] inline void set_eflags_from(i386_t* cpu, uint16_t pattern)
{
    cpu->set_flag_pair(uint32_t(i386_registers_t::arith_store(pattern >> 8)) << 8);
}

// FCOM, FUCOM, FCOMI and FUCOMI ST(i) and their popping forms: the pattern
// goes to C3 C2 C0 or, for the FCOMI family, to ZF PF CF (SF, AF and OF
// cleared); ST(0) at the end is marked valid.
template <class B, unsigned i, bool popping, bool to_eflags = false>
run::result_t compare_register(VX_PARAMS)
{
    const uint16_t pattern = compare(reg(cpu, 0), reg(cpu, i));
    if constexpr (to_eflags)
        set_eflags_from(cpu, pattern);
    else
        set_condition(cpu, pattern);
    if constexpr (popping)
        pop(cpu);
    mark(cpu, 0);
    VX_NEXT(B);
}

// FCOMPP (DE D9) and FUCOMPP (DA E9): ST(0) with ST(1), two pops.
template <class B>
run::result_t compare_pop_twice(VX_PARAMS)
{
    set_condition(cpu, compare(reg(cpu, 0), reg(cpu, 1)));
    pop(cpu);
    pop(cpu);
    VX_NEXT(B);
}

// --- Arithmetic. `first` OP `second`, the first operand's NaN winning over
// the second's (the host could commute the operation). ---

enum class op_t : uint8_t { add, mul, sub, div };

template <op_t op, class T>
[[gnu::always_inline]] inline T operate(T a, T b)
{
    if (a != a)
        return a + T(0);  // quietened, sign and payload kept
    if (b != b)
        return b + T(0);
    if constexpr (op == op_t::add)
        return a + b;
    else if constexpr (op == op_t::mul)
        return a * b;
    else if constexpr (op == op_t::sub)
        return a - b;
    else
        return a / b;
}

// The result under the precision rule; a division by zero, in the precision
// of the division, sets ZE (a NaN divisor is not zero).
template <op_t op>
[[gnu::always_inline]] inline double arithmetic(i386_t* cpu, double first, double second)
{
    if (single_precision(cpu)) [[unlikely]] {
        const float a = float(first), b = float(second);
        if constexpr (op == op_t::div)
            if (b == 0.0f)
                cpu->fpu_sw |= st::ze;
        return double(operate<op>(a, b));
    }
    if constexpr (op == op_t::div)
        if (second == 0.0)
            cpu->fpu_sw |= st::ze;
    return operate<op>(first, second);
}

// The members of the arithmetic template by reg field: 0 add, 1 mul, 4 sub,
// 5 subr, 6 div, 7 divr. `reversed` members take the other operand first.
template <unsigned reg>
struct member_t {
    static constexpr op_t op = reg == 0 ? op_t::add : reg == 1 ? op_t::mul : reg < 6 ? op_t::sub : op_t::div;
    static constexpr bool commutative = reg < 2;
    static constexpr bool reversed = reg == 5 || reg == 7;
};

// --- Memory formats: their width and the conversions both ways. ---

// A memory operand's bytes, low first.
struct raw_t {
    uint64_t low = 0;
    uint16_t high = 0;
};

struct m16int {
    static constexpr unsigned bytes = 2;
    static double load(raw_t raw) { return double(int16_t(raw.low)); }
    // The 32-bit conversion, then signed saturation (its indefinite included).
    static raw_t store(double value)
    {
        const int32_t v = _mm_cvtsd_si32(_mm_set_sd(value));
        return {uint16_t(v > 32767 ? 32767 : v < -32768 ? -32768 : v)};
    }
};

struct m32int {
    static constexpr unsigned bytes = 4;
    static double load(raw_t raw) { return double(int32_t(raw.low)); }
    static raw_t store(double value) { return {uint32_t(_mm_cvtsd_si32(_mm_set_sd(value)))}; }
};

struct m64int {
    static constexpr unsigned bytes = 8;
    static double load(raw_t raw) { return double(int64_t(raw.low)); }
    static raw_t store(double value) { return {uint64_t(_mm_cvtsd_si64(_mm_set_sd(value)))}; }
};

struct m32real {
    static constexpr unsigned bytes = 4;
    static double load(raw_t raw) { return double(std::bit_cast<float>(uint32_t(raw.low))); }
    static raw_t store(double value) { return {std::bit_cast<uint32_t>(float(value))}; }
};

struct m64real {
    static constexpr unsigned bytes = 8;
    static double load(raw_t raw) { return std::bit_cast<double>(raw.low); }
    static raw_t store(double value) { return {std::bit_cast<uint64_t>(value)}; }
};

struct m80real {
    static constexpr unsigned bytes = 10;
    static double load(raw_t raw) { return f80_to_double_nearest(raw.low, raw.high); }
    static raw_t store(double value)
    {
        const f80_t image = f80_t::from_double(value);
        return {image.significand, image.sign_exponent};
    }
};

struct m80bcd {
    static constexpr unsigned bytes = 10;
    static double load(raw_t raw) { return bcd_to_double(raw.low, raw.high); }
    static raw_t store(double value)
    {
        const bcd_image_t image = double_to_bcd(value);
        return {image.low, image.top};
    }
};

// --- Operand paths. The `try_` forms are the inline fast path (false: take
// the slow twin, nothing done); the full forms take the record path with a
// fault test after each part, parts in ascending address order. ---

template <class B, unsigned bytes>
[[gnu::always_inline]] inline bool try_read(i386_t* cpu, uint32_t linear, raw_t& raw)
{
    const uint8_t* at;
    if constexpr (B::flat) {
        at = cpu->guest_space() + linear;
    } else {
        at = run::detail::ram_bytes<bytes>(cpu, linear);
        if (!at) [[unlikely]]
            return false;
    }
    if constexpr (bytes == 2) {
        raw.low = load_host<16>(at);
    } else if constexpr (bytes == 4) {
        raw.low = load_host<32>(at);
    } else {
        raw.low = load_host64(at);
        if constexpr (bytes == 10)
            raw.high = uint16_t(load_host<16>(at + 8));
    }
    return true;
}

template <class B, unsigned bytes>
inline bool read(i386_t* cpu, uint32_t linear, raw_t& raw)
{
    uint32_t low, high;
    if constexpr (bytes == 2 || bytes == 4) {
        if (!run::data_read<B, bytes * 8>(cpu, linear, low))
            return false;
        raw.low = low;
    } else if constexpr (bytes == 8) {
        if (!run::data_read_pair<B, 32>(cpu, linear, low, high))
            return false;
        raw.low = low | uint64_t(high) << 32;
    } else {
        run::m80_t value;
        if (!run::data_read_m80<B>(cpu, linear, value))
            return false;
        raw = {value.low | uint64_t(value.middle) << 32, value.top};
    }
    return true;
}

template <class B, unsigned bytes>
[[gnu::always_inline]] inline bool try_write(i386_t* cpu, uint32_t linear, raw_t raw)
{
    uint8_t* at;
    if constexpr (B::flat) {
        // Parts low first, kept apart, so that a hole under an upper part
        // leaves the lower ones written, as on the record path.
        at = cpu->guest_space() + linear;
        if constexpr (bytes == 2 || bytes == 4) {
            store_host<bytes * 8>(at, uint32_t(raw.low));
        } else {
            store_host<32>(at, uint32_t(raw.low));
            std::atomic_signal_fence(std::memory_order_seq_cst);
            store_host<32>(at + 4, uint32_t(raw.low >> 32));
            if constexpr (bytes == 10) {
                std::atomic_signal_fence(std::memory_order_seq_cst);
                store_host<16>(at + 8, raw.high);
            }
        }
        return true;
    } else {
        at = run::detail::ram_bytes<bytes>(cpu, linear);
        if (!at) [[unlikely]]
            return false;
        if constexpr (bytes == 2 || bytes == 4) {
            store_host<bytes * 8>(at, uint32_t(raw.low));
        } else {
            store_host64(at, raw.low);
            if constexpr (bytes == 10)
                store_host<16>(at + 8, raw.high);
        }
        return true;
    }
}

template <class B, unsigned bytes>
inline bool write(i386_t* cpu, uint32_t linear, raw_t raw)
{
    if constexpr (bytes == 2 || bytes == 4)
        return run::data_write<B, bytes * 8>(cpu, linear, uint32_t(raw.low));
    else if constexpr (bytes == 8)
        return run::data_write_pair<B, 32>(cpu, linear, uint32_t(raw.low), uint32_t(raw.low >> 32));
    else
        return run::data_write_m80<B>(cpu, linear, {uint32_t(raw.low), uint32_t(raw.low >> 32), raw.high});
}

// --- Memory bodies, entered from `run::memory_operand` with the access
// address in `token`. An operation `Op` has `Op::bytes` and either
// `apply(cpu, raw)` (after the read) or `image(cpu)` and `after(cpu)`
// (the value written, then what follows the last write). ---

template <class B, class Op, bool slow = false>
run::result_t read_body(VX_PARAMS)
{
    raw_t raw;
    if constexpr (slow) {
        if (!read<B, Op::bytes>(cpu, token, raw))
            VX_FAULT(B);
    } else if (!try_read<B, Op::bytes>(cpu, token, raw)) [[unlikely]] {
        if constexpr (!B::flat)
            VX_JUMP((read_body<B, Op, true>));
    }
    Op::apply(cpu, raw);
    VX_NEXT(B);
}

template <class B, class Op, bool slow = false>
run::result_t write_body(VX_PARAMS)
{
    const raw_t raw = Op::image(cpu);
    if constexpr (slow) {
        if (!write<B, Op::bytes>(cpu, token, raw))
            VX_FAULT(B);
    } else if (!try_write<B, Op::bytes>(cpu, token, raw)) [[unlikely]] {
        if constexpr (!B::flat)
            VX_JUMP((write_body<B, Op, true>));
    }
    Op::after(cpu);
    VX_NEXT(B);
}

// --- Binding. ---

// The 24 memory forms (mod 0-2, rm 0-7) of `opcode` with `reg`.
template <class B, uint8_t opcode, unsigned reg, run::handler_t body>
void bind_memory(token_map_t& map)
{
    [&]<unsigned... n>(std::integer_sequence<unsigned, n...>) {
        (map.set(uint16_t(opcode | ((n / 8) << 6 | reg << 3 | n % 8) << 8),
                 run::memory_operand<B, ((n / 8) << 6 | reg << 3 | n % 8), body>),
         ...);
    }(std::make_integer_sequence<unsigned, 24>{});
}

// The eight register forms `opcode` `base`+i; `handler` maps
// std::integral_constant<unsigned, i> to the handler of i.
template <uint8_t opcode, uint8_t base, class F>
void bind_row(token_map_t& map, F handler)
{
    [&]<unsigned... i>(std::integer_sequence<unsigned, i...>) {
        (map.set(uint16_t(opcode | (base + i) << 8), handler(std::integral_constant<unsigned, i>{})), ...);
    }(std::make_integer_sequence<unsigned, 8>{});
}

} // namespace i386::x87
