#pragma once

// The FS-relative forms of the flat blocks, the ones compilers emit for
// thread data: CMP r, MOV r/m both ways, POP and PUSH with FS:[disp32]
// (64h 3Bh, 89h, 8Bh, 8Fh, FFh), and MOV with FS:moffs32 (64h A1h, A3h).
// Any other operand of these is unsupported; the paged blocks take 64h
// as a plain override.

#include "cpu/handlers/alu_flags.h"
#include "cpu/handlers/families.h"
#include "cpu/handlers/stack.h"

namespace i386 {
namespace flat_fs {

enum class op_t : uint8_t { cmp, store, load, pop, push };

template <class B, op_t op>
run::result_t modrm_form(VX_PARAMS)
{
    const unsigned modrm = *code++;
    constexpr unsigned fixed_reg = op == op_t::pop ? 0 : op == op_t::push ? 6 : 8;
    if ((modrm & 0xC7) != 0x05 || (fixed_reg != 8 && ((modrm >> 3) & 7) != fixed_reg))
        VX_JUMP(unsupported_token<true>);
    const unsigned reg = (modrm >> 3) & 7;
    const uint32_t linear = run::load32(code) + cpu->seg[FS].base;
    code += 4;
    // Flat accesses fault through the host; each is done before the
    // registers it feeds change.
    uint32_t value;
    if constexpr (op == op_t::cmp) {
        if (!run::data_read<B, B::op>(cpu, linear, value))
            VX_FAULT(B);
        alu::arith<alu::op_t::sub, B::op>(cpu, run::get_reg<B::op>(cpu, reg), value);
    } else if constexpr (op == op_t::store) {
        if (!run::data_write<B, B::op>(cpu, linear, run::get_reg<B::op>(cpu, reg)))
            VX_FAULT(B);
    } else if constexpr (op == op_t::load) {
        if (!run::data_read<B, B::op>(cpu, linear, value))
            VX_FAULT(B);
        run::set_reg<B::op>(cpu, reg, value);
    } else if constexpr (op == op_t::pop) {
        // ESP rises only once the store has gone through.
        if (!stack::read_above<B, B::op>(cpu, 0, value) || !run::data_write<B, B::op>(cpu, linear, value))
            VX_FAULT(B);
        cpu->regs[ESP] += B::op / 8;
    } else {
        if (!run::data_read<B, B::op>(cpu, linear, value) || !run::push<B, B::op>(cpu, value))
            VX_FAULT(B);
    }
    VX_NEXT(B);
}

template <class B, bool load>
run::result_t offset_form(VX_PARAMS)
{
    const uint32_t linear = run::load32(code) + cpu->seg[FS].base;
    code += 4;
    if constexpr (load) {
        uint32_t value;
        if (!run::data_read<B, B::op>(cpu, linear, value))
            VX_FAULT(B);
        run::set_reg<B::op>(cpu, EAX, value);
    } else if (!run::data_write<B, B::op>(cpu, linear, run::get_reg<B::op>(cpu, EAX))) {
        VX_FAULT(B);
    }
    VX_NEXT(B);
}

} // namespace flat_fs

template <class B>
void fill_flat_fs(token_map_t& map)
{
    if constexpr (B::flat) {
        using flat_fs::op_t;
        map.set(0x3B64, flat_fs::modrm_form<B, op_t::cmp>);
        map.set(0x8964, flat_fs::modrm_form<B, op_t::store>);
        map.set(0x8B64, flat_fs::modrm_form<B, op_t::load>);
        map.set(0x8F64, flat_fs::modrm_form<B, op_t::pop>);
        map.set(0xFF64, flat_fs::modrm_form<B, op_t::push>);
        map.set(0xA164, flat_fs::offset_form<B, true>);
        map.set(0xA364, flat_fs::offset_form<B, false>);
    }
}

} // namespace i386
