#pragma once

// The handler families and the function by which each fills a block's
// token map; every family is instantiated once per block in a translation
// unit of its own (the list in cpu/CMakeLists.txt names the same families).
//
// A family is a header cpu/handlers/<family>.h defining
// `template <class B> void fill_<family>(token_map_t& map)`, which binds
// its tokens with `map.set` and `map.set_first_byte`; a token bound twice,
// by one family or by two, stops the table build. Handlers reach memory
// operands through cpu/modrm.h and cpu/data_access.h.

#include "cpu/block_map.h"
#include "cpu/data_access.h"
#include "cpu/modrm.h"

namespace i386 {

// One family a line, each ending in a backslash, so that families landing
// side by side merge cleanly: append above the closing comment.
#define VELMOX_HANDLER_FAMILIES(X) \
    X(moves)                       \
    X(inc_dec)                     \
    X(stack)                       \
    X(branches)                    \
    X(prefixes)                    \
    X(system)                      \
    X(alu)                         \
    X(register_moves)              \
    X(segment_moves)               \
    X(lea)                         \
    X(exchange)                    \
    X(transfers)                   \
    X(ports)                       \
    X(flag_ops)                    \
    X(strings)                     \
    X(pointers)                    \
    X(accumulator)                 \
    X(frames)                      \
    X(flat_fs)                     \
    X(extensions)                  \
    X(bit_ops)                     \
    X(system_0f)                   \
    X(mmx)                         \
    X(x87_arithmetic)              \
    X(x87_transfers)               \
    X(x87_registers)               \
    X(unary)                       \
    X(multiply)                    \
    X(divide)                      \
    X(shifts)                      \
    X(rotates)                     \
    X(test)                        \
    X(multiply_immediate)          \
    X(carry_rotates)               \
    X(alu_memory_add_or)           \
    X(alu_memory_adc_sbb)          \
    X(alu_memory_and_sub)          \
    X(alu_memory_xor_cmp)          \
    X(alu_group)                   \
    /* end of the family list */

#define VELMOX_DECLARE_FAMILY(family) \
    template <class B>                \
    void fill_##family(token_map_t& map);
VELMOX_HANDLER_FAMILIES(VELMOX_DECLARE_FAMILY)
#undef VELMOX_DECLARE_FAMILY

// The entry stubs of the core that the token maps and table builder use.
template <class B>
run::result_t hook_stub(VX_PARAMS);
// A valid token no family builds yet: reports it and ends the run.
template <bool flat>
run::result_t unimplemented_token(VX_PARAMS);
// A valid encoding the system does not support ("Unsupported opcode %Xh"
// through the machine's fatal error): the flat FS and GS forms beyond the
// few that compilers emit, and what other families leave out on purpose.
template <bool flat>
run::result_t unsupported_token(VX_PARAMS);

} // namespace i386
