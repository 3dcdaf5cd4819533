#pragma once

// The shift and rotate group (C0h, C1h, D0h-D3h) for one operation: a
// count of 1 (D0h, D1h), CL (D2h, D3h) or an immediate byte (C0h, C1h).
// A memory operand is one read and one write through one lookup, with the
// flags stored once the write went through, so that a restarted RCL or
// RCR turns the CF it began with. CL is read when the operation runs.
// A masked count of 0 still makes the access, but for the flat blocks'
// shifts, which then make none.

#include "cpu/handlers/group_operand.h"
#include "cpu/handlers/shift_flags.h"

namespace i386::shift {

enum class count_t : uint8_t { one, cl, imm8 };

template <op_t op, unsigned bits, count_t kind>
struct rule_t {
    i386_t* cpu;
    uint32_t count;
    alu::arith_result_t operator()(uint32_t value) const
    {
        return image<op, bits>(value, kind == count_t::cl ? cpu->regs[ECX] : count, cpu->flag_byte(), uint8_t(cpu->flag_pair() & 1));
    }
};

template <class B, op_t op, unsigned bits, count_t kind, unsigned rm, bool slow = false>
run::result_t shift_register(VX_PARAMS)
{
    uint32_t count = 1;
    if constexpr (kind == count_t::imm8) {
        if (!group::immediate<B, 1, slow>(cpu, code, start, count)) [[unlikely]] {
            if constexpr (slow)
                VX_FAULT(B);
            else
                VX_JUMP((shift_register<B, op, bits, kind, rm, true>));
        }
    }
    const alu::arith_result_t result = rule_t<op, bits, kind>{cpu, count}(run::get_reg<bits>(cpu, rm));
    run::set_reg<bits>(cpu, rm, result.value);
    alu::store_flags(cpu, result);
    VX_NEXT(B);
}

// The immediate is fetched once the lookup chose the path and before the
// record is called, so a fault of the fetch leaves no device access.
template <class B, op_t op, unsigned bits, count_t kind, bool slow = false>
run::result_t shift_memory(VX_PARAMS)
{
    const uint8_t* at = code;
    uint32_t count = 1;
    if constexpr (kind == count_t::imm8) {
        if (!group::immediate<B, 1, slow>(cpu, at, start, count)) [[unlikely]]
            VX_GROUP_ACCESS_MISSED(B, slow, (shift_memory<B, op, bits, kind, true>));
    }
    if constexpr (B::flat && !is_rotate(op)) {
        if (((kind == count_t::cl ? cpu->regs[ECX] : count) & 0x1F) == 0) {
            code = at;
            VX_NEXT(B);
        }
    }
    alu::arith_result_t result;
    if (!run::modify_operand<B, bits, slow>(cpu, token, rule_t<op, bits, kind>{cpu, count}, result)) [[unlikely]]
        VX_GROUP_ACCESS_MISSED(B, slow, (shift_memory<B, op, bits, kind, true>));
    alu::store_flags(cpu, result);
    code = at;
    VX_NEXT(B);
}

template <class B, op_t op, unsigned bits, count_t kind>
void fill_form(token_map_t& map, uint8_t opcode)
{
    constexpr unsigned reg = unsigned(op);
    group::for_each_index<8>([&](auto rm) {
        map.set(uint16_t(opcode | (0xC0 | reg << 3 | rm) << 8), shift_register<B, op, bits, kind, rm>);
    });
    group::bind_memory_forms<B, reg, shift_memory<B, op, bits, kind>>(map, opcode);
}

template <class B, op_t op>
void fill_operation(token_map_t& map)
{
    fill_form<B, op, 8, count_t::imm8>(map, 0xC0);
    fill_form<B, op, B::op, count_t::imm8>(map, 0xC1);
    fill_form<B, op, 8, count_t::one>(map, 0xD0);
    fill_form<B, op, B::op, count_t::one>(map, 0xD1);
    fill_form<B, op, 8, count_t::cl>(map, 0xD2);
    fill_form<B, op, B::op, count_t::cl>(map, 0xD3);
}

} // namespace i386::shift
