#pragma once

// Stack pushes and pops: registers (50h-5Fh), immediates (68h, 6Ah),
// PUSHA and POPA (60h, 61h), r/m (FF /6, 8F /0), the flags (9Ch, 9Dh) and
// the segment registers (06h/07h, 0Eh, 16h/17h, 1Eh/1Fh, 0F A0/A1/A8/A9).

#include <utility>

#include "cpu/handlers/families.h"
#include "cpu/handlers/modrm_forms.h"
#include "cpu/handlers/routines.h"

namespace i386 {
namespace stack {

// Each handler has a twin with the record path (`slow`) that its fast
// path tail-calls, so the fast path makes no call. The register forms'
// twins read no token, so they are handed 0 and the token's register is
// free for the fast path.

// The linear address of stack offset `offset`, taken under the stack mask.
template <class B>
inline uint32_t address(const i386_t* cpu, uint32_t offset)
{
    if constexpr (B::flat)
        return offset;
    else
        return cpu->seg[SS].base + (offset & cpu->stack_mask);
}

// ESP after the stack pointer moved to `offset`: a 16-bit stack keeps the
// upper half of ESP.
template <class B>
inline uint32_t moved_pointer(const i386_t* cpu, uint32_t offset)
{
    if constexpr (B::flat)
        return offset;
    else
        return run::esp_at_offset(cpu->regs[ESP], cpu->stack_mask, offset);
}

// The instructions of several accesses write below ESP (or read above
// it) first and commit ESP once, after their last access: a fault leaves
// ESP as it was, so the restart runs from the same pointer.
template <class B, unsigned bits>
inline bool write_below(i386_t* cpu, uint32_t depth, uint32_t value)
{
    return run::data_write<B, bits>(cpu, address<B>(cpu, cpu->regs[ESP] - depth), value);
}

template <class B, unsigned bits>
inline bool read_above(i386_t* cpu, uint32_t height, uint32_t& value)
{
    return run::data_read<B, bits>(cpu, address<B>(cpu, cpu->regs[ESP] + height), value);
}

// PUSH ESP stores the value from before the push.
template <class B, unsigned r, bool slow = false>
run::result_t push_register(VX_PARAMS)
{
    if constexpr (!slow) {
        if (!run::try_push_of<B, B::op>(cpu, [cpu] { return run::get_reg<B::op>(cpu, r); })) [[unlikely]] {
            token = 0;
            VX_JUMP((push_register<B, r, true>));
        }
    } else if (!run::push<B, B::op>(cpu, run::get_reg<B::op>(cpu, r))) {
        VX_FAULT(B);
    }
    VX_NEXT_1BYTE(B);
}

// POP ESP keeps the popped value, not the raised pointer.
template <class B, unsigned r, bool slow = false>
run::result_t pop_register(VX_PARAMS)
{
    if constexpr (!slow) {
        if (!run::try_pop_register<B, B::op>(cpu, r)) [[unlikely]] {
            token = 0;
            VX_JUMP((pop_register<B, r, true>));
        }
    } else {
        uint32_t value;
        if (!run::pop<B, B::op>(cpu, value))
            VX_FAULT(B);
        run::set_reg<B::op>(cpu, r, value);
    }
    VX_NEXT_1BYTE(B);
}

// PUSH imm8: the token's second byte, sign-extended.
template <class B>
run::result_t push_imm8(VX_PARAMS)
{
    if (!run::push<B, B::op>(cpu, uint32_t(int32_t(int8_t(token >> 8)))))
        VX_FAULT(B);
    VX_NEXT(B);
}

template <class B>
run::result_t push_imm(VX_PARAMS)
{
    uint32_t value;
    code -= 1;
    if (!run::fetch<B, B::op / 8>(cpu, code, start, value) || !run::push<B, B::op>(cpu, value))
        VX_FAULT(B);
    VX_NEXT(B);
}

// The fifth slot holds ESP from before the instruction.
template <class B>
run::result_t pusha(VX_PARAMS)
{
    constexpr uint32_t size = B::op / 8;
    for (unsigned r = 0; r < 8; r++)
        if (!write_below<B, B::op>(cpu, size * (r + 1), cpu->regs[r]))
            VX_FAULT(B);
    cpu->regs[ESP] = moved_pointer<B>(cpu, cpu->regs[ESP] - 8 * size);
    VX_NEXT_1BYTE(B);
}

// The slot of ESP is skipped; the registers change only once all eight
// reads succeeded.
template <class B>
run::result_t popa(VX_PARAMS)
{
    constexpr uint32_t size = B::op / 8;
    uint32_t values[8];
    for (unsigned r = 0; r < 8; r++)
        if (r != ESP && !read_above<B, B::op>(cpu, size * (7 - r), values[r]))
            VX_FAULT(B);
    const uint32_t esp = moved_pointer<B>(cpu, cpu->regs[ESP] + 8 * size);
    for (unsigned r = 0; r < 8; r++)
        if (r != ESP)
            run::set_reg<B::op>(cpu, r, values[r]);
    cpu->regs[ESP] = esp;
    VX_NEXT_1BYTE(B);
}

// PUSH r/m (FF /6): the operand is read with the registers as they were,
// ESP included.
template <class B, bool slow = false>
run::result_t push_memory(VX_PARAMS)
{
    uint32_t value;
    if constexpr (!slow) {
        if (!run::try_data_read<B, B::op>(cpu, token, value)) [[unlikely]]
            VX_JUMP((push_memory<B, true>));
    } else if (!run::data_read<B, B::op>(cpu, token, value)) {
        VX_FAULT(B);
    }
    if (!run::push<B, B::op>(cpu, value))
        VX_FAULT(B);
    VX_NEXT(B);
}

template <class B, unsigned r>
run::result_t push_rm_register(VX_PARAMS)
{
    if (!run::push<B, B::op>(cpu, run::get_reg<B::op>(cpu, r)))
        VX_FAULT(B);
    VX_NEXT(B);
}

// POP r/m (8F /0): the address was formed with ESP from before the pop;
// ESP rises only once the operand is written.
template <class B>
run::result_t pop_memory(VX_PARAMS)
{
    uint32_t value;
    if (!read_above<B, B::op>(cpu, 0, value) || !run::data_write<B, B::op>(cpu, token, value))
        VX_FAULT(B);
    cpu->regs[ESP] = moved_pointer<B>(cpu, cpu->regs[ESP] + B::op / 8);
    VX_NEXT(B);
}

template <class B, unsigned r>
run::result_t pop_rm_register(VX_PARAMS)
{
    uint32_t value;
    if (!run::pop<B, B::op>(cpu, value))
        VX_FAULT(B);
    run::set_reg<B::op>(cpu, r, value);
    VX_NEXT(B);
}

template <class B>
run::result_t pushf(VX_PARAMS)
{
    if (!run::push<B, B::op>(cpu, cpu->get_eflags()))
        VX_FAULT(B);
    VX_NEXT_1BYTE(B);
}

// The flags a POPF may change: at CPL above 0 in protected mode not IOPL,
// and above IOPL not IF either. It never faults; RF ends clear, VM, VIF
// and VIP keep their value.
inline uint32_t popped_flags(const i386_t* cpu, uint32_t popped, uint32_t width_mask)
{
    uint32_t changeable = 0x247FD5 & width_mask;
    if ((cpu->cr[0] & 1) && cpu->cpl) {
        changeable &= ~0x3000u;
        if (cpu->cpl > ((cpu->flags_sys >> 12) & 3))
            changeable &= ~0x200u;
    }
    return ((popped & changeable) | (cpu->get_eflags() & ~changeable)) & ~0x10000u;
}

template <class B>
run::result_t popf(VX_PARAMS)
{
    uint32_t popped;
    if (!run::pop<B, B::op>(cpu, popped))
        VX_FAULT(B);
    cpu->set_eflags(popped_flags(cpu, popped, B::op_mask));
    // A request that IF now lets through is taken at the next dispatch
    // from EIP.
    if ((cpu->flags_sys & 0x200) && cpu->intr_line.load(std::memory_order_relaxed))
        cpu->keep_running.store(0, std::memory_order_relaxed);
    VX_NEXT_1BYTE(B);
}

// The selector, zero-extended to the operand size. `one_byte` forms give
// back the token's second byte.
template <class B, unsigned segment, bool one_byte>
run::result_t push_segment(VX_PARAMS)
{
    if (!run::push<B, B::op>(cpu, cpu->seg[segment].selector))
        VX_FAULT(B);
    if constexpr (one_byte)
        VX_NEXT_1BYTE(B);
    else
        VX_NEXT(B);
}

// ESP rises only after the segment load succeeded, so that the restart
// after #NP pops the same selector. POP SS holds interrupts off for one
// instruction.
template <class B, unsigned segment, bool one_byte>
run::result_t pop_segment(VX_PARAMS)
{
    uint32_t selector;
    if (!read_above<B, B::op>(cpu, 0, selector))
        VX_FAULT(B);
    const uint32_t esp = moved_pointer<B>(cpu, cpu->regs[ESP] + B::op / 8);
    if (routines::load_segment<B>(cpu, segment, selector & 0xFFFF) || cpu->pending_vector)
        VX_FAULT(B);
    cpu->regs[ESP] = esp;
    if constexpr (one_byte)
        code -= 1;
    if constexpr (segment == SS)
        VX_NEXT_SHADOWED(B);
    else
        VX_NEXT(B);
}

} // namespace stack

template <class B>
void fill_stack(token_map_t& map)
{
    [&]<unsigned... r>(std::integer_sequence<unsigned, r...>) {
        (map.set_first_byte(uint8_t(0x50 + r), stack::push_register<B, r>), ...);
        (map.set_first_byte(uint8_t(0x58 + r), stack::pop_register<B, r>), ...);
    }(std::make_integer_sequence<unsigned, 8>{});
    map.set_first_byte(0x6A, stack::push_imm8<B>);
    map.set_first_byte(0x68, stack::push_imm<B>);
    map.set_first_byte(0x60, stack::pusha<B>);
    map.set_first_byte(0x61, stack::popa<B>);
    forms::bind_memory_forms<B, 0xFF, 6, stack::push_memory<B>>(map);
    forms::bind_register_forms<0xFF, 6>(map, [](auto r) { return stack::push_rm_register<B, r>; });
    forms::bind_memory_forms<B, 0x8F, 0, stack::pop_memory<B>>(map);
    forms::bind_register_forms<0x8F, 0>(map, [](auto r) { return stack::pop_rm_register<B, r>; });
    map.set_first_byte(0x9C, stack::pushf<B>);
    map.set_first_byte(0x9D, stack::popf<B>);
    map.set_first_byte(0x06, stack::push_segment<B, ES, true>);
    map.set_first_byte(0x0E, stack::push_segment<B, CS, true>);
    map.set_first_byte(0x16, stack::push_segment<B, SS, true>);
    map.set_first_byte(0x1E, stack::push_segment<B, DS, true>);
    map.set(0xA00F, stack::push_segment<B, FS, false>);
    map.set(0xA80F, stack::push_segment<B, GS, false>);
    map.set_first_byte(0x07, stack::pop_segment<B, ES, true>);
    map.set_first_byte(0x17, stack::pop_segment<B, SS, true>);
    map.set_first_byte(0x1F, stack::pop_segment<B, DS, true>);
    map.set(0xA10F, stack::pop_segment<B, FS, false>);
    map.set(0xA90F, stack::pop_segment<B, GS, false>);
}

} // namespace i386
