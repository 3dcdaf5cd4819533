// COM method calls through the real stubs: `this` as dword 0, the stub's
// RET 4 x N, one thunk per method name in every interface, the rows
// without a body, and the shape of the generated COM table.

#include "tests/windows/directx/com_fixture.h"

#include "windows/core/export_tables.h"
#include "windows/directx/directdraw.h"
#include "windows/directx/interface_ids.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace windows_test {
namespace {

using windows::api_table_entry_t;
using windows::com_api_table;

struct com_thunks_test : com_fixture_t {
    // A DirectDraw object's first interface.
    uint32_t create()
    {
        const uint32_t at_create = process().get_proc_address("ddraw.dll", "DirectDrawCreate");
        EXPECT_EQ(call_stub(at_create, {0, at(0x10), 0}), windows::dd_ok) << report;
        return get32(at(0x10));
    }
    // The row of slot `slot` of the interface.
    const api_table_entry_t& row_of(const char* interface_name, uint32_t slot)
    {
        for (const api_table_entry_t* row = com_api_table; row->name; ++row)
            if (row->is_header() && std::strcmp(row->name, interface_name) == 0)
                return row[slot + 1];
        ADD_FAILURE() << interface_name;
        return com_api_table[0];
    }
};

TEST_F(com_thunks_test, arguments_arrive_in_order_with_this_first)
{
    const uint32_t self = create();
    for (const uint32_t size : {172u, 380u}) {
        SCOPED_TRACE(size);
        // Driver caps at 100h, HEL caps at 300h, each in front of canaries.
        std::memset(host(at(0x100)), guard, 0x400);
        put32(at(0x100), size);
        put32(at(0x300), size);
        EXPECT_EQ(call_method(self, 11, {at(0x100), at(0x300)}), windows::dd_ok) << report;
        for (const uint32_t caps : {at(0x100), at(0x300)}) {
            EXPECT_EQ(get32(caps), size);
            EXPECT_EQ(get32(caps + 4), 0x940804C1u);
            EXPECT_EQ(get32(caps + 8), 0x20C80001u);
            EXPECT_EQ(*host(caps + size), guard);
        }
    }
}

TEST_F(com_thunks_test, the_stub_removes_this_and_the_arguments)
{
    const uint32_t self = create();
    put32(at(0x100), 172);
    const struct {
        uint32_t slot;
        std::vector<uint32_t> arguments;
    } cases[] = {
        {17, {at(0x200)}},                        // GetVerticalBlankStatus, N = 2
        {11, {at(0x100), 0}},                     // GetCaps, N = 3
        {23, {0, at(0x204), at(0x208)}},          // GetAvailableVidMem, N = 4
        {2, {}},                                  // Release, N = 1
    };
    uint32_t through = 0;
    for (const auto& k : cases) {
        SCOPED_TRACE(k.slot);
        // Slot 23 is IDirectDraw2's: the object's second interface serves it.
        if (k.slot == 23) {
            put32(at(0x180), 0);
            put_guid(at(0x190), windows::iid_idirectdraw2);
            ASSERT_EQ(call_method(self, 0, {at(0x190), at(0x180)}), windows::dd_ok);
            through = get32(at(0x180));
        }
        call_method(k.slot == 23 ? through : self, k.slot, k.arguments);
        EXPECT_EQ(report, "");
        EXPECT_EQ(esp_after, esp_before + 4 + 4 * (k.arguments.size() + 1));
    }
}

TEST_F(com_thunks_test, release_is_one_handler_in_every_version)
{
    const api_table_entry_t& first = row_of("IDirectDraw", 2);
    EXPECT_STREQ(first.name, "IDD_Release");
    ASSERT_NE(first.handler, nullptr);
    for (const char* name : {"IDirectDraw2", "IDirectDraw4", "IDirectDraw7"}) {
        SCOPED_TRACE(name);
        const api_table_entry_t& row = row_of(name, 2);
        EXPECT_STREQ(row.name, "IDD_Release");
        EXPECT_TRUE(row.handler == first.handler);
        // Each version's slot 2 releases an object of its own.
        const uint32_t self = create();
        EXPECT_EQ(call_stub(method(name, 2), {self}), 0u) << report;
        EXPECT_EQ(process().directdraw_of(self), nullptr);
    }
}

TEST_F(com_thunks_test, rows_without_a_body_stop_the_machine_naming_the_row)
{
    const uint32_t self = create();
    const uint32_t caller = return_address();
    const struct {
        const char* interface_name;
        uint32_t slot;
        const char* row;
    } cases[] = {
        {"IDirectDraw2", 12, "IDD_GetDisplayMode"},
        {"IDirectDraw7", 23, "IDD4_GetAvailableVidMem"},
        {"IDirectDraw", 1, "IDD_AddRef"},
        {"IDirectDraw4", 1, "IDD_AddRef"},
        {"IDirect3DDevice3", 32, "ID3D3_DrawPrimitiveStrided"},
        {"IDirect3DDevice7", 29, "ID3D3_DrawPrimitiveStrided"},
        {"IDirect3DDevice7", 31, "ID3D7_DrawPrimitiveVB"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.row);
        call_stub(method(k.interface_name, k.slot), {self, 0, 0, 0});
        char expected[96];
        std::snprintf(expected, sizeof expected, "Unimplemented call: %s (called from (unknown):%Xh)", k.row, caller);
        EXPECT_EQ(report, expected);
    }
}

// A COM call traces as a DLL call does: the row's name and its N dwords,
// `this` first, then the result.
TEST_F(com_thunks_test, a_call_traces_its_row_and_dwords)
{
    const uint32_t self = create();
    std::vector<std::string> lines;
    environment().trace_sink = [&lines](std::string_view line) { lines.emplace_back(line); };
    process().log_api->level = 2;
    call_method(self, 17, {at(0x200)});
    process().log_api->level = 0;
    environment().trace_sink = {};
    ASSERT_EQ(lines.size(), 2u);
    char expected[80];
    std::snprintf(expected, sizeof expected, "IDD_GetVerticalBlankStatus(%Xh, %Xh)\n", self, at(0x200));
    EXPECT_EQ(lines[0], expected);
    EXPECT_TRUE(lines[1].starts_with("   Returning 0h")) << lines[1];
}

// Every row of one name has the same handler, and the rows with a handler
// in the table's data are the 343 rows of 173 bodies.
TEST(com_table, rows_of_one_name_share_their_handler)
{
    std::map<std::string, const api_table_entry_t*> by_name;
    uint32_t handler_rows = 0;
    for (const api_table_entry_t* row = com_api_table; row->name; ++row) {
        if (row->is_header() || row->args == 0)
            continue;
        ++handler_rows;
        const auto [first, fresh] = by_name.emplace(row->name, row);
        if (!fresh) {
            EXPECT_TRUE(first->second->handler == row->handler) << row->name;
            EXPECT_EQ(first->second->args, row->args) << row->name;
        }
    }
    EXPECT_EQ(handler_rows, 343u);
    EXPECT_EQ(by_name.size(), 173u);
    std::map<uint32_t, uint32_t> bodies_by_count;
    for (const auto& [name, row] : by_name)
        ++bodies_by_count[row->args];
    EXPECT_EQ(bodies_by_count,
              (std::map<uint32_t, uint32_t>{{1, 40}, {2, 43}, {3, 43}, {4, 22}, {5, 14}, {6, 4}, {7, 2}, {8, 5}}));
}

} // namespace
} // namespace windows_test
