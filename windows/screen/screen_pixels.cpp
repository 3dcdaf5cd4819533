/*
 * Fills rows of 32-bit pixels from a surface in memory and draws a cursor into them, keeping no
 * state between calls. At 16 bits copy_surface looks each pixel up in the table from
 * make_rgb565_table, which the caller builds beforehand and can reuse for later frames.
 * draw_cursor combines with pixels already in the frame, so it has to follow the copy, which would
 * overwrite it.
 */
#include "windows/screen/screen_pixels.h"

#include "windows/gdi/blit_engine.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace windows {

std::vector<uint32_t> make_rgb565_table()
{
    std::vector<uint32_t> table(65536);
    for (uint32_t value = 0; value < table.size(); ++value)
        table[value] = widen_rgb565(value);
    return table;
}

void copy_surface(const frame_rows_t& frame, const screen_surface_t& surface, uint32_t bits_per_pixel,
                  const uint32_t* rgb565)
{
    // A negative width becomes 0 here, since the cast alone would turn it into a huge count; a
    // negative height just runs no rows.
    const size_t width = size_t(std::max(frame.width, 0));
    switch (bits_per_pixel) {
    case 8: {
        // The entries' flag byte stays out of the frame.
        std::array<uint32_t, 256> colours;
        for (uint32_t index = 0; index < 256; ++index)
            colours[index] = surface.palette ? surface.palette[index] & 0xFFFFFF : index * 0x010101;
        for (int32_t y = 0; y < frame.height; ++y) {
            const uint8_t* const from = surface.memory + ptrdiff_t(y) * surface.pitch;
            uint32_t* const to = frame.row(y);
            for (size_t x = 0; x < width; ++x)
                to[x] = colours[from[x]];
        }
        return;
    }
    case 16:
        for (int32_t y = 0; y < frame.height; ++y) {
            const uint8_t* const from = surface.memory + ptrdiff_t(y) * surface.pitch;
            uint32_t* const to = frame.row(y);
            for (size_t x = 0; x < width; ++x) {
                uint16_t pixel;
                // memcpy puts no alignment demand on the surface, and a 16-bit index cannot leave
                // the table's 65536 entries.
                std::memcpy(&pixel, from + 2 * x, 2);
                to[x] = rgb565[pixel];
            }
        }
        return;
    case 32:
        for (int32_t y = 0; y < frame.height; ++y)
            std::memcpy(frame.row(y), surface.memory + ptrdiff_t(y) * surface.pitch, width * 4);
        return;
    }
}

wintypes::rect_t crop_to_window(const wintypes::rect_t& screen, const wintypes::rect_t& window, int32_t frame_width,
                                bool caption)
{
    // A captioned window at (100, 50)-(400, 300) with a frame of 4 gives (104, 73)-(396, 296) on a
    // larger screen.
    const wintypes::rect_t inner{std::max(screen.left, window.left + frame_width),
                                 std::max(screen.top, window.top + frame_width + (caption ? 19 : 0)),
                                 std::min(screen.right, window.right - frame_width),
                                 std::min(screen.bottom, window.bottom - frame_width)};
    return inner.empty() ? screen : inner;
}

void draw_cursor(const frame_rows_t& frame, const zul::argb_bitmap_t& image, int32_t x, int32_t y)
{
    // Bounds are in image columns: x = -5 starts at column 5, which lands on frame column 0, and x
    // = 630 in a 640-wide frame stops before column 10.
    const int32_t first_column = std::max(0, -x), end_column = std::min(int32_t(image.width), frame.width - x);
    const int32_t first_row = std::max(0, -y), end_row = std::min(int32_t(image.height), frame.height - y);
    for (int32_t row = first_row; row < end_row; ++row) {
        const uint32_t* const from = image.row(uint32_t(row));
        uint32_t* const to = frame.row(y + row) + x;
        for (int32_t column = first_column; column < end_column; ++column) {
            const uint32_t pixel = from[column];
            // In the XOR case 0x000000 leaves the frame pixel alone and 0xFFFFFF inverts it.
            to[column] = (pixel & 0x80000000) ? pixel & 0xFFFFFF : to[column] ^ (pixel & 0xFFFFFF);
        }
    }
}

} // namespace windows
