#pragma once

// An API table row for a handler of a test's own process class.

#include "windows/core/export_tables.h"

#include <cstdint>

namespace windows_test {

template <class Handler>
windows::api_table_entry_t test_row(const char* name, Handler handler, uint16_t flags = 0)
{
    return {name, 0, flags, 0, 0, static_cast<windows::api_table_entry_t::handler_t>(handler)};
}

} // namespace windows_test
