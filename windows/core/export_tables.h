#pragma once

#include <cstdint>

namespace windows {

class windows_process_t;

// One export of an emulated DLL, 16-bit module or COM interface. Each group
// of a table starts with a header row (ordinal FFFFh) that names the DLL or
// interface; a row with a null name ends the table. Rows are numbered from
// 0 over the whole table, headers included: a stub's hook operand carries
// the number.
struct api_table_entry_t {
    // While the row's handler runs the API trace asks a higher level.
    static constexpr uint16_t quiet = 1;
    // The stub returns without removing the arguments; in a header row, for
    // every row of the group.
    static constexpr uint16_t caller_pops = 2;
    // No stub: the export's value is `args`.
    static constexpr uint16_t constant = 4;
    static constexpr uint16_t header_ordinal = 0xFFFF;

    using handler_t = uint32_t (windows_process_t::*)(const api_table_entry_t&);

    const char* name;
    // Argument words the call removes (32-bit words, or 16-bit words in a
    // 16-bit module); the value of a constant export.
    uint16_t args;
    uint16_t flags;
    uint16_t ordinal;
    uint16_t reserved;
    // Null for a row that is exported but not implemented.
    handler_t handler;

    bool is_header() const { return ordinal == header_ordinal; }
};

// Built from windows/core/export_rows.txt at build time.
extern const api_table_entry_t api_table32[];
extern const api_table_entry_t api_table16[];
extern const api_table_entry_t com_api_table[];

// Rows up to the terminator, headers included.
uint32_t table_row_count(const api_table_entry_t* table);

} // namespace windows
