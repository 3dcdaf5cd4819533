#pragma once

// TEST with an immediate, NOT and NEG (F6h/F7h /0, /2, /3).

#include "cpu/handlers/test.h"

namespace i386 {
namespace unary {

// F6h/F7h /0 with a register: the immediate follows the ModRM byte.
template <class B, unsigned bits, unsigned rm, bool slow = false>
run::result_t test_register_imm(VX_PARAMS)
{
    uint32_t value;
    if (!group::immediate<B, bits / 8, slow>(cpu, code, start, value)) [[unlikely]] {
        if constexpr (slow)
            VX_FAULT(B);
        else
            VX_JUMP((test_register_imm<B, bits, rm, true>));
    }
    test::store_test_flags<bits>(cpu, run::get_reg<bits>(cpu, rm) & value);
    VX_NEXT(B);
}

// F6h/F7h /0 with memory: the immediate is fetched before the operand's
// record is called, so a fault of either leaves no device access behind.
template <class B, unsigned bits, bool slow = false>
run::result_t test_memory_imm(VX_PARAMS)
{
    const uint8_t* at = code;
    uint32_t immediate, value;
    if (!group::immediate<B, bits / 8, slow>(cpu, at, start, immediate) ||
        !run::read_operand<B, bits, slow>(cpu, token, value)) [[unlikely]]
        VX_GROUP_ACCESS_MISSED(B, slow, (test_memory_imm<B, bits, true>));
    test::store_test_flags<bits>(cpu, value & immediate);
    code = at;
    VX_NEXT(B);
}

// NOT leaves the flags; NEG gives those of 0 - operand.
template <bool negate, unsigned bits>
struct complement {
    auto operator()(uint32_t value) const
    {
        if constexpr (negate)
            return alu::arith_image<alu::op_t::sub, bits>(0, value);
        else
            return ~value & alu::width_mask<bits>;
    }
};

template <class B, bool negate, unsigned bits, unsigned rm>
run::result_t complement_register(VX_PARAMS)
{
    const auto result = complement<negate, bits>{}(run::get_reg<bits>(cpu, rm));
    if constexpr (negate) {
        alu::store_flags(cpu, result);
        run::set_reg<bits>(cpu, rm, result.value);
    } else {
        run::set_reg<bits>(cpu, rm, result);
    }
    VX_NEXT(B);
}

// NEG's flags are stored once the write went through.
template <class B, bool negate, unsigned bits, bool slow = false>
run::result_t complement_memory(VX_PARAMS)
{
    decltype(complement<negate, bits>{}(0)) result;
    if (!run::modify_operand<B, bits, slow>(cpu, token, complement<negate, bits>{}, result)) [[unlikely]]
        VX_GROUP_ACCESS_MISSED(B, slow, (complement_memory<B, negate, bits, true>));
    if constexpr (negate)
        alu::store_flags(cpu, result);
    VX_NEXT(B);
}

// F6h (byte) or F7h (operand size) /0, /2 and /3.
template <class B, unsigned bits>
void fill_group(token_map_t& map, uint8_t opcode)
{
    group::for_each_index<8>([&](auto rm) {
        map.set(uint16_t(opcode | (0xC0 | rm) << 8), test_register_imm<B, bits, rm>);
        map.set(uint16_t(opcode | (0xD0 | rm) << 8), complement_register<B, false, bits, rm>);
        map.set(uint16_t(opcode | (0xD8 | rm) << 8), complement_register<B, true, bits, rm>);
    });
    group::bind_memory_forms<B, 0, test_memory_imm<B, bits>>(map, opcode);
    group::bind_memory_forms<B, 2, complement_memory<B, false, bits>>(map, opcode);
    group::bind_memory_forms<B, 3, complement_memory<B, true, bits>>(map, opcode);
}

} // namespace unary

template <class B>
void fill_unary(token_map_t& map)
{
    unary::fill_group<B, 8>(map, 0xF6);
    unary::fill_group<B, B::op>(map, 0xF7);
}

} // namespace i386
