#pragma once

// ModRM operands of the handler families: the effective-address forms of
// each block (32-bit with SIB byte in A, B, E and F; the 16-bit BX/BP/SI/DI
// sums in C and D), the entry stub of a memory form, and each block's three
// tables of callable ModRM decoders.
//
// One-byte ModRM opcodes bind one handler per token: a register form
// (mod 11) is a complete handler with both registers as template
// arguments; a memory form is `memory_operand<B, modrm, body>`, which reads
// the SIB byte and displacement, forms the access address (cpu/data_access.h)
// and tail-calls the body with that address in `token`:
//
//     map.set(uint16_t(0x8B | modrm << 8), run::memory_operand<B, modrm, load<B, B::op, reg>>);
//
// The body then fetches what follows the operand (an immediate) at `code`
// and makes the access. The two-byte opcodes, 62h and 63h decode at run
// time through `block_decoders<B>()`, with the code pointer on the byte
// after the ModRM byte:
//
//     run::modrm_operand_t operand;
//     if (!run::block_decoders<B>()[run::word_registers][modrm](cpu, code, start, operand))
//         VX_FAULT(B);
//     if (operand.rm) ... register form ... else linear = run::operand_linear<B>(cpu, bw, operand.address);

#include <array>
#include <cstdint>

#include "cpu/data_access.h"
#include "cpu/host_fault.h"
#include "cpu/run_core.h"

