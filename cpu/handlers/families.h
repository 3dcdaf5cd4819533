#pragma once

// The handler families and the function by which each fills a block's
// token map; every family is instantiated once per block in a translation
// unit of its own.

#include "cpu/block_map.h"

namespace i386 {

#define VELMOX_HANDLER_FAMILIES(X) X(moves) X(inc_dec) X(stack) X(branches) X(prefixes) X(system) X(alu)

#define VELMOX_DECLARE_FAMILY(family) \
    template <class B>                \
    void fill_##family(token_map_t& map);
VELMOX_HANDLER_FAMILIES(VELMOX_DECLARE_FAMILY)
#undef VELMOX_DECLARE_FAMILY

// The entry stubs of the core that the token maps and table builder use.
template <class B>
run::result_t hook_stub(VX_PARAMS);
template <bool flat>
run::result_t unimplemented_token(VX_PARAMS);

} // namespace i386
