#pragma once

// A handle table without a machine, with a memory DC drawing on a bitmap
// whose pixel memory ends at guard bytes: the fills and the DC state need
// nothing else.

#include "windows/core/handle_table.h"
#include "windows/gdi/dc.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace windows_test {

using windows::bitmap_info_header_t;
using windows::bitmap_t;
using windows::brush_t;
using windows::dc_t;
using windows::gdirgn_t;
using windows::guest_block_t;
using windows::handle_table_t;
using windows::live_handle_t;
using windows::palette_t;
using windows::pen_t;
using wintypes::point_t;
using wintypes::rect_t;

class surface_fixture_t : public ::testing::Test {
protected:
    static constexpr uint32_t guard_size = 16;
    static constexpr uint8_t guard = 0xA5;

    ~surface_fixture_t() override
    {
        dc = {};
        screen = {};
        table.clear();
    }

    // The stock objects a DC's reset selects, as system start makes them.
    void add_stock_objects()
    {
        table.set_stock_object(0, table.create<brush_t>(0u, 0xFFFFFFFFu, 0u));
        table.set_stock_object(5, table.create<brush_t>(1u, 0xFF000000u, 0u));
        table.set_stock_object(7, table.create<pen_t>(0u, 1, 0xFF000000u));
        table.set_stock_object(8, table.create<pen_t>(5u, 1, 0u));
        table.set_stock_object(15, table.create<palette_t>(std::vector<uint32_t>(256, 0)));
    }

    // A DIB of the header's size whose block is exactly its rows, then the
    // guard bytes; `fill` is the rows' first contents.
    live_handle_t<bitmap_t> make_bitmap(int32_t width, int32_t height, uint16_t bit_count,
                                        std::vector<uint32_t> colors, const std::vector<uint8_t>& fill = {})
    {
        bitmap_info_header_t header;
        header.biWidth = width;
        header.biHeight = height;
        header.biBitCount = bit_count;
        const uint32_t rows = uint32_t(height < 0 ? -height : height);
        const uint32_t bytes = rows * uint32_t(windows::row_stride(uint32_t(width), bit_count));
        guest_block_t block;
        block.resize(bytes + guard_size, true);
        block.resize(bytes, false);
        std::memset(block.host, guard, bytes + guard_size);
        if (!fill.empty())
            std::memcpy(block.host, fill.data(), bytes);
        return bitmap_t::create_dib(table, header, std::move(colors), std::move(block));
    }

    // A memory DC drawing on the bitmap, clipped to all of it.
    dc_t& draw_on(const live_handle_t<bitmap_t>& bitmap)
    {
        if (!screen)
            screen = table.create<dc_t>(0u, false);
        dc = dc_t::dc_t_memory(*screen.object());
        dc->select_bitmap(bitmap);
        return *dc.object();
    }

    // The pixel memory and the guard bytes past it.
    static std::vector<uint8_t> memory_of(const bitmap_t& bitmap)
    {
        return {bitmap.bits.host, bitmap.bits.host + bitmap.bits.size + guard_size};
    }

    handle_table_t table;
    live_handle_t<dc_t> screen;
    live_handle_t<dc_t> dc;
};

} // namespace windows_test
