// The shape of the generated export tables: row counts, header rows, and the
// rows whose flags and argument counts the stubs depend on.

#include "windows/core/export_tables.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

namespace {

using windows::api_table_entry_t;

const api_table_entry_t* find_row(const api_table_entry_t* table, const char* group, const char* name)
{
    const char* current = nullptr;
    const api_table_entry_t* found = nullptr;
    for (; table->name; ++table) {
        if (table->is_header())
            current = table->name;
        else if (current && std::strcmp(current, group) == 0 && std::strcmp(table->name, name) == 0)
            found = table;  // the later of two rows of one name
    }
    return found;
}

// "group name" of every row with `flag`, headers included.
std::set<std::string> rows_with(const api_table_entry_t* table, uint16_t flag)
{
    std::set<std::string> rows;
    const char* current = "";
    for (; table->name; ++table) {
        if (table->is_header())
            current = table->name;
        if (table->flags & flag)
            rows.insert(table->is_header() ? std::string(current) : std::string(current) + " " + table->name);
    }
    return rows;
}

TEST(export_tables, counts_headers_and_terminators)
{
    struct {
        const api_table_entry_t* table;
        uint32_t rows, headers;
    } tables[] = {{windows::api_table32, 2093, 21}, {windows::api_table16, 1004, 10}, {windows::com_api_table, 906, 44}};
    for (const auto& t : tables) {
        ASSERT_EQ(windows::table_row_count(t.table), t.rows);
        uint32_t headers = 0;
        for (uint32_t row = 0; row < t.rows; ++row) {
            const api_table_entry_t& entry = t.table[row];
            if (entry.is_header()) {
                ++headers;
                EXPECT_EQ(entry.args, 0) << entry.name;
                EXPECT_EQ(entry.reserved, 0) << entry.name;
            }
            // Only rows with a stub can have a thunk.
            if (entry.is_header() || (entry.flags & api_table_entry_t::constant))
                EXPECT_EQ(entry.handler, nullptr) << entry.name;
        }
        EXPECT_EQ(headers, t.headers);
        EXPECT_TRUE(t.table[0].is_header());
        const api_table_entry_t& end = t.table[t.rows];
        EXPECT_EQ(end.name, nullptr);
        EXPECT_EQ(end.ordinal, 0);
    }
    for (uint32_t row = 0; row < 1004; ++row)
        EXPECT_NE(windows::api_table16[row].ordinal, 0) << windows::api_table16[row].name;
}

TEST(export_tables, argument_counts_and_constants)
{
    struct {
        const api_table_entry_t* table;
        const char* group;
        const char* name;
        uint16_t args, flags, ordinal;
    } rows[] = {
        {windows::api_table32, "kernel32.dll", "ReadFile", 5, 0, 0},
        {windows::api_table32, "gdi32.dll", "CreateFontA", 14, 0, 0},
        {windows::api_table32, "user32.dll", "wvsprintfA", 3, 0, 0},
        {windows::api_table32, "comctl32.dll", "InitCommonControls", 0, 0, 17},
        {windows::api_table32, "kernel32.dll", "AddAtomA", 0, 0, 0},  // no handler: args left at 0
        {windows::api_table16, "USER.EXE", "CREATEWINDOWEX", 17, 0, 0},
        {windows::api_table16, "KERNEL.EXE", "__AHSHIFT", 3, 4, 113},
        {windows::api_table16, "KERNEL.EXE", "__AHINCR", 8, 4, 114},
        {windows::api_table16, "KERNEL.EXE", "__WINFLAGS", 0x2C29, 4, 178},
        {windows::com_api_table, "IDirectDrawGammaControl", "AddRef", 0, 0, 0},
    };
    for (const auto& row : rows) {
        const api_table_entry_t* entry = find_row(row.table, row.group, row.name);
        ASSERT_NE(entry, nullptr) << row.name;
        EXPECT_EQ(entry->args, row.args) << row.name;
        EXPECT_EQ(entry->flags, row.flags) << row.name;
        if (row.ordinal)
            EXPECT_EQ(entry->ordinal, row.ordinal) << row.name;
    }
}

TEST(export_tables, quiet_and_caller_pops_rows_are_exact)
{
    const std::set<std::string> quiet32 = {
        "kernel32.dll EnterCriticalSection", "kernel32.dll GetLastError", "kernel32.dll InterlockedDecrement",
        "kernel32.dll InterlockedIncrement", "kernel32.dll LeaveCriticalSection", "kernel32.dll SetLastError",
        "kernel32.dll TlsGetValue", "kernel32.dll TlsSetValue"};
    EXPECT_EQ(rows_with(windows::api_table32, api_table_entry_t::quiet), quiet32);
    const std::set<std::string> quiet_com = {"IDirectMusicBuffer IDMB_Flush", "IDirectMusicBuffer IDMB_PackStructured",
                                             "IDirectMusicPort IDMP_PlayBuffer", "IReferenceClock IRC_GetTime"};
    EXPECT_EQ(rows_with(windows::com_api_table, api_table_entry_t::quiet), quiet_com);
    const std::set<std::string> pops = {"crtdll.dll", "msvcrt.dll", "user32.dll wsprintfA"};
    EXPECT_EQ(rows_with(windows::api_table32, api_table_entry_t::caller_pops), pops);
    EXPECT_TRUE(rows_with(windows::api_table16, api_table_entry_t::quiet | api_table_entry_t::caller_pops).empty());
    EXPECT_TRUE(rows_with(windows::com_api_table, api_table_entry_t::caller_pops).empty());
    const std::set<std::string> constants = {"KERNEL.EXE __AHSHIFT", "KERNEL.EXE __AHINCR", "KERNEL.EXE __WINFLAGS"};
    EXPECT_EQ(rows_with(windows::api_table16, api_table_entry_t::constant), constants);
    EXPECT_TRUE(rows_with(windows::api_table32, api_table_entry_t::constant).empty());
}

} // namespace
