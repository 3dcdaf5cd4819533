#pragma once

// Operands of the two-byte (0F) opcodes. One handler serves every ModRM
// value of its token: it fetches the ModRM byte itself and decodes it at
// run time through the block's decoder tables (cpu/modrm.h), then reaches
// a memory operand through the access path (cpu/data_access.h).

#include <cstring>

#include "cpu/handlers/families.h"

namespace i386::two_byte {

// Fetches the ModRM byte (across a code page if need be) and decodes it
// through `table`; false with the code page fault pending.
template <class B, unsigned table>
[[gnu::always_inline]] inline bool decode(i386_t* cpu, const uint8_t*& code, const uint8_t*& start, uint32_t& modrm,
                                          run::modrm_operand_t& operand)
{
    return run::fetch<B, 1>(cpu, code, start, modrm) &&
           run::block_decoders<B>()[table][modrm](cpu, code, start, operand);
}

template <class B>
[[gnu::always_inline]] inline uint32_t linear(const i386_t* cpu, uint64_t bw, const run::modrm_operand_t& operand)
{
    return run::operand_linear<B>(cpu, bw, operand.address);
}

// The r/m operand of `bits`: the register location's low part, or memory.
template <class B, unsigned bits>
[[gnu::always_inline]] inline bool read_rm(i386_t* cpu, uint64_t bw, const run::modrm_operand_t& operand, uint32_t& value)
{
    if (operand.rm) {
        value = load_host<bits>(operand.rm);
        return true;
    }
    return run::data_read<B, bits>(cpu, linear<B>(cpu, bw, operand), value);
}

// Keeps a read whose value may go unused: a flat load that the compiler
// could drop or sink under a condition would no longer fault.
[[gnu::always_inline]] inline void keep_read(uint32_t value) { asm volatile("" : : "r"(value)); }

template <class B, unsigned bits>
[[gnu::always_inline]] inline bool write_rm(i386_t* cpu, uint64_t bw, const run::modrm_operand_t& operand, uint32_t value)
{
    if (operand.rm) {
        store_host<bits>(operand.rm, value);
        return true;
    }
    return run::data_write<B, bits>(cpu, linear<B>(cpu, bw, operand), value);
}

// An operand of 8 bytes: two dwords, the low one first. A flat access is
// made here, inline in the handler, where a host fault on the guest space
// becomes the guest's #PF.
template <class B>
[[gnu::always_inline]] inline bool read_qword(i386_t* cpu, uint32_t linear, uint64_t& value)
{
    if constexpr (B::flat) {
        value = load_host64(cpu->guest_space() + linear);
        return true;
    } else {
        uint32_t low, high;
        if (!run::data_read_pair<B, 32>(cpu, linear, low, high))
            return false;
        value = low | uint64_t(high) << 32;
        return true;
    }
}

// Through a record the low dword stays written when the high one faults.
template <class B>
[[gnu::always_inline]] inline bool write_qword(i386_t* cpu, uint32_t linear, uint64_t value)
{
    if constexpr (B::flat) {
        store_host64(cpu->guest_space() + linear, value);
        return true;
    } else {
        return run::data_write_pair<B, 32>(cpu, linear, uint32_t(value), uint32_t(value >> 32));
    }
}

// The 6-byte pseudo-descriptor: a dword and a word.
template <class B>
[[gnu::always_inline]] inline bool read_pseudo_descriptor(i386_t* cpu, uint32_t linear, uint32_t& low, uint32_t& high)
{
    if constexpr (B::flat) {
        low = load_host<32>(cpu->guest_space() + linear);
        high = load_host<16>(cpu->guest_space() + linear + 4);
        return true;
    } else {
        return run::data_read_pair<B, 16>(cpu, linear, low, high);
    }
}

template <class B>
[[gnu::always_inline]] inline bool write_pseudo_descriptor(i386_t* cpu, uint32_t linear, uint32_t low, uint32_t high)
{
    if constexpr (B::flat) {
        store_host<32>(cpu->guest_space() + linear, low);
        store_host<16>(cpu->guest_space() + linear + 4, high);
        return true;
    } else {
        return run::data_write_pair<B, 16>(cpu, linear, low, high);
    }
}

// A group opcode (0F 00, 0F 01, 0F BA): the reg field of the ModRM byte
// picks the member of `Group::members` before anything else is read; the
// member finds the ModRM byte in `token` and decodes the rest.
template <class B, class Group>
run::result_t group(VX_PARAMS)
{
    uint32_t modrm;
    if (!run::fetch<B, 1>(cpu, code, start, modrm))
        VX_FAULT(B);
    token = modrm;
    VX_JUMP(Group::members[(modrm >> 3) & 7]);
}

template <class B, unsigned table>
[[gnu::always_inline]] inline bool decode_member(i386_t* cpu, const uint8_t*& code, const uint8_t*& start,
                                                 uint32_t modrm, run::modrm_operand_t& operand)
{
    return run::block_decoders<B>()[table][modrm](cpu, code, start, operand);
}

// A group member without an instruction.
template <class B>
run::result_t invalid_member(VX_PARAMS)
{
    VX_JUMP(run::raise_invalid_opcode<B::flat>);
}

// ModRM fetched and decoded, or the handler ends at the fault exit.
#define VX_DECODE(B, table, modrm, operand)                                   \
    uint32_t modrm;                                                           \
    ::i386::run::modrm_operand_t operand;                                     \
    if (!::i386::two_byte::decode<B, table>(cpu, code, start, modrm, operand)) \
        VX_FAULT(B);

// The same for a group member, whose ModRM byte the group fetched into
// `token`.
#define VX_DECODE_MEMBER(B, table, operand)                                           \
    ::i386::run::modrm_operand_t operand;                                             \
    if (!::i386::two_byte::decode_member<B, table>(cpu, code, start, token, operand)) \
        VX_FAULT(B);

} // namespace i386::two_byte
