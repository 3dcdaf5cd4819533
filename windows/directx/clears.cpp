// The worker side of the target and depth clears: each worker fills its own
// rows of `clip_rect`, the rows its rasterisers draw, so a clear and the
// primitives after it touch every row from one thread, in command order.

#include "windows/directx/dd_surface.h"
#include "windows/directx/renderer_thread.h"

#include <algorithm>
#include <cstring>

namespace windows::win3d {

namespace {

// RGB565, as the rasterisers pack 16-bit targets.
uint16_t rgb565(uint32_t color)
{
    return uint16_t(((color >> 8) & 0xF800) | ((color >> 5) & 0x07E0) | ((color >> 3) & 0x001F));
}

template <typename T>
void fill_rows(const dd_surface_t& surface, const clip_rect_t& rect, uint32_t index, uint32_t count, T value)
{
    if (rect.x1 <= rect.x0)
        return;
    const uint32_t first = uint32_t(rect.y0) + (index + count - uint32_t(rect.y0) % count) % count;
    for (int64_t y = first; y < rect.y1; y += count) {
        T* const row = reinterpret_cast<T*>(surface.pixels.host + int64_t(surface.desc.lPitch) * y) + rect.x0;
        std::fill_n(row, rect.x1 - rect.x0, value);
    }
}

} // namespace

void d3_renderer_thread_t::clear_target()
{
    const uint32_t color = read_u32();
    if (!target)
        return;
    if (target->bits_per_pixel() == 32)
        fill_rows<uint32_t>(*target, clip_rect, index, count, color);
    else if (target->bits_per_pixel() == 16)
        fill_rows<uint16_t>(*target, clip_rect, index, count, rgb565(color));
}

// Every rasteriser keeps 16-bit depths, also in a 32-bit z buffer, where
// they are the first elements of each row.
void d3_renderer_thread_t::clear_zbuffer()
{
    const uint32_t bits = read_u32();
    if (!zbuffer || (zbuffer->bits_per_pixel() != 16 && zbuffer->bits_per_pixel() != 32))
        return;
    float depth;
    std::memcpy(&depth, &bits, 4);
    fill_rows<uint16_t>(*zbuffer, clip_rect, index, count, uint16_t(truncate_to_int(depth * 65535.0f)));
}

} // namespace windows::win3d
