#pragma once

// Far pointer loads: LES and LDS (C4h, C5h), LSS, LFS and LGS (0F B2,
// 0F B4, 0F B5). Both reads come first, then the segment load, and the
// general register is written last, so a fault changes nothing.

#include <utility>

#include "cpu/handlers/families.h"
#include "cpu/handlers/modrm_forms.h"
#include "cpu/handlers/routines.h"

namespace i386 {
namespace pointers {

// m16:32 is a dword and a word. m16:16 is read as a device sees it on the
// processor: LES and LDS as two words, the others as one dword.
template <class B, bool two_words>
inline bool read_pointer(i386_t* cpu, uint32_t linear, uint32_t& offset, uint32_t& selector)
{
    if constexpr (B::op == 32)
        return run::data_read_pair<B, 16>(cpu, linear, offset, selector);
    if constexpr (two_words)
        return run::data_read<B, 16>(cpu, linear, offset) && run::data_read<B, 16>(cpu, linear + 2, selector);
    uint32_t pointer;
    if (!run::data_read<B, 32>(cpu, linear, pointer))
        return false;
    offset = pointer & 0xFFFF;
    selector = pointer >> 16;
    return true;
}

template <class B, unsigned segment>
inline bool load(i386_t* cpu, uint32_t linear, uint32_t& offset)
{
    uint32_t selector;
    return read_pointer<B, segment == ES || segment == DS>(cpu, linear, offset, selector) &&
           !routines::load_segment<B>(cpu, segment, selector & 0xFFFF) && !cpu->pending_vector;
}

template <class B, unsigned segment, unsigned reg>
run::result_t load_memory(VX_PARAMS)
{
    uint32_t offset;
    if (!load<B, segment>(cpu, token, offset))
        VX_FAULT(B);
    run::set_reg<B::op>(cpu, reg, offset);
    VX_NEXT(B);
}

template <bool flat>
run::result_t register_form(VX_PARAMS)
{
    VX_JUMP(run::raise_invalid_opcode<flat>);
}

// The two-byte forms decode their ModRM byte at run time.
template <class B, unsigned segment>
run::result_t load_decoded(VX_PARAMS)
{
    uint32_t modrm;
    run::modrm_operand_t operand;
    if (!run::fetch<B, 1>(cpu, code, start, modrm) ||
        !run::block_decoders<B>()[run::word_registers][modrm](cpu, code, start, operand))
        VX_FAULT(B);
    if (operand.rm)
        VX_JUMP(register_form<B::flat>);
    uint32_t offset;
    if (!load<B, segment>(cpu, run::operand_linear<B>(cpu, bw, operand.address), offset))
        VX_FAULT(B);
    store_host<B::op>(operand.reg, offset);
    VX_NEXT(B);
}

template <class B, uint8_t opcode, unsigned segment>
void bind_one_byte(token_map_t& map)
{
    [&]<unsigned... reg>(std::integer_sequence<unsigned, reg...>) {
        (forms::bind_memory_forms<B, opcode, reg, load_memory<B, segment, reg>>(map), ...);
    }(std::make_integer_sequence<unsigned, 8>{});
}

} // namespace pointers

template <class B>
void fill_pointers(token_map_t& map)
{
    pointers::bind_one_byte<B, 0xC4, ES>(map);
    pointers::bind_one_byte<B, 0xC5, DS>(map);
    map.set(0xB20F, pointers::load_decoded<B, SS>);
    map.set(0xB40F, pointers::load_decoded<B, FS>);
    map.set(0xB50F, pointers::load_decoded<B, GS>);
}

} // namespace i386
