#pragma once

// Near control transfers: Jcc (70h-7Fh, 0F 80-8F), JMP (EBh, E9h, FF /4),
// LOOPNE, LOOPE, LOOP and JCXZ (E0h-E3h), CALL (E8h, FF /2) and RET (C3h,
// C2h).

#include <utility>

#include "cpu/handlers/families.h"
#include "cpu/handlers/modrm_forms.h"
#include "cpu/handlers/stack.h"

namespace i386 {
namespace branches {

// A near target is cut by the EIP mask alone (a relative one in
// VX_BRANCH): an o16 branch in 32-bit code keeps the whole sum, and the
// flat space is never cut.
template <class B>
inline uint32_t near_target(const i386_t* cpu, uint32_t target)
{
    if constexpr (B::flat)
        return target;
    else
        return target & cpu->eip_mask;
}

// A displacement of the operand size, sign-extended.
template <class B>
inline uint32_t extend(uint32_t displacement)
{
    return B::op == 32 ? displacement : uint32_t(int32_t(int16_t(displacement)));
}

// The pair's bits of OF, CF, ZF, CF or ZF, SF and PF: the conditions of
// one test.
inline constexpr uint32_t condition_masks[6] = {0x0001, 0x0100, 0x4000, 0x4100, 0x8000, 0x0400};

template <unsigned cc>
inline bool condition(const i386_t* cpu)
{
    bool holds;
    if constexpr ((cc >> 1) < 6) {
        holds = cpu->flag_pair_any<condition_masks[cc >> 1]>();
    } else {
        const uint32_t pair = cpu->flag_pair();
        const bool less = ((pair >> 15) ^ pair) & 1;  // SF != OF
        holds = (cc >> 1) == 6 ? less : (pair & 0x4000) || less;
    }
    return (cc & 1) ? !holds : holds;
}

// The rel8 forms: the displacement is the token's second byte, or the
// byte a handler was made for (`fixed`, see bind_short_forms), which folds
// into the target's sum: no register is spent on it, which would cost the
// handler its extension and a copy of the code pointer. (The bytes behind
// the code pointer are no source for it: an idle trap runs a token that
// memory does not hold.)
inline constexpr int in_token = 256;

inline uint32_t short_displacement(uint32_t token)
{
    return uint32_t(int32_t(int8_t(token >> 8)));
}

#define VX_SHORT_BRANCH(B, fixed)                                            \
    do {                                                                     \
        if constexpr (fixed == in_token)                                     \
            VX_BRANCH(B, short_displacement(token));                         \
        else                                                                 \
            VX_BRANCH_BY(B, int32_t(int8_t(fixed)));                         \
    } while (0)

template <class B, unsigned cc, int fixed = in_token>
run::result_t jcc_short(VX_PARAMS)
{
    if (condition<cc>(cpu))
        VX_SHORT_BRANCH(B, fixed);
    VX_NEXT_UNTAKEN(B);
}

// The displacement is read before the test, so an untaken branch still
// faults on a missing page under it.
template <class B, unsigned cc>
run::result_t jcc_near(VX_PARAMS)
{
    uint32_t displacement;
    if (!run::fetch<B, B::op / 8>(cpu, code, start, displacement))
        VX_FAULT(B);
    if (condition<cc>(cpu))
        VX_BRANCH(B, extend<B>(displacement));
    VX_NEXT_UNTAKEN(B);
}

template <class B, int fixed = in_token>
run::result_t jmp_short(VX_PARAMS)
{
    VX_SHORT_BRANCH(B, fixed);
}

template <class B>
run::result_t jmp_near(VX_PARAMS)
{
    uint32_t displacement;
    code -= 1;
    if (!run::fetch<B, B::op / 8>(cpu, code, start, displacement))
        VX_FAULT(B);
    VX_BRANCH(B, extend<B>(displacement));
}

// The counter is CX or ECX by address size; no flag changes. `zf` 0 is
// LOOPNE, 1 LOOPE, 2 LOOP.
template <class B, unsigned zf = 2>
run::result_t loop(VX_PARAMS)
{
    const uint32_t count = (run::get_reg<B::addr>(cpu, ECX) - 1) & B::addr_mask;
    run::set_reg<B::addr>(cpu, ECX, count);
    const bool zero_flag = cpu->flag_pair_any<0x4000>();
    if (count && (zf == 2 || zero_flag == bool(zf)))
        VX_SHORT_BRANCH(B, in_token);
    VX_NEXT_UNTAKEN(B);
}

template <class B>
run::result_t jcxz(VX_PARAMS)
{
    if (!(run::get_reg<B::addr>(cpu, ECX) & B::addr_mask))
        VX_SHORT_BRANCH(B, in_token);
    VX_NEXT_UNTAKEN(B);
}

// An indirect transfer polls the run flag (VX_NEAR_TRANSFER).
template <class B, unsigned r>
run::result_t jmp_register(VX_PARAMS)
{
    VX_NEAR_TRANSFER(B, near_target<B>(cpu, run::get_reg<B::op>(cpu, r)));
}

template <class B>
run::result_t jmp_memory(VX_PARAMS)
{
    uint32_t target;
    if (!run::data_read<B, B::op>(cpu, token, target))
        VX_FAULT(B);
    VX_NEAR_TRANSFER(B, near_target<B>(cpu, target));
}

// The displacement of a paged CALL, its first byte the token's second:
// the token lay on the code page, so only the displacement's end can pass
// the page's last byte (`code_end`), one compare where `try_fetch`, which
// knows no page, needs four instructions.
template <class B, unsigned bytes>
[[gnu::always_inline]] inline bool try_displacement(const i386_t* cpu, const uint8_t*& at, uint32_t& value)
{
    if constexpr (!B::flat) {
        if (reinterpret_cast<uintptr_t>(at) + (bytes - 1) > cpu->code_end) [[unlikely]]
            return false;
    }
    value = bytes == 2 ? run::load16(at) : run::load32(at);
    at += bytes;
    return true;
}

// Whether `a` equals `b`, hidden from the compiler: told, it would take
// the value it knows is equal in place of the one the code names.
[[gnu::always_inline]] inline bool opaque_equal(uintptr_t a, uintptr_t b)
{
#if defined(__x86_64__)
    bool equal;
    asm("cmpq %[b], %[a]" : "=@ccz"(equal) : [a] "r"(a), [b] "r"(b));
    return equal;
#else
    return a == b;
#endif
}

// The paged blocks of 16-bit operands record a CALL's return for the RET:
// a 16-bit store forwards to the load of the same slot only slowly, where
// a 32-bit one forwards at once.
template <class B>
inline constexpr bool records_return = !B::flat && B::op == 16;

// The twins with `slow` set take a displacement across the code page's end
// and the stack's record path, so that the fast paths make no call; they
// read no token, and are handed 0 to free its register.
template <class B, bool slow = false>
run::result_t call_near(VX_PARAMS)
{
    uint32_t displacement;
    if constexpr (!slow && !B::flat) {
        const uint8_t* at = code - 1;
        if (!try_displacement<B, B::op / 8>(cpu, at, displacement)) [[unlikely]] {
            token = 0;
            VX_JUMP((call_near<B, true>));
        }
        // Through the stack probe only the target, `at` (the return EIP is
        // formed from it at the store, the twin's code pointer taken back
        // from it) and the instruction start stay live, and ESP moves
        // before the probe: with one value more the probe's TLB path
        // spills a register in every call.
        uintptr_t there = run::branch_target(at, extend<B>(displacement));
        if constexpr (records_return<B>) {
            // Left free, the compiler sums the target after the probe and
            // keeps the code pointer beside `at`. The record goes before
            // the push: only its equality is ever used, so the record of
            // a CALL that ends in its twin names that CALL's return still.
            asm("" : "+r"(there), "+r"(at));
            cpu->return_code = reinterpret_cast<uintptr_t>(at);
        }
        if (!run::try_push_of<B, B::op, true>(cpu, [cpu, at] { return run::eip_at<B>(cpu, at); })) [[unlikely]] {
            code = at + 1 - B::op / 8;
            token = 0;
            VX_JUMP((call_near<B, true>));
        }
        VX_PAGED_BRANCH_TO(there);
    } else if constexpr (!slow) {
        const uint8_t* at = code - 1;
        if (!try_displacement<B, B::op / 8>(cpu, at, displacement) ||
            !run::try_push<B, B::op>(cpu, run::eip_at<B>(cpu, at))) [[unlikely]] {
            token = 0;
            VX_JUMP((call_near<B, true>));
        }
        code = at;
    } else {
        code -= 1;
        if (!run::fetch<B, B::op / 8>(cpu, code, start, displacement) ||
            !run::push<B, B::op>(cpu, run::eip_at<B>(cpu, code)))
            VX_FAULT(B);
    }
    VX_BRANCH(B, extend<B>(displacement));
}

// CALL ESP jumps to ESP from before the push.
template <class B, unsigned r>
run::result_t call_register(VX_PARAMS)
{
    const uint32_t target = run::get_reg<B::op>(cpu, r);
    if (!run::push<B, B::op>(cpu, run::eip_at<B>(cpu, code)))
        VX_FAULT(B);
    VX_NEAR_TRANSFER(B, near_target<B>(cpu, target));
}

template <class B>
run::result_t call_memory(VX_PARAMS)
{
    uint32_t target;
    if (!run::data_read<B, B::op>(cpu, token, target) || !run::push<B, B::op>(cpu, run::eip_at<B>(cpu, code)))
        VX_FAULT(B);
    VX_NEAR_TRANSFER(B, near_target<B>(cpu, target));
}

// The popped offset becomes EIP whole; the code fetch applies the EIP
// mask. RET imm16 releases by the stack mask, after the pop.
template <class B, bool release, bool slow = false>
run::result_t ret_near(VX_PARAMS)
{
    uint32_t bytes = 0, target;
    if constexpr (!slow) {
        const uint8_t* at = code;
        if constexpr (release) {
            at -= 1;
            if (!run::try_fetch<B, 2>(at, bytes)) [[unlikely]] {
                token = 0;
                VX_JUMP((ret_near<B, release, true>));
            }
        }
        if (!run::try_pop<B, B::op>(cpu, target, bytes)) [[unlikely]] {
            token = 0;
            VX_JUMP((ret_near<B, release, true>));
        }
        code = at;
        if constexpr (records_return<B>) {
            // The code pointer is the CALL's record where the two agree,
            // so that it waits on no load of the stack slot: the popped
            // value only confirms it, on a predicted branch.
            VX_PAGED_SPAN_TARGET(there, target);
            const uintptr_t recorded = cpu->return_code;
            if (!opaque_equal(recorded, there)) [[unlikely]] {
                code = reinterpret_cast<const uint8_t*>(there);
                VX_PAGED_ADVANCE_IN_SPAN();
            }
            code = reinterpret_cast<const uint8_t*>(recorded);
            VX_PAGED_ADVANCE_IN_SPAN();
        }
    } else {
        if constexpr (release) {
            code -= 1;
            if (!run::fetch<B, 2>(cpu, code, start, bytes))
                VX_FAULT(B);
        }
        if (!stack::read_above<B, B::op>(cpu, 0, target))
            VX_FAULT(B);
        cpu->regs[ESP] = stack::moved_pointer<B>(cpu, cpu->regs[ESP] + B::op / 8 + bytes);
    }
    VX_NEAR_TRANSFER(B, target);
}

#undef VX_SHORT_BRANCH

// The rel8 forms of `opcode`: `handler_for(std::integral_constant<int, d>)`
// names the handler of displacement byte d, or of `in_token`, which the
// blocks of mixed sizes take for all (their branches are rarer than the
// code the other 4096 handlers would add).
template <class B, uint8_t opcode, class F>
void bind_short_forms(token_map_t& map, F handler_for)
{
    if constexpr (B::op == B::addr)
        [&]<int... d>(std::integer_sequence<int, d...>) {
            (map.set(uint16_t(opcode | d << 8), handler_for(std::integral_constant<int, d>{})), ...);
        }(std::make_integer_sequence<int, 256>{});
    else
        map.set_first_byte(opcode, handler_for(std::integral_constant<int, in_token>{}));
}

} // namespace branches

template <class B>
void fill_branches(token_map_t& map)
{
    [&]<unsigned... cc>(std::integer_sequence<unsigned, cc...>) {
        (branches::bind_short_forms<B, uint8_t(0x70 + cc)>(map, [](auto d) { return branches::jcc_short<B, cc, d>; }),
         ...);
        (map.set(uint16_t(0x0F | (0x80 + cc) << 8), branches::jcc_near<B, cc>), ...);
    }(std::make_integer_sequence<unsigned, 16>{});
    branches::bind_short_forms<B, 0xEB>(map, [](auto d) { return branches::jmp_short<B, d>; });
    map.set_first_byte(0xE9, branches::jmp_near<B>);
    map.set_first_byte(0xE0, branches::loop<B, 0>);
    map.set_first_byte(0xE1, branches::loop<B, 1>);
    map.set_first_byte(0xE2, branches::loop<B>);
    map.set_first_byte(0xE3, branches::jcxz<B>);
    map.set_first_byte(0xE8, branches::call_near<B>);
    map.set_first_byte(0xC3, branches::ret_near<B, false>);
    map.set_first_byte(0xC2, branches::ret_near<B, true>);
    forms::bind_memory_forms<B, 0xFF, 2, branches::call_memory<B>>(map);
    forms::bind_register_forms<0xFF, 2>(map, [](auto r) { return branches::call_register<B, r>; });
    forms::bind_memory_forms<B, 0xFF, 4, branches::jmp_memory<B>>(map);
    forms::bind_register_forms<0xFF, 4>(map, [](auto r) { return branches::jmp_register<B, r>; });
}

} // namespace i386
