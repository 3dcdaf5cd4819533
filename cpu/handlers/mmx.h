#pragma once

// The MMX instructions: moves, pack and unpack, packed arithmetic,
// compares, logic and shifts, and EMMS. MMn is x87 slot n's bit pattern
// whatever TOP holds; only EMMS touches the x87 state, emptying every slot.
// There is no CR0.EM or TS check, and 66h changes nothing.
//
// Each operation works on the whole 64-bit value with the host's packed
// integer arithmetic (SSE2, on the low half of a vector register).

#include <emmintrin.h>

#include <cstring>

#include "cpu/handlers/two_byte.h"

namespace i386 {
namespace mmx {

using vector_t = __m128i;
using operation_t = vector_t (*)(vector_t d, vector_t s);

inline vector_t widen(uint64_t value) { return _mm_cvtsi64_si128(int64_t(value)); }
inline uint64_t narrow(vector_t value) { return uint64_t(_mm_cvtsi128_si64(value)); }

inline uint64_t slot(const uint8_t* at)
{
    uint64_t value;
    std::memcpy(&value, at, 8);
    return value;
}

inline void set_slot(uint8_t* at, uint64_t value) { std::memcpy(at, &value, 8); }

// The pack and high-unpack operations work on both operands side by side.
inline vector_t pair(vector_t d, vector_t s) { return _mm_unpacklo_epi64(d, s); }
inline vector_t high_half(vector_t value) { return _mm_srli_si128(value, 8); }

// The operations by name, d the destination and s the source.
#define VX_MMX_OPERATION(name, expression) \
    inline vector_t name(vector_t d, vector_t s) { return expression; }
VX_MMX_OPERATION(punpcklbw, _mm_unpacklo_epi8(d, s))
VX_MMX_OPERATION(punpcklwd, _mm_unpacklo_epi16(d, s))
VX_MMX_OPERATION(punpckldq, _mm_unpacklo_epi32(d, s))
VX_MMX_OPERATION(punpckhbw, high_half(_mm_unpacklo_epi8(d, s)))
VX_MMX_OPERATION(punpckhwd, high_half(_mm_unpacklo_epi16(d, s)))
VX_MMX_OPERATION(punpckhdq, high_half(_mm_unpacklo_epi32(d, s)))
VX_MMX_OPERATION(packsswb, _mm_packs_epi16(pair(d, s), pair(d, s)))
VX_MMX_OPERATION(packuswb, _mm_packus_epi16(pair(d, s), pair(d, s)))
VX_MMX_OPERATION(packssdw, _mm_packs_epi32(pair(d, s), pair(d, s)))
VX_MMX_OPERATION(pcmpgtb, _mm_cmpgt_epi8(d, s))
VX_MMX_OPERATION(pcmpgtw, _mm_cmpgt_epi16(d, s))
VX_MMX_OPERATION(pcmpgtd, _mm_cmpgt_epi32(d, s))
VX_MMX_OPERATION(pcmpeqb, _mm_cmpeq_epi8(d, s))
VX_MMX_OPERATION(pcmpeqw, _mm_cmpeq_epi16(d, s))
VX_MMX_OPERATION(pcmpeqd, _mm_cmpeq_epi32(d, s))
// A shift count is the whole 64-bit source; the host's shifts by a vector
// register take it so too, a count past the element giving 0 or the sign.
VX_MMX_OPERATION(psrlw, _mm_srl_epi16(d, s))
VX_MMX_OPERATION(psrld, _mm_srl_epi32(d, s))
VX_MMX_OPERATION(psrlq, _mm_srl_epi64(d, s))
VX_MMX_OPERATION(psraw, _mm_sra_epi16(d, s))
VX_MMX_OPERATION(psrad, _mm_sra_epi32(d, s))
VX_MMX_OPERATION(psllw, _mm_sll_epi16(d, s))
VX_MMX_OPERATION(pslld, _mm_sll_epi32(d, s))
VX_MMX_OPERATION(psllq, _mm_sll_epi64(d, s))
VX_MMX_OPERATION(pmullw, _mm_mullo_epi16(d, s))
VX_MMX_OPERATION(pmulhw, _mm_mulhi_epi16(d, s))
VX_MMX_OPERATION(pmaddwd, _mm_madd_epi16(d, s))
VX_MMX_OPERATION(psubusb, _mm_subs_epu8(d, s))
VX_MMX_OPERATION(psubusw, _mm_subs_epu16(d, s))
VX_MMX_OPERATION(paddusb, _mm_adds_epu8(d, s))
VX_MMX_OPERATION(paddusw, _mm_adds_epu16(d, s))
VX_MMX_OPERATION(psubsb, _mm_subs_epi8(d, s))
VX_MMX_OPERATION(psubsw, _mm_subs_epi16(d, s))
VX_MMX_OPERATION(paddsb, _mm_adds_epi8(d, s))
VX_MMX_OPERATION(paddsw, _mm_adds_epi16(d, s))
VX_MMX_OPERATION(psubb, _mm_sub_epi8(d, s))
VX_MMX_OPERATION(psubw, _mm_sub_epi16(d, s))
VX_MMX_OPERATION(psubd, _mm_sub_epi32(d, s))
VX_MMX_OPERATION(paddb, _mm_add_epi8(d, s))
VX_MMX_OPERATION(paddw, _mm_add_epi16(d, s))
VX_MMX_OPERATION(paddd, _mm_add_epi32(d, s))
VX_MMX_OPERATION(pand, _mm_and_si128(d, s))
VX_MMX_OPERATION(pandn, _mm_andnot_si128(d, s))
VX_MMX_OPERATION(por, _mm_or_si128(d, s))
VX_MMX_OPERATION(pxor, _mm_xor_si128(d, s))
#undef VX_MMX_OPERATION

inline vector_t movq(vector_t, vector_t s) { return s; }

// The source of a two-operand form: an MMX register, or memory of 8 bytes;
// the low unpacks read only the 4 they use, as the processor does, so that
// they never fault on the page after them.
template <class B, unsigned source_bytes>
[[gnu::always_inline]] inline bool read_source(i386_t* cpu, uint64_t bw, const run::modrm_operand_t& operand,
                                               uint64_t& value)
{
    if (operand.rm) {
        value = slot(operand.rm);
        return true;
    }
    const uint32_t linear = two_byte::linear<B>(cpu, bw, operand);
    if constexpr (source_bytes == 4) {
        uint32_t low;
        if (!run::data_read<B, 32>(cpu, linear, low))
            return false;
        value = low;
        return true;
    } else {
        return two_byte::read_qword<B>(cpu, linear, value);
    }
}

template <class B, operation_t operation, unsigned source_bytes = 8>
run::result_t binary(VX_PARAMS)
{
    VX_DECODE(B, run::mmx_registers, modrm, operand);
    uint64_t source;
    if (!read_source<B, source_bytes>(cpu, bw, operand, source))
        VX_FAULT(B);
    set_slot(operand.reg, narrow(operation(widen(slot(operand.reg)), widen(source))));
    VX_NEXT(B);
}

// MOVQ mm/m64, mm.
template <class B>
run::result_t store_qword(VX_PARAMS)
{
    VX_DECODE(B, run::mmx_registers, modrm, operand);
    const uint64_t value = slot(operand.reg);
    if (operand.rm)
        set_slot(operand.rm, value);
    else if (!two_byte::write_qword<B>(cpu, two_byte::linear<B>(cpu, bw, operand), value))
        VX_FAULT(B);
    VX_NEXT(B);
}

// MOVD: r/m is a general register or 4 bytes of memory; the MMX register
// is the reg field's, which the word decoder does not name.
template <class B>
run::result_t load_dword(VX_PARAMS)
{
    VX_DECODE(B, run::word_registers, modrm, operand);
    uint32_t value;
    if (!two_byte::read_rm<B, 32>(cpu, bw, operand, value))
        VX_FAULT(B);
    set_slot(run::register_location<run::mmx_registers>(cpu, (modrm >> 3) & 7), value);
    VX_NEXT(B);
}

template <class B>
run::result_t store_dword(VX_PARAMS)
{
    VX_DECODE(B, run::word_registers, modrm, operand);
    const uint32_t value = uint32_t(slot(run::register_location<run::mmx_registers>(cpu, (modrm >> 3) & 7)));
    if (!two_byte::write_rm<B, 32>(cpu, bw, operand, value))
        VX_FAULT(B);
    VX_NEXT(B);
}

template <class B>
run::result_t emms(VX_PARAMS)
{
    cpu->fpu_valid = 0;
    VX_NEXT(B);
}

// A member of the immediate shift groups, the ModRM byte in `token`: the
// whole immediate byte is the count.
template <class B, operation_t shift>
run::result_t shift_immediate(VX_PARAMS)
{
    uint32_t count;
    if (!run::fetch<B, 1>(cpu, code, start, count))
        VX_FAULT(B);
    uint8_t* target = run::register_location<run::mmx_registers>(cpu, token & 7);
    set_slot(target, narrow(shift(widen(slot(target)), widen(count))));
    VX_NEXT(B);
}

// 0F 71-73: a memory form has no instruction.
template <class B, class Group>
run::result_t shift_group(VX_PARAMS)
{
    uint32_t modrm;
    if (!run::fetch<B, 1>(cpu, code, start, modrm))
        VX_FAULT(B);
    if (modrm < 0xC0)
        VX_JUMP(run::raise_invalid_opcode<B::flat>);
    token = modrm;
    VX_JUMP(Group::members[(modrm >> 3) & 7]);
}

template <class B, operation_t logical_right, operation_t arithmetic_right, operation_t left>
struct shift_group_t {
    static constexpr run::handler_t invalid = two_byte::invalid_member<B>;
    static constexpr run::handler_t members[8] = {
        invalid, invalid, shift_immediate<B, logical_right>,
        invalid, arithmetic_right != nullptr ? shift_immediate<B, arithmetic_right> : invalid,
        invalid, shift_immediate<B, left>, invalid,
    };
};

} // namespace mmx

template <class B>
void fill_mmx(token_map_t& map)
{
    using namespace mmx;
    struct row_t {
        uint8_t opcode;
        run::handler_t handler;
    };
    const row_t rows[] = {
        {0x60, binary<B, punpcklbw, 4>}, {0x61, binary<B, punpcklwd, 4>}, {0x62, binary<B, punpckldq, 4>},
        {0x63, binary<B, packsswb>},     {0x64, binary<B, pcmpgtb>},      {0x65, binary<B, pcmpgtw>},
        {0x66, binary<B, pcmpgtd>},      {0x67, binary<B, packuswb>},     {0x68, binary<B, punpckhbw>},
        {0x69, binary<B, punpckhwd>},    {0x6A, binary<B, punpckhdq>},    {0x6B, binary<B, packssdw>},
        {0x6E, load_dword<B>},           {0x6F, binary<B, movq>},
        {0x71, shift_group<B, shift_group_t<B, psrlw, psraw, psllw>>},
        {0x72, shift_group<B, shift_group_t<B, psrld, psrad, pslld>>},
        {0x73, shift_group<B, shift_group_t<B, psrlq, nullptr, psllq>>},
        {0x74, binary<B, pcmpeqb>},      {0x75, binary<B, pcmpeqw>},      {0x76, binary<B, pcmpeqd>},
        {0x77, emms<B>},                 {0x7E, store_dword<B>},          {0x7F, store_qword<B>},
        {0xD1, binary<B, psrlw>},        {0xD2, binary<B, psrld>},        {0xD3, binary<B, psrlq>},
        {0xD5, binary<B, pmullw>},       {0xD8, binary<B, psubusb>},      {0xD9, binary<B, psubusw>},
        {0xDB, binary<B, pand>},         {0xDC, binary<B, paddusb>},      {0xDD, binary<B, paddusw>},
        {0xDF, binary<B, pandn>},        {0xE1, binary<B, psraw>},        {0xE2, binary<B, psrad>},
        {0xE5, binary<B, pmulhw>},       {0xE8, binary<B, psubsb>},       {0xE9, binary<B, psubsw>},
        {0xEB, binary<B, por>},          {0xEC, binary<B, paddsb>},       {0xED, binary<B, paddsw>},
        {0xEF, binary<B, pxor>},         {0xF1, binary<B, psllw>},        {0xF2, binary<B, pslld>},
        {0xF3, binary<B, psllq>},        {0xF5, binary<B, pmaddwd>},      {0xF8, binary<B, psubb>},
        {0xF9, binary<B, psubw>},        {0xFA, binary<B, psubd>},        {0xFC, binary<B, paddb>},
        {0xFD, binary<B, paddw>},        {0xFE, binary<B, paddd>},
    };
    for (const row_t& row : rows)
        map.set(uint16_t(0x0F | row.opcode << 8), row.handler);
}

} // namespace i386