namespace i386::run {

namespace detail {

// A register of the block by its byte offset in the register block, as the
// SIB words name them; 32 is the always-zero word after EDI.
[[gnu::always_inline]] inline uint32_t register_at(const i386_t* cpu, uint32_t offset)
{
    return load_host<32>(reinterpret_cast<const uint8_t*>(static_cast<const i386_registers_t*>(cpu)) + offset);
}

// SIB byte and displacement: in place on the fast path, whose caller has
// made sure that they lie on the code page (`on_code_page`), or with the
// page crossing (false: the code page fault is pending).
template <class B, unsigned bytes, bool slow>
[[gnu::always_inline]] inline bool operand_bytes(i386_t* cpu, const uint8_t*& at, const uint8_t*& start, uint32_t& value)
{
    if constexpr (slow) {
        return fetch<B, bytes>(cpu, at, start, value);
    } else {
        value = bytes == 1 ? *at : bytes == 2 ? load16(at) : load32(at);
        at += bytes;
        return true;
    }
}

// The most bytes that memory form `modrm` reads after the ModRM byte: the
// SIB byte and the displacement, a SIB base of 5 under mod 00 included.
template <class B, unsigned modrm>
inline constexpr unsigned operand_length()
{
    constexpr unsigned mod = modrm >> 6, rm = modrm & 7;
    if constexpr (B::addr == 32) {
        constexpr unsigned displacement = mod == 1 ? 1 : mod == 2 || (mod == 0 && rm == 5) ? 4 : 0;
        return rm == 4 ? 1 + (mod == 0 ? 4 : displacement) : displacement;
    } else {
        return mod == 1 ? 1 : mod == 2 || (mod == 0 && rm == 6) ? 2 : 0;
    }
}

// Whether `length` bytes at the code pointer lie on its page: one test for
// the whole operand, so that the fast form reads it with plain loads. The
// code pointer may stand past the page's end, on no byte of it; a compare
// with the page's last byte (`code_end`) covers that in one step. The test
// asks for the two bytes after the operand too, a token's, so that a body
// that ends with the operand runs its successor without the dispatch's
// test (`span_body`): an instruction that ends on one of the page's last two
// bytes is left to the slow form.
template <class B, unsigned length>
[[gnu::always_inline]] inline bool on_code_page(const i386_t* cpu, const uint8_t* code)
{
    if constexpr (B::flat || length == 0)
        return true;
    else
        return reinterpret_cast<uintptr_t>(code) + length < cpu->code_end;
}

// The displacement of mod 01 (sign-extended) or 10; none for mod 00.
template <class B, unsigned mod, bool slow>
[[gnu::always_inline]] inline bool displacement(i386_t* cpu, const uint8_t*& at, const uint8_t*& start, uint32_t& value)
{
    constexpr unsigned bytes = mod == 1 ? 1 : B::addr / 8;
    value = 0;
    if constexpr (mod == 0)
        return true;
    if (!operand_bytes<B, bytes, slow>(cpu, at, start, value))
        return false;
    if constexpr (bytes == 1)
        value = uint32_t(int32_t(int8_t(value)));
    return true;
}

// The 16-bit forms' base and index registers (8: none).
inline constexpr unsigned form16_registers[8][2] = {
    {EBX, ESI}, {EBX, EDI}, {EBP, ESI}, {EBP, EDI}, {ESI, 8}, {EDI, 8}, {EBP, 8}, {EBX, 8},
};

} // namespace detail

// The effective address and default segment of memory form `modrm`, the
// code pointer standing after the ModRM byte. The fast form (`slow` clear)
// leaves the code pointer alone and returns false when the most bytes the
// form can have would reach the next code page; the slow form reads across
// it and returns false with the code page fault pending.
template <class B, unsigned modrm, bool slow = false>
[[gnu::always_inline]] inline bool effective_address(i386_t* cpu, const uint8_t*& code, const uint8_t*& start,
                                                     operand_address_t& out)
{
    static_assert(modrm < 0xC0, "register forms have no address");
    constexpr unsigned mod = modrm >> 6, rm = modrm & 7;
    if constexpr (!slow) {
        if (!detail::on_code_page<B, detail::operand_length<B, modrm>()>(cpu, code)) [[unlikely]]
            return false;
    }
    const uint8_t* at = code;
    uint32_t ea, segment = DS * 32;
    if constexpr (B::addr == 32) {
        if constexpr (rm == 4) {
            uint32_t sib;
            if (!detail::operand_bytes<B, 1, slow>(cpu, at, start, sib))
                return false;
            const uint32_t entry = cpu->sib[mod][sib];
            uint32_t offset;
            if (!detail::displacement<B, mod, slow>(cpu, at, start, offset))
                return false;
            if (mod == 0 && (entry & 0x2000) && !detail::operand_bytes<B, 4, slow>(cpu, at, start, offset))
                return false;
            ea = offset + detail::register_at(cpu, (entry >> 8) & 0xFF) +
                 (detail::register_at(cpu, entry & 0xFF) << (sib >> 6));
            segment = entry >> 24;
        } else if constexpr (mod == 0 && rm == 5) {
            if (!detail::operand_bytes<B, 4, slow>(cpu, at, start, ea))
                return false;
        } else {
            uint32_t offset;
            if (!detail::displacement<B, mod, slow>(cpu, at, start, offset))
                return false;
            ea = cpu->regs[rm] + offset;
            if constexpr (rm == 5)
                segment = SS * 32;
        }
    } else {
        constexpr unsigned base = detail::form16_registers[rm][0], index = detail::form16_registers[rm][1];
        if constexpr (mod == 0 && rm == 6) {
            if (!detail::operand_bytes<B, 2, slow>(cpu, at, start, ea))
                return false;
        } else {
            uint32_t offset;
            if (!detail::displacement<B, mod, slow>(cpu, at, start, offset))
                return false;
            uint32_t sum = cpu->regs[base] + offset;
            if constexpr (index != 8)
                sum += cpu->regs[index];
            ea = sum & 0xFFFF;
            if constexpr (base == EBP)
                segment = SS * 32;
        }
    }
    code = at;
    out = {ea, segment};
    return true;
}

// The entry stub of a memory form: the body runs with the access address
// (cpu/data_access.h) in `token` and the code pointer after the operand.
// Like every handler it lies in the interpreter section, where a host fault
// on the flat guest space becomes the guest's #PF.
// A body that fetches nothing after the operand may have a twin that ends
// with VX_NEXT_IN_SPAN: the fast form of an operand with bytes of its own
// runs that one, its test having found the next token on the code page.
template <class B, unsigned modrm, handler_t body, bool slow = false, handler_t span_body = body>
[[gnu::section(VELMOX_INTERPRETER_SECTION)]] result_t memory_operand(VX_PARAMS)
{
    operand_address_t address;
    if (!effective_address<B, modrm, slow>(cpu, code, start, address)) [[unlikely]] {
        if constexpr (slow || B::flat)
            VX_FAULT(B);
        else
            VX_JUMP((memory_operand<B, modrm, body, true>));
    }
    token = operand_linear<B>(cpu, bw, address);
    if constexpr (!slow && detail::operand_length<B, modrm>() != 0)
        VX_JUMP(span_body);
    VX_JUMP(body);
}

// The end of a memory body, `in_span` in the twin that a memory form's fast
// stub runs when its operand test covered the next token (`span_body`).
#define VX_NEXT_IN_SPAN(B, in_span)                                          \
    do {                                                                     \
        if constexpr (!B::flat && (in_span))                                 \
            VX_PAGED_ADVANCE_IN_SPAN();                                      \
        else                                                                 \
            VX_NEXT(B);                                                      \
    } while (0)

// The slow twin of a body that its entry stubs take inline: a handler of
// its own, so that the stubs carry the fast path alone.
template <handler_t twin>
[[gnu::noinline, gnu::section(VELMOX_INTERPRETER_SECTION)]] result_t slow_twin(VX_PARAMS)
{
    VX_JUMP(twin);
}

// --- Callable decoders. ---

// What a decoder hands back: the reg field's register, and either the r/m
// register (a register form) or the memory operand (`rm` null).
struct modrm_operand_t {
    uint8_t* reg;
    uint8_t* rm;
    operand_address_t address;
};

// The three decoder tables of a block, by the kind of register that reg
// and a register-form r/m name: byte registers (AL..BH), the general
// registers (their 32-bit word; a 16-bit operand uses its low half) and
// the MMX registers (the x87 slots in physical order).
enum decoder_table_t : unsigned { byte_registers, word_registers, mmx_registers };

// False with the code page fault pending when the SIB byte or displacement
// lies on a code page that cannot be read.
using modrm_decoder_t = bool (*)(i386_t* cpu, const uint8_t*& code, const uint8_t*& start, modrm_operand_t& operand);
using decoder_tables_t = std::array<std::array<modrm_decoder_t, 256>, 3>;

template <class B>
const decoder_tables_t& block_decoders();

template <unsigned table>
inline uint8_t* register_location(i386_t* cpu, unsigned r)
{
    if constexpr (table == byte_registers)
        return reinterpret_cast<uint8_t*>(&cpu->regs[r & 3]) + (r >> 2);
    else if constexpr (table == word_registers)
        return reinterpret_cast<uint8_t*>(&cpu->regs[r]);
    else
        return reinterpret_cast<uint8_t*>(&cpu->fpu_st[r]);
}

} // namespace i386::run
