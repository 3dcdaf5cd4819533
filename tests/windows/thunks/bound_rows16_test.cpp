// Every 16-bit row with a handler in the export rows (224) is bound: the
// table holds the unhandled rows too, so the bound ones are counted.

#include "windows/core/export_tables.h"

#include <gtest/gtest.h>

namespace windows_test {
namespace {

constexpr size_t handler_rows16 = 224;

TEST(bound_rows16, every_handler_row_is_bound)
{
    size_t bound = 0;
    for (const windows::api_table_entry_t* row = windows::api_table16; row->name; ++row) {
        if (row->ordinal == 0xFFFF)
            continue;
        bound += row->handler != nullptr;
    }
    EXPECT_EQ(bound, handler_rows16);
}

} // namespace
} // namespace windows_test
