/*
 * Lets a test call GDI and USER functions by export name inside an emulated process, then look at
 * the host objects behind the handles. SetUp fills the process's handle table with stock objects
 * and a desktop bitmap, so it has to run before any call. Calls go through gdi() or user() to
 * row(), which resolves the export and runs it with raw 32-bit arguments. The results are handles
 * that object() turns into host pointers, and the pixel helpers read a DC's surface directly from
 * there.
 */
#pragma once

// The kernel fixture's process with the stock objects of system start, a
// 64 x 48 32-bpp screen bitmap, and calls of gdi32 and user32 rows.

#include "tests/windows/kernel/kernel_fixture.h"

#include "windows/core/handle_table.h"
#include "windows/gdi/dc.h"
#include "windows/gdi/pixel_depth.h"

#include <vector>

namespace windows_test {

using windows::bitmap_t;
using windows::brush_t;
using windows::dc_t;
using windows::palette_t;
using windows::pen_t;

class gdi_fixture_t : public kernel_fixture_t {
protected:
    void SetUp() override
    {
        // The base comes first because handles() reads the table out of the process.
        kernel_fixture_t::SetUp();
        windows::handle_table_t& table = handles();
        // Style and colour for stock indexes 0 to 5, white to black and then the null brush, whose
        // style is 1. The array order is the index order.
        const std::pair<uint32_t, uint32_t> brushes[] = {{0, 0xFFFFFFFF}, {0, 0xFFD4D0C8}, {0, 0xFF808080},
                                                         {0, 0xFF404040}, {0, 0xFF000000}, {1, 0xFF000000}};
        for (uint32_t index = 0; index < 6; ++index)
            table.set_stock_object(index, table.create<brush_t>(brushes[index].first, brushes[index].second, 0u));
        table.set_stock_object(6, table.create<pen_t>(0u, 1, 0xFFFFFFFFu));
        table.set_stock_object(7, table.create<pen_t>(0u, 1, 0xFF000000u));
        // Style 5 is PS_NULL, the pen that draws nothing. The font indexes, 10 to 14, 16 and 17,
        // are not filled in this function.
        table.set_stock_object(8, table.create<pen_t>(5u, 1, 0u));
        table.set_stock_object(15, table.create<palette_t>(std::vector<uint32_t>(256, 0)));
        table.set_stock_object(18, table.create<brush_t>(0u, 0xFFFFFFFFu, 0u));
        table.set_stock_object(19, table.create<pen_t>(0u, 1, 0xFF000000u));
        table.set_desktop_bitmap(bitmap_t::create(table, 64, 48, 32, windows::guest_block_t(), false));
    }

    windows::handle_table_t& handles() { return *process().handles; }
    uint32_t gdi(const char* name, std::vector<uint32_t> arguments)
    {
        return row("gdi32.dll", name, std::move(arguments));
    }
    uint32_t user(const char* name, std::vector<uint32_t> arguments)
    {
        return row("user32.dll", name, std::move(arguments));
    }
    uint32_t row(const char* dll, const char* name, std::vector<uint32_t> arguments)
    {
        const uint32_t at = process().get_proc_address(dll, name);
        // ASSERT_NE cannot be used in a function that returns a value, so a name that does not
        // resolve is recorded as a failure with its name.
        EXPECT_NE(at, 0u) << name;
        return call_at(at, arguments);
    }

    template <class T>
    T* object(uint32_t handle)
    {
        // Null for an unknown handle and for one of another type; the type is compared before the
        // cast that depends on it. The pointer is a plain one and keeps nothing alive.
        windows::handle_base_t* found = handles().lookup(handle);
        return found && found->type == T::handle_type ? static_cast<T*>(found) : nullptr;
    }
    // A memory DC with a bitmap of that size and depth selected.
    uint32_t memory_dc(int32_t width, int32_t height, uint32_t bits)
    {
        const uint32_t dc = gdi("CreateCompatibleDC", {0});
        const live_handle_t<bitmap_t> surface =
            bitmap_t::create(handles(), uint32_t(width), uint32_t(height), bits, windows::guest_block_t(), false);
        gdi("SelectObject", {dc, surface.handle()});
        // The table's handle is given up once the bitmap is selected. From then on the surface is
        // reached through the DC's bitmap member, as pixel32 and painted do.
        handles().close(surface.handle());
        return dc;
    }
    uint32_t pixel32(uint32_t dc, int32_t x, int32_t y)
    {
        // The handle must be a DC with a 32-bpp bitmap, and x and y must lie inside it, since
        // neither is checked. They count from the surface's own corner, without the DC's origin or
        // clipping.
        const bitmap_t& surface = *object<dc_t>(dc)->bitmap.object();
        return windows::depth_t<32>::load(surface.bits.host + surface.row_offset(uint32_t(y)), uint32_t(x));
    }
    // The pixels of the DC's 32-bpp surface that are not 0.
    uint32_t painted(uint32_t dc)
    {
        // Painting with the value 0 leaves no trace in the count, while opaque black, FF000000h,
        // does count. A 4 x 3 fill of a nonzero colour on a surface of zeros gives 12.
        const bitmap_t& surface = *object<dc_t>(dc)->bitmap.object();
        uint32_t count = 0;
        for (uint32_t y = 0; y < surface.height(); ++y)
            for (uint32_t x = 0; x < surface.width(); ++x)
                count += pixel32(dc, int32_t(x), int32_t(y)) != 0;
        return count;
    }
    // A guest RECT in the buffers.
    uint32_t rect_at(uint32_t offset, wintypes::rect_t rect)
    {
        // The result is the guest address, ready to pass as an argument. A RECT takes 16 bytes, so
        // two that are needed at once must have offsets at least 16 apart.
        std::memcpy(host(at(offset)), &rect, sizeof(rect));
        return at(offset);
    }
};

} // namespace windows_test
