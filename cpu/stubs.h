#pragma once

// The debugging stubs that the dispatch tables hold in place of every
// handler while tracing (cpu/stubs.cpp).

#include "cpu/handlers/families.h"

namespace i386::run {

template <bool bits32, bool flat>
result_t step_stub(VX_PARAMS);
template <bool bits32, bool flat>
result_t visited_stub(VX_PARAMS);
template <bool bits32, bool flat>
result_t history_stub(VX_PARAMS);

} // namespace i386::run
