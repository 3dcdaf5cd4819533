// The gdi32 bodies of device contexts as a program calls them: memory DCs,
// SaveDC and RestoreDC levels, colours and modes, the clip box, and the
// failure values for handles that name no DC.

#include "tests/windows/gdi/gdi_fixture.h"
#include "tests/windows/core/test_row.h"
#include "windows/core/ldt.h"

#include <cstring>

namespace windows_test {
namespace {

using dc_bodies_test = gdi_fixture_t;

// Calls the gdi32 device-context functions by name, with their 32-bit arguments, and checks both
// the returned value and the dc_t that the handle stands for. A test makes its own memory DC,
// changes it through further calls or directly through the object, and reads the state back, since
// setters return the value they replace. Output rectangles go through guest memory at at(n), while
// hole() supplies addresses whose use has to show up in report. The last test leaves the calls
// aside and reads the segment descriptors of a bitmap straight from the process's descriptor
// table.
TEST(gdi_rows, every_row_has_a_body)
{
    for (const char* name :
         {"CreateCompatibleDC", "DeleteDC", "SaveDC", "RestoreDC", "SetTextColor", "SetBkColor", "GetBkColor",
          "SetBkMode", "SetStretchBltMode", "GetClipBox", "GetLayout", "GdiFlush", "CreatePen", "CreateSolidBrush",
          "CreateBrushIndirect", "GetStockObject", "DeleteObject", "SelectObject", "PatBlt"}) {
        const windows::api_table_entry_t* row = find_row32("gdi32.dll", name);
        ASSERT_NE(row, nullptr) << name;
        EXPECT_NE(row->handler, nullptr) << name;
    }
    for (const char* name : {"FillRect", "FrameRect"}) {
        const windows::api_table_entry_t* row = find_row32("user32.dll", name);
        ASSERT_NE(row, nullptr) << name;
        EXPECT_NE(row->handler, nullptr) << name;
    }
}

TEST_F(dc_bodies_test, a_screen_compatible_dc_has_one_pixel_and_the_defaults)
{
    // The argument 0 stands for no source DC, which asks for one that matches the screen.
    const uint32_t dc = gdi("CreateCompatibleDC", {0});
    ASSERT_NE(dc, 0u);
    const dc_t& made = *object<dc_t>(dc);
    EXPECT_EQ(made.memory, 1);
    EXPECT_EQ(made.window, handles().desktop_window.handle());
    EXPECT_EQ(made.brush.handle(), handles().stock_object(0).handle());
    EXPECT_EQ(made.pen.handle(), handles().stock_object(7).handle());
    EXPECT_EQ(made.palette.handle(), handles().stock_object(15).handle());
    // The window DC it was copied from is gone again.
    EXPECT_EQ(handles().find_next(dc_t::handle_type, 0, true), dc);
    // The search from 0 found the new DC and the search onward from it finds nothing, so it is the
    // one open DC.
    EXPECT_EQ(handles().find_next(dc_t::handle_type, dc, true), 0u);

    // Result 2 is SIMPLEREGION. The RECT starts at at(0), so right lies at offset 8 and bottom at
    // offset 12.
    EXPECT_EQ(gdi("GetClipBox", {dc, at(0)}), 2u);
    EXPECT_EQ(get32(at(8)), 1u);
    EXPECT_EQ(get32(at(12)), 1u);
    // A DC made from it copies its state.
    gdi("SetTextColor", {dc, 0x0000FF});
    const uint32_t copy = gdi("CreateCompatibleDC", {dc});
    // The guest's 0x0000FF has red in its low byte. The DC keeps red in bits 16 to 23 with FF on
    // top, which gives 0xFFFF0000.
    EXPECT_EQ(object<dc_t>(copy)->text_color, 0xFFFF0000u);
}

TEST_F(dc_bodies_test, clip_box_of_an_empty_region_is_moved_by_the_origin)
{
    const uint32_t dc = gdi("CreateCompatibleDC", {0});
    dc_t& made = *object<dc_t>(dc);
    // An empty region still yields a box: 0,0,0,0 less the origin 10,20 gives -10,-20,-10,-20, and
    // the result is 1, NULLREGION.
    made.clip.object()->clear();
    made.origin = {10, 20};
    EXPECT_EQ(gdi("GetClipBox", {dc, at(0)}), 1u);
    const int32_t expected[4] = {-10, -20, -10, -20};
    EXPECT_EQ(std::memcmp(host(at(0)), expected, 16), 0);
    made.clip.object()->set_rect({0, 0, 10, 10});
    // Together the two stacked squares cover the plain rectangle 0,0,10,20. The result is 3,
    // COMPLEXREGION, all the same, so it follows the region's pieces and not the covered shape.
    made.clip.object()->union_rect({0, 10, 10, 20});
    EXPECT_EQ(gdi("GetClipBox", {dc, at(0)}), 3u);
}

TEST_F(dc_bodies_test, save_levels_count_from_one)
{
    const uint32_t dc = gdi("CreateCompatibleDC", {0});
    EXPECT_EQ(gdi("SaveDC", {dc}), 1u);
    gdi("SetBkColor", {dc, 0x112233});
    EXPECT_EQ(gdi("SaveDC", {dc}), 2u);
    gdi("SetBkColor", {dc, 0x445566});
    // Two levels exist here, so 0, 3 and -3 name none of them. Such a call returns 0 and has to
    // leave the saved levels as they are.
    for (const uint32_t level : {0u, 3u, uint32_t(-3)})
        EXPECT_EQ(gdi("RestoreDC", {dc, level}), 0u) << int32_t(level);
    EXPECT_EQ(object<dc_t>(dc)->saved.size(), 2u);
    // A negative level counts back from the newest. Level 2 was saved while the background was
    // 0x112233, so that colour returns and one level remains.
    EXPECT_EQ(gdi("RestoreDC", {dc, uint32_t(-1)}), 1u);
    EXPECT_EQ(gdi("GetBkColor", {dc}), 0x112233u);
    EXPECT_EQ(object<dc_t>(dc)->saved.size(), 1u);
    EXPECT_EQ(gdi("SaveDC", {dc}), 2u);
    // A positive level is absolute. Going back to level 1 also discards level 2 above it, and the
    // white default from before the first SaveDC returns.
    EXPECT_EQ(gdi("RestoreDC", {dc, 1}), 1u);
    EXPECT_EQ(gdi("GetBkColor", {dc}), 0xFFFFFFu);
    EXPECT_TRUE(object<dc_t>(dc)->saved.empty());
}

TEST_F(dc_bodies_test, colours_and_modes)
{
    const uint32_t dc = gdi("CreateCompatibleDC", {0});
    EXPECT_EQ(gdi("GetBkColor", {dc}), 0x00FFFFFFu);
    EXPECT_EQ(gdi("SetTextColor", {dc, 0x02345678}), 0u);
    // Red 78, green 56 and blue 34 change places and the top byte 02 is replaced by FF. The next
    // call therefore hands back 0x00345678, without the 02.
    EXPECT_EQ(object<dc_t>(dc)->text_color, 0xFF785634u);
    EXPECT_EQ(gdi("SetTextColor", {dc, 0}), 0x00345678u);
    EXPECT_EQ(gdi("SetBkColor", {dc, 0x0000FF}), 0x00FFFFFFu);
    // The default is 2, OPAQUE. The value 3 is no background mode, and the following call still
    // gets 2 back.
    EXPECT_EQ(gdi("SetBkMode", {dc, 3}), 2u);
    EXPECT_EQ(gdi("SetBkMode", {dc, 1}), 2u);
    EXPECT_EQ(gdi("SetBkMode", {dc, 2}), 1u);
    // Unlike the background mode, the stretch mode is stored without a range check: the next call
    // returns the 77.
    EXPECT_EQ(gdi("SetStretchBltMode", {dc, 77}), 1u);
    EXPECT_EQ(gdi("SetStretchBltMode", {dc, 3}), 77u);
    EXPECT_EQ(gdi("GetLayout", {dc}), 0u);
    EXPECT_EQ(gdi("GdiFlush", {}), 1u);
}

TEST_F(dc_bodies_test, delete_dc_closes_memory_dcs_only)
{
    const uint32_t dc = gdi("CreateCompatibleDC", {0});
    EXPECT_EQ(gdi("DeleteDC", {dc}), 1u);
    EXPECT_EQ(gdi("DeleteDC", {dc}), 0u);
    const live_handle_t<dc_t> window_dc = handles().create<dc_t>(0u, false);
    // A DC that is not a memory DC is refused with 0, and the object must still be there
    // afterwards.
    EXPECT_EQ(gdi("DeleteDC", {window_dc.handle()}), 0u);
    EXPECT_NE(object<dc_t>(window_dc.handle()), nullptr);
}

TEST_F(dc_bodies_test, handles_that_name_no_dc_give_the_failure_value)
{
    // A live handle of the wrong type, and below it a handle whose DC is already closed.
    const uint32_t brush = gdi("CreateSolidBrush", {0});
    const uint32_t stale = gdi("CreateCompatibleDC", {0});
    gdi("DeleteDC", {stale});
    struct row_t {
        const char* name;
        std::vector<uint32_t> extra;
        // GetLayout fails with 0xFFFFFFFF because 0 is a valid layout. The GetClipBox row passes
        // an address in the hole, so an empty report shows that the DC is checked before the
        // rectangle is written.
        uint32_t failure;
    } rows[] = {{"CreateCompatibleDC", {}, 0},  {"DeleteDC", {}, 0},         {"SaveDC", {}, 0},
                {"RestoreDC", {1}, 0},          {"SetTextColor", {1}, 0},    {"SetBkColor", {1}, 0},
                {"GetBkColor", {}, 0},          {"SetBkMode", {1}, 0},       {"SetStretchBltMode", {1}, 0},
                {"GetClipBox", {hole()}, 0},    {"GetLayout", {}, 0xFFFFFFFF}, {"SelectObject", {brush}, 0},
                {"PatBlt", {0, 0, 1, 1, 0x42}, 0}};
    for (const uint32_t bad : {3u, stale, brush, 0x0C00u + 4 * 4095u}) {
        for (const row_t& row : rows) {
            if (bad == 0 && std::strcmp(row.name, "CreateCompatibleDC") == 0)
                continue;
            std::vector<uint32_t> arguments = {bad};
            arguments.insert(arguments.end(), row.extra.begin(), row.extra.end());
            EXPECT_EQ(gdi(row.name, arguments), row.failure) << row.name << " " << std::hex << bad;
            EXPECT_EQ(report, "") << row.name;
        }
    }
    // GetClipBox writes through the CPU: a RECT in the hole is the guest's
    // fault.
    const uint32_t dc = gdi("CreateCompatibleDC", {0});
    // The RECT begins 8 bytes before the hole, so left and top lie in front of it and right and
    // bottom inside.
    gdi("GetClipBox", {dc, hole() - 8});
    EXPECT_NE(report, "");
}

TEST_F(dc_bodies_test, selectors_reach_from_their_boundary_to_the_end_of_the_pixels)
{
    // Process start makes the descriptor tables; the LDT is all this needs.
    std::vector<uint8_t> tables(windows::ldt_t::cursor_offset + 4, 0);
    process().descriptor_tables = tables.data();
    windows::guest_block_t block(&environment(), holder.handle());
    live_handle_t<bitmap_t> bitmap = bitmap_t::create(handles(), 51200, 1, 32, std::move(block), false);
    ASSERT_NE(bitmap->bits.guest_address, 0u);
    const uint16_t selector = bitmap->bits_selector16();
    ASSERT_NE(selector, 0);
    // 51200 pixels of 4 bytes are 204800 bytes. At 65536 bytes per selector that is a little over
    // 3, hence 4.
    EXPECT_EQ(bitmap->selector_count, 4);
    auto descriptor = [&](uint32_t k) {
        uint64_t value;
        // The low three bits of a selector are not part of its index, so shifting by 3 gives the
        // entry, and an entry is 8 bytes long.
        std::memcpy(&value, process().descriptor_tables + windows::ldt_t::table_offset + ((selector >> 3) + k) * 8, 8);
        return value;
    };
    // An x86 descriptor splits its base over bits 16-39 and 56-63, and its limit over bits 0-15
    // and 48-51. Bit 47 is the present flag.
    auto base_of = [](uint64_t d) { return uint32_t(((d >> 16) & 0xFFFFFF) | ((d >> 32) & 0xFF000000)); };
    auto limit_of = [](uint64_t d) { return uint32_t((d & 0xFFFF) | ((d >> 32) & 0xF0000)); };
    auto present = [](uint64_t d) { return (d >> 47) & 1; };
    EXPECT_EQ(base_of(descriptor(1)), bitmap->bits.guest_address + 0x10000);
    // A limit is the last valid offset. Descriptor 1 starts 64 KB in and still reaches the end of
    // the pixels: 204800 - 1 - 65536 = 139263.
    EXPECT_EQ(limit_of(descriptor(1)), 204800u - 1 - 0x10000);
    EXPECT_EQ(limit_of(descriptor(0)), 204800u - 1);
    // Half the pixels are 102400 bytes, which two descriptors cover. The selector stays the same,
    // and the other two descriptors are marked not present.
    bitmap->resize(25600, 1, 32, false);
    EXPECT_EQ(bitmap->bits_selector16(), selector);
    EXPECT_EQ(present(descriptor(0)), 1u);
    EXPECT_EQ(present(descriptor(1)), 1u);
    EXPECT_EQ(present(descriptor(2)), 0u);
    EXPECT_EQ(present(descriptor(3)), 0u);
    EXPECT_EQ(limit_of(descriptor(1)), 102400u - 1 - 0x10000);
    // The run is given back with the bitmap.
    const uint32_t handle = bitmap.handle();
    bitmap.reset();
    handles().close(handle);
    EXPECT_EQ(descriptor(0), 0u);
    // The table is a local vector, so the process must not keep its address beyond this test.
    process().descriptor_tables = nullptr;
}

} // namespace
} // namespace windows_test
