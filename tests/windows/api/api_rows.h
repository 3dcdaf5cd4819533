#pragma once

// The rows the API fuzzer calls: every 32-bit row with a handler, outside
// the internal groups, numbered in table order.

#include "windows/core/export_tables.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace windows_api_fuzz {

struct call_row_t {
    const char* group;
    const windows::api_table_entry_t* entry;
    // The row's number in the table: its stub is the number's slot.
    uint32_t index;
    // The caller removes the arguments (the row's or its group's flag).
    bool caller_pops;
};

inline std::vector<call_row_t> call_rows()
{
    std::vector<call_row_t> rows;
    const char* group = "";
    bool group_pops = false;
    for (uint32_t index = 0; windows::api_table32[index].name; ++index) {
        const windows::api_table_entry_t& row = windows::api_table32[index];
        if (row.is_header()) {
            group = row.name;
            group_pops = row.flags & windows::api_table_entry_t::caller_pops;
        } else if (row.handler && !(row.flags & windows::api_table_entry_t::constant) &&
                   std::strncmp(group, "**internal", 10) != 0) {
            rows.push_back({group, &row, index, group_pops || (row.flags & windows::api_table_entry_t::caller_pops)});
        }
    }
    return rows;
}

// The call list's number of the row, or the list's size when it has none.
inline uint16_t row_number(const std::vector<call_row_t>& rows, const char* group, const char* name)
{
    for (uint16_t number = 0; number < rows.size(); ++number)
        if (std::strcmp(rows[number].group, group) == 0 && std::strcmp(rows[number].entry->name, name) == 0)
            return number;
    return uint16_t(rows.size());
}

} // namespace windows_api_fuzz
