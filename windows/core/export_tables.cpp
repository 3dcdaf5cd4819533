/*
 * Compiles the generated export tables and counts their rows by walking to the null name.
 */
#include "windows/core/export_tables.h"

#include "windows/thunks/call16.h"
#include "windows/thunks/call32.h"

namespace windows {

#include "export_tables.inc"

uint32_t table_row_count(const api_table_entry_t* table)
{
    uint32_t count = 0;
    while (table[count].name)
        ++count;
    return count;
}

} // namespace windows
