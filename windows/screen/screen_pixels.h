#pragma once

// The pixel work of the Windows screen on plain buffers: the exclusive
// DirectDraw screen converted to the 32-bit frame, the part of the screen a
// cropped frame shows, and the mouse cursor drawn over it.

#include "lib/bitmap.h"
#include "windows/core/wintypes.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace windows {

// Rows of 32-bit frame pixels (blue in the low byte), `stride` pixels apart.
struct frame_rows_t {
    uint32_t* first = nullptr;
    size_t stride = 0;
    int32_t width = 0;
    int32_t height = 0;

    uint32_t* row(int32_t y) const { return first + size_t(y) * stride; }
};

// The picture an exclusive full-screen DirectDraw program shows instead of
// the desktop: rows of the display mode's depth `pitch` bytes apart and, at
// 8 bits, the attached palette's 256 entries (0x00RRGGBB, flags in the top
// byte); without a palette a grey ramp serves.
struct screen_surface_t {
    const uint8_t* memory = nullptr;
    int32_t pitch = 0;
    const uint32_t* palette = nullptr;
};

// Every RGB565 value as 0x00RRGGBB, each channel widened by repeating its
// top bits: one lookup a pixel.
std::vector<uint32_t> make_rgb565_table();

// The whole frame from the surface at `bits_per_pixel` (8, 16 or 32; any
// other depth copies nothing). `rgb565` is the table above, needed at 16
// bits only.
void copy_surface(const frame_rows_t& frame, const screen_surface_t& surface, uint32_t bits_per_pixel,
                  const uint32_t* rgb565);

// The screen area a frame cropped to a window shows: the window's
// rectangle on the screen less its frame of `frame_width` on every side
// and, with a caption, 19 more at the top, within `screen`. A window off
// the screen or narrower than its frames leaves nothing, and then the whole
// screen shows.
wintypes::rect_t crop_to_window(const wintypes::rect_t& screen, const wintypes::rect_t& window, int32_t frame_width,
                                bool caption);

// The cursor image with its top-left corner at (x, y) of the frame, clipped
// to it: an opaque pixel (top byte set) is written, any other XORed onto
// the frame.
void draw_cursor(const frame_rows_t& frame, const zul::argb_bitmap_t& image, int32_t x, int32_t y);

} // namespace windows
