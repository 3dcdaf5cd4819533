/*
 * Maps a block's compile-time traits to the core routine that does the work. Far transfers and
 * ENTER go through tables of member pointers subscripted by index<B>, while segment loads, port
 * accesses and software interrupts choose with a compile-time condition. The wrappers pass the
 * routine's result back unchanged, so checking it, and any pending vector, is left to the handler.
 */
#pragma once

// The core routines behind the transfers, by block: each block calls the
// routine of its own operand and address size, or the flat form.

#include "cpu/run_core.h"

namespace i386::routines {

// Routine tables in block order: A, B, C, D, then E and F.
template <class B>
inline constexpr unsigned index = B::flat ? 4 + (B::op == 16) : B::slot;

// The order must match index<B>: entries 0 to 3 follow B::slot, and a flat block takes 4, or 5
// when its operand size is 16. Reordering one table would silently call a routine of the wrong
// size.
inline constexpr uint32_t (i386_t::*jmp_far[6])(unsigned, unsigned) = {
    &i386_t::op_jmp_far_o32a32, &i386_t::op_jmp_far_o16a32, &i386_t::op_jmp_far_o32a16,
    &i386_t::op_jmp_far_o16a16, &i386_t::op_jmp_far_flat32, &i386_t::op_jmp_far_flat16,
};
inline constexpr uint32_t (i386_t::*call_far[6])(unsigned, unsigned) = {
    &i386_t::op_call_far_o32a32, &i386_t::op_call_far_o16a32, &i386_t::op_call_far_o32a16,
    &i386_t::op_call_far_o16a16, &i386_t::op_call_far_flat32, &i386_t::op_call_far_flat16,
};
inline constexpr uint32_t (i386_t::*retf[6])(unsigned) = {
    &i386_t::op_retf_o32a32, &i386_t::op_retf_o16a32, &i386_t::op_retf_o32a16,
    &i386_t::op_retf_o16a16, &i386_t::op_retf_flat32, &i386_t::op_retf_flat16,
};
inline constexpr uint32_t (i386_t::*iret[6])() = {
    &i386_t::op_iret_o32a32, &i386_t::op_iret_o16a32, &i386_t::op_iret_o32a16,
    &i386_t::op_iret_o16a16, &i386_t::op_iret_flat32, &i386_t::op_iret_flat16,
};
inline constexpr uint32_t (i386_t::*enter[6])(unsigned, unsigned) = {
    &i386_t::op_enter_o32a32, &i386_t::op_enter_o16a32, &i386_t::op_enter_o32a16,
    &i386_t::op_enter_o16a16, &i386_t::op_enter_flat32, &i386_t::op_enter_flat16,
};

// Callers treat a non-zero result as failure and must also check pending_vector before they write
// the general register of a far pointer load.
template <class B>
inline uint32_t load_segment(i386_t* cpu, unsigned slot, uint32_t selector)
{
    if constexpr (B::flat)
        return cpu->op_load_segment_flat(slot, selector);
    else
        return cpu->op_load_segment(slot, selector);
}

// The result is the value read, which leaves no room for an error code; the caller has to test
// pending_vector before storing it in the accumulator.
template <bool flat, unsigned bits>
inline uint32_t port_in(i386_t* cpu, uint32_t port)
{
    if constexpr (bits == 8)
        return flat ? cpu->op_in8_flat(port) : cpu->op_in8(port);
    else if constexpr (bits == 16)
        return flat ? cpu->op_in16_flat(port) : cpu->op_in16(port);
    else
        return flat ? cpu->op_in32_flat(port) : cpu->op_in32(port);
}

// Non-zero when the write failed.
template <bool flat, unsigned bits>
inline uint32_t port_out(i386_t* cpu, uint32_t port, uint32_t value)
{
    // The casts cut the value to the port width, so for a byte write 0x1234 goes out as 0x34.
    if constexpr (bits == 8)
        return flat ? cpu->op_out8_flat(port, uint8_t(value)) : cpu->op_out8(port, uint8_t(value));
    else if constexpr (bits == 16)
        return flat ? cpu->op_out16_flat(port, uint16_t(value)) : cpu->op_out16(port, uint16_t(value));
    else
        return flat ? cpu->op_out32_flat(port, value) : cpu->op_out32(port, value);
}

// The flat form has its own routine, so the choice follows the block and costs no test at run
// time.
template <class B>
inline uint32_t software_interrupt(i386_t* cpu, unsigned vector)
{
    if constexpr (B::flat)
        return cpu->op_int_flat(vector);
    else
        return cpu->op_int(vector);
}

} // namespace i386::routines
