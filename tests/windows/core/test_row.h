#pragma once

// An API table row for a handler of a test's own process class.

#include "windows/core/export_tables.h"

#include <cstdint>
#include <cstring>

namespace windows_test {

template <class Handler>
windows::api_table_entry_t test_row(const char* name, Handler handler, uint16_t flags = 0)
{
    return {name, 0, flags, 0, 0, static_cast<windows::api_table_entry_t::handler_t>(handler)};
}

// The first row of that name in the group of the 32-bit table, or null.
inline const windows::api_table_entry_t* find_row32(const char* group, const char* name)
{
    bool in_group = false;
    for (const windows::api_table_entry_t* row = windows::api_table32; row->name; ++row) {
        if (row->is_header())
            in_group = std::strcmp(row->name, group) == 0;
        else if (in_group && std::strcmp(row->name, name) == 0)
            return row;
    }
    return nullptr;
}

} // namespace windows_test
