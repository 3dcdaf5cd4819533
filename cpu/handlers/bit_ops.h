#pragma once

// Bit tests (0F A3, AB, B3, BB and the group 0F BA), the double shifts
// SHLD and SHRD (0F A4, A5, AC, AD), the bit scans BSF and BSR (0F BC, BD)
// and BSWAP (0F C8-CF), at the block's operand size.
//
// Flags the i386 leaves undefined keep their old values, so results do not
// depend on the host: BT* change only CF, BSF/BSR only ZF, and SHLD/SHRD
// keep AF, and OF for counts above 1. Flags are stored only after the last
// access that can fault.

#include <bit>
#include <utility>

#include "cpu/handlers/alu_flags.h"
#include "cpu/handlers/two_byte.h"

namespace i386 {
namespace bit_ops {

enum class bit_op_t : uint8_t { test, set, reset, complement };

template <bit_op_t op>
inline uint32_t apply(uint32_t value, uint32_t mask)
{
    if constexpr (op == bit_op_t::set)
        return value | mask;
    else if constexpr (op == bit_op_t::reset)
        return value & ~mask;
    else if constexpr (op == bit_op_t::complement)
        return value ^ mask;
    else
        return value;
}

// Tests bit `offset` of the r/m operand and changes it by `op`; false with
// the fault pending. A register offset (`immediate` clear) is signed and
// moves a memory operand by whole operands, the sum taken in 32 bits in
// every block; an immediate selects within the operand.
template <class B, bit_op_t op, bool immediate>
[[gnu::always_inline]] inline bool bit_test(i386_t* cpu, uint64_t bw, const run::modrm_operand_t& operand,
                                            uint32_t offset)
{
    constexpr unsigned bits = B::op;
    const uint32_t mask = 1u << (offset & (bits - 1));
    uint32_t old;
    if (operand.rm) {
        old = load_host<bits>(operand.rm);
        if constexpr (op != bit_op_t::test)
            store_host<bits>(operand.rm, apply<op>(old, mask));
    } else {
        run::operand_address_t address = operand.address;
        if constexpr (!immediate) {
            const int32_t index = bits == 32 ? int32_t(offset) : int32_t(int16_t(offset));
            address.ea += uint32_t(index >> (bits == 32 ? 5 : 4)) * (bits / 8);
        }
        const uint32_t linear = run::operand_linear<B>(cpu, bw, address);
        if constexpr (op == bit_op_t::test) {
            if (!run::data_read<B, bits>(cpu, linear, old))
                return false;
        } else {
            uint32_t written;
            if (!run::data_modify<B, bits>(
                    cpu, linear, [mask](uint32_t value) { return apply<op>(value, mask); }, old, written))
                return false;
        }
    }
    cpu->set_flag_byte(uint8_t((cpu->flag_byte() & ~1u) | ((old & mask) ? 1 : 0)));
    return true;
}

template <class B, bit_op_t op>
run::result_t bit_register(VX_PARAMS)
{
    VX_DECODE(B, run::word_registers, modrm, operand);
    if (!bit_test<B, op, false>(cpu, bw, operand, load_host<32>(operand.reg)))
        VX_FAULT(B);
    VX_NEXT(B);
}

template <class B, bit_op_t op>
run::result_t bit_immediate(VX_PARAMS)
{
    run::modrm_operand_t operand;
    uint32_t offset;
    if (!two_byte::decode_member<B, run::word_registers>(cpu, code, start, token, operand) ||
        !run::fetch<B, 1>(cpu, code, start, offset) || !bit_test<B, op, true>(cpu, bw, operand, offset))
        VX_FAULT(B);
    VX_NEXT(B);
}

template <class B>
struct bit_group_t {
    static constexpr run::handler_t members[8] = {
        two_byte::invalid_member<B>,       two_byte::invalid_member<B>,
        two_byte::invalid_member<B>,       two_byte::invalid_member<B>,
        bit_immediate<B, bit_op_t::test>,  bit_immediate<B, bit_op_t::set>,
        bit_immediate<B, bit_op_t::reset>, bit_immediate<B, bit_op_t::complement>,
    };
};

// The result and flags of a double shift by n (1 to the width minus 1).
template <unsigned bits, bool left>
inline alu::arith_result_t double_shift(const i386_t* cpu, uint32_t destination, uint32_t source, unsigned n)
{
    constexpr uint32_t mask = alu::width_mask<bits>;
    uint32_t result, carry;
    if constexpr (left) {
        result = ((destination << n) | (source >> (bits - n))) & mask;
        carry = (destination >> (bits - n)) & 1;
    } else {
        result = ((destination >> n) | (source << (bits - n))) & mask;
        carry = (destination >> (n - 1)) & 1;
    }
    const uint32_t pair = cpu->flag_pair();
    const uint8_t of = n == 1 ? uint8_t(((result ^ destination) >> (bits - 1)) & 1) : uint8_t(pair & 1);
    return {result, uint8_t(alu::result_flags<bits>(result) | ((pair >> 8) & 0x10) | carry), of};
}

// The o16 blocks take the count modulo 16, the o32 ones modulo 32.
template <class B, bool left, bool by_cl>
run::result_t shift_double(VX_PARAMS)
{
    constexpr unsigned bits = B::op;
    VX_DECODE(B, run::word_registers, modrm, operand);
    uint32_t count;
    if constexpr (by_cl)
        count = uint8_t(cpu->regs[ECX]);
    else if (!run::fetch<B, 1>(cpu, code, start, count))
        VX_FAULT(B);
    const unsigned n = count & (bits - 1);
    const uint32_t source = load_host<bits>(operand.reg);
    if (operand.rm) {
        if (n) {
            const alu::arith_result_t result =
                double_shift<bits, left>(cpu, load_host<bits>(operand.rm), source, n);
            store_host<bits>(operand.rm, result.value);
            alu::store_flags(cpu, result);
        }
        VX_NEXT(B);
    }
    const uint32_t linear = two_byte::linear<B>(cpu, bw, operand);
    uint32_t old;
    if (!n) {
        // The operand is read, and can fault, also for a count of 0.
        if (!run::data_read<B, bits>(cpu, linear, old))
            VX_FAULT(B);
        two_byte::keep_read(old);
        VX_NEXT(B);
    }
    alu::arith_result_t result;
    if (!run::data_modify<B, bits>(
            cpu, linear, [&](uint32_t value) { return double_shift<bits, left>(cpu, value, source, n); }, old, result))
        VX_FAULT(B);
    alu::store_flags(cpu, result);
    VX_NEXT(B);
}

// A zero source sets ZF and leaves the destination as it was.
template <class B, bool forward>
run::result_t bit_scan(VX_PARAMS)
{
    VX_DECODE(B, run::word_registers, modrm, operand);
    uint32_t value;
    if (!two_byte::read_rm<B, B::op>(cpu, bw, operand, value))
        VX_FAULT(B);
    if (!value) {
        cpu->set_flag_byte(cpu->flag_byte() | 0x40);
        VX_NEXT(B);
    }
    cpu->set_flag_byte(cpu->flag_byte() & ~0x40);
    store_host<B::op>(operand.reg, forward ? unsigned(std::countr_zero(value)) : 31u - unsigned(std::countl_zero(value)));
    VX_NEXT(B);
}

// All 32 bits whatever the operand size.
template <class B, unsigned r>
run::result_t bswap(VX_PARAMS)
{
    cpu->regs[r] = __builtin_bswap32(cpu->regs[r]);
    VX_NEXT(B);
}

} // namespace bit_ops

template <class B>
void fill_bit_ops(token_map_t& map)
{
    using bit_ops::bit_op_t;
    map.set(0xA30F, bit_ops::bit_register<B, bit_op_t::test>);
    map.set(0xAB0F, bit_ops::bit_register<B, bit_op_t::set>);
    map.set(0xB30F, bit_ops::bit_register<B, bit_op_t::reset>);
    map.set(0xBB0F, bit_ops::bit_register<B, bit_op_t::complement>);
    map.set(0xBA0F, two_byte::group<B, bit_ops::bit_group_t<B>>);
    map.set(0xA40F, bit_ops::shift_double<B, true, false>);
    map.set(0xA50F, bit_ops::shift_double<B, true, true>);
    map.set(0xAC0F, bit_ops::shift_double<B, false, false>);
    map.set(0xAD0F, bit_ops::shift_double<B, false, true>);
    map.set(0xBC0F, bit_ops::bit_scan<B, true>);
    map.set(0xBD0F, bit_ops::bit_scan<B, false>);
    [&]<unsigned... r>(std::integer_sequence<unsigned, r...>) {
        (map.set(uint16_t(0x0F | (0xC8 + r) << 8), bit_ops::bswap<B, r>), ...);
    }(std::make_integer_sequence<unsigned, 8>{});
}

} // namespace i386
