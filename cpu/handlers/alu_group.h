#pragma once

// The immediate groups 80h-83h: reg field n selects operation n of
// alu.h on r/m and an immediate. 80h and 82h take a byte, 81h an immediate
// of the operand size, 83h a byte sign-extended to it. The immediate
// follows the operand's SIB byte and displacement; it is fetched before any
// access of the operand's record, so that a fault fetching it leaves the
// device untouched.

#include <utility>

#include "cpu/handlers/alu_memory.h"

namespace i386 {
namespace alu {

enum class immediate_t : uint8_t { byte, full, sign_extended };

template <class B, unsigned bits, immediate_t kind, bool slow>
[[gnu::always_inline]] inline bool fetch_immediate(i386_t* cpu, const uint8_t*& at, const uint8_t*& start,
                                                   uint32_t& value)
{
    constexpr unsigned bytes = kind == immediate_t::full ? bits / 8 : 1;
    bool fetched;
    if constexpr (slow)
        fetched = run::fetch<B, bytes>(cpu, at, start, value);
    else
        fetched = run::try_fetch<B, bytes>(at, value);
    if constexpr (kind == immediate_t::sign_extended)
        value = uint32_t(int32_t(int8_t(value)));
    return fetched;
}

template <class B, kind_t kind, unsigned bits, immediate_t immediate_kind, unsigned r, bool slow = false>
run::result_t group_register(VX_PARAMS)
{
    const uint8_t* at = code;
    uint32_t immediate;
    if (!fetch_immediate<B, bits, immediate_kind, slow>(cpu, at, start, immediate)) [[unlikely]] {
        if constexpr (slow)
            VX_FAULT(B);
        else if constexpr (!B::flat)
            VX_JUMP((group_register<B, kind, bits, immediate_kind, r, true>));
    }
    code = at;
    arith_on_register<operation<kind>, bits, writes<kind>>(cpu, r, immediate);
    VX_NEXT(B);
}

// The code pointer moves past the immediate only once the access went
// through: the slow twin fetches it again.
template <class B, kind_t kind, unsigned bits, immediate_t immediate_kind, bool slow = false>
run::result_t group_memory(VX_PARAMS)
{
    const uint8_t* at = code;
    uint32_t immediate;
    arith_result_t result;
    if (!fetch_immediate<B, bits, immediate_kind, slow>(cpu, at, start, immediate) ||
        !operate_on_memory<B, kind, bits, slow>(cpu, token, immediate, result)) [[unlikely]] {
        if constexpr (slow)
            VX_FAULT(B);
        else if constexpr (!B::flat)
            VX_JUMP((group_memory<B, kind, bits, immediate_kind, true>));
    }
    code = at;
    store_flags(cpu, result);
    VX_NEXT(B);
}

template <class B, unsigned modrm, unsigned bits, immediate_t immediate_kind>
consteval run::handler_t group_entry()
{
    constexpr kind_t kind = kind_t(modrm >> 3 & 7);
    if constexpr (modrm >= 0xC0)
        return group_register<B, kind, bits, immediate_kind, (modrm & 7)>;
    else
        return run::memory_operand<B, modrm, group_memory<B, kind, bits, immediate_kind>>;
}

template <class B, uint8_t opcode, unsigned bits, immediate_t immediate_kind>
void fill_group(token_map_t& map)
{
    [&]<unsigned... m>(std::integer_sequence<unsigned, m...>) {
        (map.set(uint16_t(opcode | m << 8), group_entry<B, m, bits, immediate_kind>()), ...);
    }(std::make_integer_sequence<unsigned, 256>{});
}

} // namespace alu

template <class B>
void fill_alu_group(token_map_t& map)
{
    alu::fill_group<B, 0x80, 8, alu::immediate_t::byte>(map);
    alu::fill_group<B, 0x81, B::op, alu::immediate_t::full>(map);
    // 82h is 80h under another opcode.
    alu::fill_group<B, 0x82, 8, alu::immediate_t::byte>(map);
    alu::fill_group<B, 0x83, B::op, alu::immediate_t::sign_extended>(map);
}

} // namespace i386
