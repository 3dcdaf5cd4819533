/*
 * Builds one decoder per register kind and ModRM byte, and hands out the block's table of their
 * addresses. A caller indexes it by kind, then by ModRM byte, with the code pointer already past
 * that byte.
 */
#pragma once

// The callable ModRM decoders of a block, for the translation unit that
// instantiates them (one per block).

#include <array>
#include <utility>

#include "cpu/modrm.h"

namespace i386::run {

template <class B, unsigned table, unsigned modrm>
[[gnu::section(VELMOX_INTERPRETER_SECTION)]] bool decode_modrm(i386_t* cpu, const uint8_t*& code, const uint8_t*& start, modrm_operand_t& operand)
{
    operand.reg = register_location<table>(cpu, (modrm >> 3) & 7);
    if constexpr (modrm >= 0xC0) {
        operand.rm = register_location<table>(cpu, modrm & 7);
        operand.address = {};
        return true;
    } else {
        operand.rm = nullptr;
        // The slow form is used because a decoder has no second version to fall back on: it reads
        // across a page end itself. On false the code pointer has not moved, though `reg` and `rm`
        // are already set.
        return effective_address<B, modrm, true>(cpu, code, start, operand.address);
    }
}

template <class B>
const decoder_tables_t& block_decoders()
{
    static constexpr auto tables = []<unsigned... m>(std::integer_sequence<unsigned, m...>) {
        return decoder_tables_t{{
            {{&decode_modrm<B, byte_registers, m>...}},
            {{&decode_modrm<B, word_registers, m>...}},
            {{&decode_modrm<B, mmx_registers, m>...}},
        }};
    }(std::make_integer_sequence<unsigned, 256>{});
    return tables;
}

} // namespace i386::run
