#pragma once

// The two-byte system instructions: the groups 0F 00 (SLDT, STR, LLDT,
// LTR, VERR, VERW) and 0F 01 (SGDT, SIDT, LGDT, LIDT, SMSW, LMSW), LAR and
// LSL, MOV to and from the control and debug registers, CLTS, and the
// opcodes the emulated processor knows but does not carry out.
//
// Privilege and mode violations raise #GP(0), also where the processor
// raises #UD (real-mode SLDT, CR1 and CR5-CR7). The descriptor queries
// report an unusable selector in ZF and fault only when reading the
// selector or the descriptor faults.

#include "cpu/handlers/two_byte.h"

namespace i386 {
namespace system_0f {

inline bool protected_mode(const i386_t* cpu) { return cpu->cr[0] & 1; }

// The core's descriptor services, in their paged or flat form.
template <class B>
inline uint32_t load_system_segment(i386_t* cpu, unsigned slot, unsigned selector)
{
    return B::flat ? cpu->op_load_segment_flat(slot, selector) : cpu->op_load_segment(slot, selector);
}

template <class B>
inline uint32_t verify(i386_t* cpu, unsigned selector, unsigned write)
{
    return B::flat ? cpu->op_verr_verw_flat(selector, write) : cpu->op_verr_verw(selector, write);
}

// LAR answers FFFFFFFFh for an unusable selector, LSL 0 (a limit of 0
// included).
template <class B, bool limit>
inline bool query(i386_t* cpu, unsigned selector, uint32_t& answer)
{
    if constexpr (limit) {
        answer = B::flat ? cpu->op_lsl_flat(selector) : cpu->op_lsl(selector);
        return answer != 0;
    } else {
        answer = B::flat ? cpu->op_lar_flat(selector) : cpu->op_lar(selector);
        return answer != 0xFFFFFFFF;
    }
}

// The services find the instruction's EIP in the CPU, as a fault
// they raise is delivered with it.
template <class B>
inline void before_service(i386_t* cpu, const uint8_t* start)
{
    run::publish_eip<B>(cpu, start);
}

// A group member's 16-bit source: a register's low word or a memory word.
template <class B>
[[gnu::always_inline]] inline bool read_word_source(i386_t* cpu, const uint8_t*& code, const uint8_t*& start,
                                                    uint64_t bw, uint32_t modrm, uint32_t& value)
{
    run::modrm_operand_t operand;
    return two_byte::decode_member<B, run::word_registers>(cpu, code, start, modrm, operand) &&
           two_byte::read_rm<B, 16>(cpu, bw, operand, value);
}

// LAR and LSL: the destination has the operand size.
template <class B, bool limit>
run::result_t lar_lsl(VX_PARAMS)
{
    VX_DECODE(B, run::word_registers, modrm, operand);
    uint32_t selector;
    if (!two_byte::read_rm<B, 16>(cpu, bw, operand, selector))
        VX_FAULT(B);
    before_service<B>(cpu, start);
    uint32_t answer;
    const bool usable = query<B, limit>(cpu, selector, answer);
    if (cpu->pending_vector)
        VX_FAULT(B);
    if (usable)
        store_host<B::op>(operand.reg, answer);
    cpu->set_zero_flag(usable);
    VX_NEXT(B);
}

// SLDT and STR: a register takes the selector at the operand size
// (zero-extended under o32), memory one word.
template <class B, unsigned slot>
run::result_t store_system_selector(VX_PARAMS)
{
    VX_DECODE_MEMBER(B, run::word_registers, operand);
    if (!protected_mode(cpu))
        VX_JUMP(run::raise_gp0<B::flat>);
    const uint32_t selector = cpu->seg[slot].selector;
    if (operand.rm)
        store_host<B::op>(operand.rm, selector);
    else if (!run::data_write<B, 16>(cpu, two_byte::linear<B>(cpu, bw, operand), selector))
        VX_FAULT(B);
    VX_NEXT(B);
}

// LLDT and LTR: the read comes before the checks, so that its fault wins.
template <class B, unsigned slot>
run::result_t load_system_selector(VX_PARAMS)
{
    uint32_t selector;
    if (!read_word_source<B>(cpu, code, start, bw, token, selector))
        VX_FAULT(B);
    two_byte::keep_read(selector);
    if (!protected_mode(cpu) || cpu->cpl)
        VX_JUMP(run::raise_gp0<B::flat>);
    before_service<B>(cpu, start);
    if (load_system_segment<B>(cpu, slot, selector))
        VX_FAULT(B);
    VX_NEXT(B);
}

template <class B, unsigned write>
run::result_t verr_verw(VX_PARAMS)
{
    uint32_t selector;
    if (!read_word_source<B>(cpu, code, start, bw, token, selector))
        VX_FAULT(B);
    before_service<B>(cpu, start);
    const uint32_t usable = verify<B>(cpu, selector, write);
    if (cpu->pending_vector)
        VX_FAULT(B);
    cpu->set_zero_flag(usable & 1);
    VX_NEXT(B);
}

// The pseudo-descriptor of GDTR or IDTR: the limit word, then the base.
template <bool gdt>
struct table_register {
    static uint32_t& base(i386_t* cpu) { return gdt ? cpu->gdt_base : cpu->idt_base; }
    static uint16_t& limit(i386_t* cpu) { return gdt ? cpu->gdt_limit : cpu->idt_limit; }
};

// SGDT and SIDT store all 32 bits of the base at either operand size, as
// a dword (limit and base bits 0-15) and a word. No register form.
template <class B, bool gdt>
run::result_t store_table_register(VX_PARAMS)
{
    using reg = table_register<gdt>;
    VX_DECODE_MEMBER(B, run::word_registers, operand);
    if (operand.rm)
        VX_JUMP(run::raise_invalid_opcode<B::flat>);
    const uint32_t base = reg::base(cpu);
    if (!two_byte::write_pseudo_descriptor<B>(cpu, two_byte::linear<B>(cpu, bw, operand), reg::limit(cpu) | base << 16,
                                     base >> 16))
        VX_FAULT(B);
    VX_NEXT(B);
}

// LGDT and LIDT: the operand is read before the privilege test; o16 keeps
// 24 bits of the base.
template <class B, bool gdt>
run::result_t load_table_register(VX_PARAMS)
{
    using reg = table_register<gdt>;
    VX_DECODE_MEMBER(B, run::word_registers, operand);
    if (operand.rm)
        VX_JUMP(run::raise_invalid_opcode<B::flat>);
    uint32_t low, high;
    if (!two_byte::read_pseudo_descriptor<B>(cpu, two_byte::linear<B>(cpu, bw, operand), low, high))
        VX_FAULT(B);
    two_byte::keep_read(low);
    two_byte::keep_read(high);
    if (cpu->cpl)
        VX_JUMP(run::raise_gp0<B::flat>);
    reg::limit(cpu) = uint16_t(low);
    reg::base(cpu) = (low >> 16 | high << 16) & (B::op == 32 ? 0xFFFFFFFF : 0x00FFFFFF);
    VX_NEXT(B);
}

// SMSW writes CR0 bits 0-15 to a register's low word or to a memory word.
template <class B>
run::result_t smsw(VX_PARAMS)
{
    run::modrm_operand_t operand;
    if (!two_byte::decode_member<B, run::word_registers>(cpu, code, start, token, operand) ||
        !two_byte::write_rm<B, 16>(cpu, bw, operand, cpu->cr[0]))
        VX_FAULT(B);
    VX_NEXT(B);
}

// A CR0 write may change the mode and so the table: the next instruction
// is dispatched afresh from EIP.
template <class B>
[[gnu::always_inline]] inline void write_control_register(i386_t* cpu, const uint8_t* code, uint64_t bw, unsigned n,
                                                          uint32_t value)
{
    cpu->eip = run::eip_at<B>(cpu, code);
    run::sync_count(cpu, bw);
    cpu->set_control_register(n, value);
}

// LMSW sets MP, EM and TS from the operand, and PE, which it never clears.
template <class B>
run::result_t lmsw(VX_PARAMS)
{
    uint32_t value;
    if (!read_word_source<B>(cpu, code, start, bw, token, value))
        VX_FAULT(B);
    two_byte::keep_read(value);
    if (protected_mode(cpu) && cpu->cpl)
        VX_JUMP(run::raise_gp0<B::flat>);
    write_control_register<B>(cpu, code, bw, 0, (cpu->cr[0] & 0xFFFFFFF1) | (value & 0xF));
    table = cpu->handler_table;
    VX_FROM_EIP(B);
}

template <class B>
struct group_00_t {
    static constexpr run::handler_t members[8] = {
        store_system_selector<B, LDTR>, store_system_selector<B, TR>, load_system_selector<B, LDTR>,
        load_system_selector<B, TR>,    verr_verw<B, 0>,              verr_verw<B, 1>,
        two_byte::invalid_member<B>,    two_byte::invalid_member<B>,
    };
};

// /7 is INVLPG, which this processor does not have.
template <class B>
struct group_01_t {
    static constexpr run::handler_t members[8] = {
        store_table_register<B, true>, store_table_register<B, false>, load_table_register<B, true>,
        load_table_register<B, false>, smsw<B>,                        two_byte::invalid_member<B>,
        lmsw<B>,                       two_byte::invalid_member<B>,
    };
};

// MOV between a general register and CRn or DRn: the privilege test comes
// before the ModRM byte, whose mod field is ignored; the general register
// is always whole.
template <class B, bool control, bool to_special>
run::result_t move_special(VX_PARAMS)
{
    if (protected_mode(cpu) && cpu->cpl)
        VX_JUMP(run::raise_gp0<B::flat>);
    uint32_t modrm;
    if (!run::fetch<B, 1>(cpu, code, start, modrm))
        VX_FAULT(B);
    const unsigned n = (modrm >> 3) & 7, r = modrm & 7;
    if (control && (n == 1 || n > 4))
        VX_JUMP(run::raise_gp0<B::flat>);
    if constexpr (control && to_special) {
        write_control_register<B>(cpu, code, bw, n, cpu->regs[r]);
        table = cpu->handler_table;
        VX_FROM_EIP(B);
    }
    if constexpr (!to_special)
        cpu->regs[r] = control ? cpu->cr[n] : cpu->dr[n];
    else
        cpu->dr[n] = cpu->regs[r];
    VX_NEXT(B);
}

// CLTS clears TS in place; in real mode the CPL is 0.
template <class B>
run::result_t clts(VX_PARAMS)
{
    if (cpu->cpl)
        VX_JUMP(run::raise_gp0<B::flat>);
    cpu->cr[0] &= ~8u;
    VX_NEXT(B);
}

} // namespace system_0f

template <class B>
void fill_system_0f(token_map_t& map)
{
    map.set(0x000F, two_byte::group<B, system_0f::group_00_t<B>>);
    map.set(0x010F, two_byte::group<B, system_0f::group_01_t<B>>);
    map.set(0x020F, system_0f::lar_lsl<B, false>);
    map.set(0x030F, system_0f::lar_lsl<B, true>);
    map.set(0x060F, system_0f::clts<B>);
    map.set(0x200F, system_0f::move_special<B, true, false>);
    map.set(0x210F, system_0f::move_special<B, false, false>);
    map.set(0x220F, system_0f::move_special<B, true, true>);
    map.set(0x230F, system_0f::move_special<B, false, true>);
    // INVD, WBINVD, WRMSR, RDMSR, A6h, A7h, RSM, CMPXCHG, XADD and the C7h
    // group end the game with the opcode's name.
    for (uint8_t opcode : {0x08, 0x09, 0x30, 0x32, 0xA6, 0xA7, 0xAA, 0xB0, 0xB1, 0xC0, 0xC1, 0xC7})
        map.set(uint16_t(0x0F | opcode << 8), unsupported_token<B::flat>);
}

} // namespace i386
