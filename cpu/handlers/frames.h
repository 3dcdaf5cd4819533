#pragma once

// Stack frames and checks: ENTER and LEAVE (C8h, C9h), BOUND (62h) and
// ARPL (63h).

#include "cpu/handlers/families.h"
#include "cpu/handlers/routines.h"
#include "cpu/handlers/stack.h"

namespace i386 {
namespace frames {

// The level byte goes to the routine whole, which takes it modulo 32.
template <class B>
run::result_t enter(VX_PARAMS)
{
    uint32_t size, level;
    code -= 1;
    if (!run::fetch<B, 2>(cpu, code, start, size) || !run::fetch<B, 1>(cpu, code, start, level))
        VX_FAULT(B);
    if ((cpu->*routines::enter[routines::index<B>])(size, level) || cpu->pending_vector)
        VX_FAULT(B);
    VX_NEXT(B);
}

// ESP takes EBP by the stack mask and EBP the word or dword there; both
// change only once the read succeeded. A 16-bit stack moves only SP in the
// flat blocks as well (an SS load there sets the mask), though their pop
// then reads at the whole ESP.
template <class B>
run::result_t leave(VX_PARAMS)
{
    const uint32_t mask = cpu->stack_mask;
    const uint32_t frame = (cpu->regs[ESP] & ~mask) | (cpu->regs[EBP] & mask);
    uint32_t value;
    if (!run::data_read<B, B::op>(cpu, stack::address<B>(cpu, frame), value))
        VX_FAULT(B);
    cpu->regs[ESP] = stack::moved_pointer<B>(cpu, frame + B::op / 8);
    run::set_reg<B::op>(cpu, EBP, value);
    VX_NEXT_1BYTE(B);
}

template <class B>
inline bool decode(i386_t* cpu, const uint8_t*& code, const uint8_t*& start, uint32_t token,
                   run::modrm_operand_t& operand)
{
    return run::block_decoders<B>()[run::word_registers][(token >> 8) & 0xFF](cpu, code, start, operand);
}

// The index, signed, must lie within the two bounds at the operand; #BR
// leaves EIP on the instruction.
template <class B>
run::result_t bound(VX_PARAMS)
{
    run::modrm_operand_t operand;
    if (!decode<B>(cpu, code, start, token, operand))
        VX_FAULT(B);
    const uint32_t linear = run::operand_linear<B>(cpu, bw, operand.address);
    uint32_t lower, upper;
    if constexpr (B::op == 32) {
        if (!run::data_read_pair<B, 32>(cpu, linear, lower, upper))
            VX_FAULT(B);
    } else {
        uint32_t pair;
        if (!run::data_read<B, 32>(cpu, linear, pair))
            VX_FAULT(B);
        lower = pair & 0xFFFF;
        upper = pair >> 16;
    }
    const auto signed_value = [](uint32_t v) { return B::op == 32 ? int32_t(v) : int32_t(int16_t(v)); };
    const int32_t index = signed_value(load_host<B::op>(operand.reg));
    if (index < signed_value(lower) || index > signed_value(upper))
        VX_JUMP(run::raise_bound<B::flat>);
    VX_NEXT(B);
}

// ARPL raises the destination selector's RPL to the source's and sets ZF
// when it did; the flags change after the write.
template <class B>
run::result_t arpl(VX_PARAMS)
{
    run::modrm_operand_t operand;
    if (!decode<B>(cpu, code, start, token, operand))
        VX_FAULT(B);
    const uint32_t source = load_host<16>(operand.reg) & 3;
    uint32_t linear = 0, destination;
    if (operand.rm) {
        destination = load_host<16>(operand.rm);
    } else {
        linear = run::operand_linear<B>(cpu, bw, operand.address);
        if (!run::data_read<B, 16>(cpu, linear, destination))
            VX_FAULT(B);
    }
    const bool raise = (destination & 3) < source;
    if (raise) {
        const uint32_t adjusted = (destination & ~3u) | source;
        if (operand.rm)
            store_host<16>(operand.rm, adjusted);
        else if (!run::data_write<B, 16>(cpu, linear, adjusted))
            VX_FAULT(B);
    }
    cpu->set_zero_flag(raise);
    VX_NEXT(B);
}

} // namespace frames

template <class B>
void fill_frames(token_map_t& map)
{
    map.set_first_byte(0xC8, frames::enter<B>);
    map.set_first_byte(0xC9, frames::leave<B>);
    for (unsigned modrm = 0; modrm < 0xC0; modrm++)
        map.set(uint16_t(0x62 | modrm << 8), frames::bound<B>);
    map.set_first_byte(0x63, frames::arpl<B>);
}

} // namespace i386
