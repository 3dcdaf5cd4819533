#pragma once

// Far transfers and interrupts: JMP and CALL far (EAh, 9Ah, FF /5, FF /3),
// RETF (CBh, CAh), IRET (CFh), INT3 (CCh), INT imm8 (CDh) and INTO (CEh).
// The core routines of the block do the transfer; the handlers read the
// operands and pick up the outcome.

#include "cpu/handlers/families.h"
#include "cpu/handlers/modrm_forms.h"
#include "cpu/handlers/pointers.h"
#include "cpu/handlers/routines.h"

namespace i386 {
namespace transfers {

// Runs a routine with EIP at `eip`. A transfer may change CS or the mode,
// so the run goes on at the new CS:EIP through the current table; on a
// fault EIP names the instruction again (unless a task switch has begun
// and put the new task's state in place) for the restart.
#define VX_TRANSFER(B, eip_during, call)                                     \
    do {                                                                     \
        cpu->eip = (eip_during);                                             \
        ::i386::run::sync_count(cpu, bw);                                    \
        if ((call) || cpu->pending_vector) {                                 \
            if (!B::flat && cpu->task_switch_begun)                          \
                VX_FAULT_AT_EIP(B);                                          \
            VX_FAULT(B);                                                     \
        }                                                                    \
        table = cpu->handler_table;                                          \
        VX_FROM_EIP(B);                                                      \
    } while (0)

template <class B>
inline uint32_t far_jump(i386_t* cpu, uint32_t selector, uint32_t offset)
{
    return (cpu->*routines::jmp_far[routines::index<B>])(selector, offset);
}

template <class B>
inline uint32_t far_call(i386_t* cpu, uint32_t selector, uint32_t offset)
{
    return (cpu->*routines::call_far[routines::index<B>])(selector, offset);
}

// EAh and 9Ah: the offset then the selector follow the opcode.
template <class B, bool call>
run::result_t far_direct(VX_PARAMS)
{
    uint32_t offset, selector;
    code -= 1;
    if (!run::fetch<B, B::op / 8>(cpu, code, start, offset) || !run::fetch<B, 2>(cpu, code, start, selector))
        VX_FAULT(B);
    VX_TRANSFER(B, run::eip_at<B>(cpu, code),
                call ? far_call<B>(cpu, selector, offset) : far_jump<B>(cpu, selector, offset));
}

template <class B, bool call>
run::result_t far_indirect(VX_PARAMS)
{
    uint32_t offset, selector;
    if (!pointers::read_pointer<B, false>(cpu, token, offset, selector))
        VX_FAULT(B);
    VX_TRANSFER(B, run::eip_at<B>(cpu, code),
                call ? far_call<B>(cpu, selector, offset) : far_jump<B>(cpu, selector, offset));
}

// FF /3 and FF /5 name no far pointer in a register.
template <bool flat>
run::result_t far_register(VX_PARAMS)
{
    VX_JUMP(run::raise_invalid_opcode<flat>);
}

// RETF leaves EIP on its first byte for the routine.
template <class B, bool release>
run::result_t retf(VX_PARAMS)
{
    uint32_t bytes = 0;
    if constexpr (release) {
        code -= 1;
        if (!run::fetch<B, 2>(cpu, code, start, bytes))
            VX_FAULT(B);
    }
    VX_TRANSFER(B, run::instruction_eip<B>(cpu, start), (cpu->*routines::retf[routines::index<B>])(bytes));
}

template <class B>
run::result_t iret(VX_PARAMS)
{
    code -= 1;
    VX_TRANSFER(B, run::eip_at<B>(cpu, code), (cpu->*routines::iret[routines::index<B>])());
}

// INT3 and INT imm8 (`vector` 256: the token's second byte); the return
// address is the next instruction.
template <class B, unsigned vector>
run::result_t interrupt(VX_PARAMS)
{
    if constexpr (vector != 256)
        code -= 1;
    VX_TRANSFER(B, run::eip_at<B>(cpu, code),
                routines::software_interrupt<B>(cpu, vector == 256 ? (token >> 8) & 0xFF : vector));
}

template <class B>
run::result_t into(VX_PARAMS)
{
    if (!(cpu->flags_of & 1))
        VX_NEXT_1BYTE(B);
    VX_JUMP((interrupt<B, 4>));
}

#undef VX_TRANSFER

} // namespace transfers

template <class B>
void fill_transfers(token_map_t& map)
{
    map.set_first_byte(0xEA, transfers::far_direct<B, false>);
    map.set_first_byte(0x9A, transfers::far_direct<B, true>);
    forms::bind_memory_forms<B, 0xFF, 3, transfers::far_indirect<B, true>>(map);
    forms::bind_memory_forms<B, 0xFF, 5, transfers::far_indirect<B, false>>(map);
    forms::bind_register_forms<0xFF, 3>(map, [](auto) { return transfers::far_register<B::flat>; });
    forms::bind_register_forms<0xFF, 5>(map, [](auto) { return transfers::far_register<B::flat>; });
    map.set_first_byte(0xCB, transfers::retf<B, false>);
    map.set_first_byte(0xCA, transfers::retf<B, true>);
    map.set_first_byte(0xCF, transfers::iret<B>);
    map.set_first_byte(0xCC, transfers::interrupt<B, 3>);
    map.set_first_byte(0xCD, transfers::interrupt<B, 256>);
    map.set_first_byte(0xCE, transfers::into<B>);
}

} // namespace i386
