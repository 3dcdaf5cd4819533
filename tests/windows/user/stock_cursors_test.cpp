// The stock cursor table: its ids, hotspots and the shapes' pixel kinds,
// and a sheet of all fourteen drawn over grey for review.

#include "windows/user/stock_cursors.h"

#include "lib/bitmap.h"
#include "lib/png_streamer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>

namespace windows_test {
namespace {

using windows::stock_cursor_rows;
using windows::stock_cursor_t;

enum class pixel_t { transparent, black, white, inverted };

pixel_t pixel(const stock_cursor_t& cursor, int x, int y)
{
    if (x < 0 || y < 0 || x > 31 || y > 31)
        return pixel_t::transparent;
    const uint8_t bit = uint8_t(0x80 >> (x & 7));
    const bool a = cursor.and_mask[size_t(y * 4 + x / 8)] & bit, x_bit = cursor.xor_mask[size_t(y * 4 + x / 8)] & bit;
    return a ? (x_bit ? pixel_t::inverted : pixel_t::transparent) : (x_bit ? pixel_t::white : pixel_t::black);
}

size_t count(const stock_cursor_t& cursor, pixel_t kind)
{
    size_t n = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            n += pixel(cursor, x, y) == kind;
    return n;
}

const stock_cursor_t& cursor_of(uint32_t id)
{
    for (const stock_cursor_t& cursor : stock_cursor_rows)
        if (cursor.id == id)
            return cursor;
    throw std::runtime_error("no such stock cursor");
}

TEST(stock_cursors, ids_and_hotspots)
{
    const uint32_t ids[] = {32512, 32513, 32514, 32515, 32516, 32642, 32643,
                            32644, 32645, 32646, 32648, 32649, 32650, 32651};
    for (size_t i = 0; i < 14; ++i) {
        const stock_cursor_t& cursor = stock_cursor_rows[i];
        EXPECT_EQ(cursor.id, ids[i]);
        EXPECT_EQ(cursor.hotspot_x, 10);
        EXPECT_EQ(cursor.hotspot_y, 10);
        EXPECT_NE(pixel(cursor, 10, 10), pixel_t::transparent) << cursor.id;
    }
}

TEST(stock_cursors, pixel_kinds_of_the_shapes)
{
    // The I-beam and the cross invert what lies under them, nothing else.
    for (uint32_t id : {32513u, 32515u}) {
        const stock_cursor_t& cursor = cursor_of(id);
        EXPECT_GT(count(cursor, pixel_t::inverted), 20u) << id;
        EXPECT_EQ(count(cursor, pixel_t::black) + count(cursor, pixel_t::white), 0u) << id;
    }
    // The arrow is white inside a black outline: no white pixel touches
    // the transparent, and the tip is black.
    const stock_cursor_t& arrow = cursor_of(32512);
    EXPECT_EQ(pixel(arrow, 10, 10), pixel_t::black);
    EXPECT_EQ(pixel(arrow, 10, 9), pixel_t::transparent);
    EXPECT_EQ(pixel(arrow, 9, 10), pixel_t::transparent);
    EXPECT_GT(count(arrow, pixel_t::white), 60u);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            if (pixel(arrow, x, y) == pixel_t::white)
                for (auto [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}})
                    EXPECT_NE(pixel(arrow, x + dx, y + dy), pixel_t::transparent) << x << "," << y;
    EXPECT_EQ(count(arrow, pixel_t::inverted), 0u);
    // The up arrow is black in white, the reverse.
    const stock_cursor_t& up = cursor_of(32516);
    EXPECT_EQ(pixel(up, 10, 10), pixel_t::white);
    EXPECT_GT(count(up, pixel_t::black), count(up, pixel_t::white) / 2);
}

// Over a grey with a darker square under each cursor's left half, so the
// inverting shapes show; the hotspots marked beside in red.
TEST(stock_cursors, sheet_for_review)
{
    zul::argb_bitmap_t sheet(14 * 40, 40);
    for (size_t i = 0; i < 14; ++i)
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x) {
                const unsigned ground = x < 20 ? 0xFF404040u : 0xFFC0C0C0u;
                unsigned colour = ground;
                switch (pixel(stock_cursor_rows[i], x - 4, y - 4)) {
                case pixel_t::black: colour = 0xFF000000u; break;
                case pixel_t::white: colour = 0xFFFFFFFFu; break;
                case pixel_t::inverted: colour = ~ground | 0xFF000000u; break;
                case pixel_t::transparent: break;
                }
                if (y == 14 && x < 2)
                    colour = 0xFFFF0000u;
                sheet.row(uint32_t(y))[i * 40 + size_t(x)] = colour;
            }
    const std::filesystem::path path =
        std::filesystem::read_symlink("/proc/self/exe").parent_path() / "stock_cursors.png";
    zul::png_streamer_t png(path.c_str(), sheet);
    EXPECT_TRUE(std::filesystem::exists(path));
}

} // namespace
} // namespace windows_test
