#pragma once

// MOVZX and MOVSX (0F B6, B7, BE, BF), the conditional moves CMOVcc
// (0F 40-4F) and SETcc (0F 90-9F). The destination of the extensions and
// of CMOVcc has the operand size; SETcc always writes one byte.

#include <utility>

#include "cpu/handlers/branches.h"
#include "cpu/handlers/two_byte.h"

namespace i386 {
namespace extensions {

// A byte source names a byte register in r/m; the destination is still the
// word register of the reg field, which the byte table does not name.
template <class B, unsigned source_bits, bool sign>
run::result_t extend(VX_PARAMS)
{
    constexpr unsigned source_table = source_bits == 8 ? run::byte_registers : run::word_registers;
    VX_DECODE(B, source_table, modrm, operand);
    uint32_t value;
    if (!two_byte::read_rm<B, source_bits>(cpu, bw, operand, value))
        VX_FAULT(B);
    if constexpr (sign)
        value = source_bits == 8 ? uint32_t(int32_t(int8_t(value))) : uint32_t(int32_t(int16_t(value)));
    run::set_reg<B::op>(cpu, (modrm >> 3) & 7, value);
    VX_NEXT(B);
}

// The source is read whatever the condition, so that it faults alike.
template <class B, unsigned cc>
run::result_t cmov(VX_PARAMS)
{
    VX_DECODE(B, run::word_registers, modrm, operand);
    uint32_t value;
    if (!two_byte::read_rm<B, B::op>(cpu, bw, operand, value))
        VX_FAULT(B);
    two_byte::keep_read(value);
    if (branches::condition<cc>(cpu))
        store_host<B::op>(operand.reg, value);
    VX_NEXT(B);
}

template <class B, unsigned cc>
run::result_t setcc(VX_PARAMS)
{
    VX_DECODE(B, run::byte_registers, modrm, operand);
    if (!two_byte::write_rm<B, 8>(cpu, bw, operand, branches::condition<cc>(cpu) ? 1 : 0))
        VX_FAULT(B);
    VX_NEXT(B);
}

} // namespace extensions

template <class B>
void fill_extensions(token_map_t& map)
{
    map.set(0xB60F, extensions::extend<B, 8, false>);
    map.set(0xB70F, extensions::extend<B, 16, false>);
    map.set(0xBE0F, extensions::extend<B, 8, true>);
    map.set(0xBF0F, extensions::extend<B, 16, true>);
    [&]<unsigned... cc>(std::integer_sequence<unsigned, cc...>) {
        (map.set(uint16_t(0x0F | (0x40 + cc) << 8), extensions::cmov<B, cc>), ...);
        (map.set(uint16_t(0x0F | (0x90 + cc) << 8), extensions::setcc<B, cc>), ...);
    }(std::make_integer_sequence<unsigned, 16>{});
}

} // namespace i386
