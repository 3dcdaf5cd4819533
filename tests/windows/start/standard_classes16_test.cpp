// A 16-bit process gets the standard classes that 16-bit programs know,
// with USER.EXE's procedures and names it reaches through the data
// arena's selector; the arrow is its cursor too.

#include "tests/windows/ne_kit/program_fixture.h"

#include "windows/user/window_class.h"

#include <gtest/gtest.h>

namespace windows_test {
namespace {

struct standard_classes16_test : ne_program_fixture_t {};

TEST_F(standard_classes16_test, a_16bit_process_leaves_out_the_32bit_classes)
{
    ne_kit::module_t program;
    program.name = "TINY";
    program.segments = {ne_kit::code(std::vector<uint8_t>(0x10, 0xCB)), ne_kit::data(std::vector<uint8_t>(0x40, 0), 0x100)};
    // Segment numbers count from one, so 2 is the data segment above, and the high word of cs_ip,
    // 1, is the code segment with offset 0.
    program.data_segment = 2;
    program.stack_size = 0x400;
    program.heap_size = 0x200;
    program.cs_ip = 0x00010000;
    put("TINY.EXE", program);
    windows::windows_process_t& game = launch("TINY.EXE");
    ASSERT_TRUE(game.is_16bit);
    // The rows stand in the order of class_handles, as the loop pairs them by index. A nonzero
    // number means the class is known by that number rather than by a name string.
    const struct {
        const char* name;
        uint32_t number;
        const char* procedure;
    } rows[] = {
        {"#32768", 0x8000, "__MENUWNDPROC"},      {"#32770", 0x8002, "DEFDLGPROCA"},
        {"Button", 0, "__BUTTONWNDPROC"},         {"Static", 0, "__STATICWNDPROC"},
        {"Edit", 0, "__EDITWNDPROC"},             {"ListBox", 0, "__LISTBOXWNDPROC"},
        {"ScrollBar", 0, "__SCROLLBARWNDPROC"},   {"SysListView32", 0, "__LISTVIEWWNDPROC"},
    };
    // An assertion, because the loop indexes class_handles by row and a shorter list would be read
    // past its end.
    ASSERT_EQ(game.class_handles.size(), std::size(rows));
    const windows::local_heap16_t& arena = *game.data_arena;
    for (size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(rows[i].name);
        const windows::windowclass_t& made = *game.class_handles[i].object();
        EXPECT_EQ(made.wndproc, game.get_proc_address("USER.EXE", rows[i].procedure));
        // Without this check, a procedure that resolves to 0 would match a class whose wndproc is
        // also 0.
        EXPECT_NE(made.wndproc, 0u);
        if (rows[i].number) {
            EXPECT_EQ(made.class_name, rows[i].number);
            continue;
        }
        // A far pointer into the data arena.
        EXPECT_EQ(made.class_name >> 16, arena.selector);
        // The low word is an offset within the arena, so adding segment_base gives the address
        // get_string reads from.
        EXPECT_EQ(game.get_string(arena.segment_base + (made.class_name & 0xFFFF), -1), rows[i].name);
    }
    EXPECT_EQ(game.cursor, game.cursors.at(32512).handle());
}

} // namespace
} // namespace windows_test
