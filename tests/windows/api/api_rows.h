#pragma once

// The rows the API fuzzers call: every row with a handler outside the
// internal groups, numbered in table order; for 32-bit processes the DLL
// rows, then the COM methods.

#include "windows/core/export_tables.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace windows_api_fuzz {

enum class table_t : uint8_t { dll32, com, dll16 };

struct call_row_t {
    const char* group;
    const windows::api_table_entry_t* entry;
    // The row's number in its table: a DLL row's stub is the number's slot.
    uint32_t index;
    // The caller removes the arguments (the row's or its group's flag).
    bool caller_pops;
    table_t table;
    // A COM method's slot in its interface's vtable.
    uint32_t slot;
};

inline void add_rows(std::vector<call_row_t>& rows, const windows::api_table_entry_t* table, table_t kind)
{
    const char* group = "";
    bool group_pops = false;
    uint32_t header = 0;
    for (uint32_t index = 0; table[index].name; ++index) {
        const windows::api_table_entry_t& row = table[index];
        if (row.is_header()) {
            group = row.name;
            group_pops = row.flags & windows::api_table_entry_t::caller_pops;
            header = index;
        } else if (row.handler && !(row.flags & windows::api_table_entry_t::constant) &&
                   std::strncmp(group, "**", 2) != 0) {
            rows.push_back({group, &row, index, group_pops || (row.flags & windows::api_table_entry_t::caller_pops),
                            kind, index - header - 1});
        }
    }
}

inline std::vector<call_row_t> call_rows()
{
    std::vector<call_row_t> rows;
    add_rows(rows, windows::api_table32, table_t::dll32);
    add_rows(rows, windows::com_api_table, table_t::com);
    return rows;
}

inline std::vector<call_row_t> call_rows16()
{
    std::vector<call_row_t> rows;
    add_rows(rows, windows::api_table16, table_t::dll16);
    return rows;
}

// The COM interfaces, in table order.
inline std::vector<const char*> interfaces()
{
    std::vector<const char*> names;
    for (uint32_t index = 0; windows::com_api_table[index].name; ++index)
        if (windows::com_api_table[index].is_header())
            names.push_back(windows::com_api_table[index].name);
    return names;
}

inline uint8_t interface_number(const char* name)
{
    const std::vector<const char*> names = interfaces();
    for (uint8_t number = 0; number < names.size(); ++number)
        if (std::strcmp(names[number], name) == 0)
            return number;
    return uint8_t(names.size());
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
