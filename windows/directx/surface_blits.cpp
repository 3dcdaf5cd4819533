// IDirectDrawSurface::Blt, IDirectDrawSurface7::BltFast and GetBltStatus.
// The loops work on host memory, so every rectangle is checked against its
// surface first: a rectangle reaching outside is DDERR_INVALIDRECT, as
// DirectDraw answers without a clipper, and BltFast clips in 64 bits.

#include "windows/core/windows_process.h"
#include "windows/directx/blt_loops.h"
#include "windows/directx/dd_lookup.h"
#include "windows/directx/dd_surface.h"
#include "windows/directx/directdraw.h"

#include "board/system.h"

#include <algorithm>
#include <cstring>

namespace windows {

namespace {

constexpr uint32_t ddblt_async = 0x200;
constexpr uint32_t ddblt_colorfill = 0x400;
constexpr uint32_t ddblt_keysrc = 0x8000;
constexpr uint32_t ddblt_rop = 0x20000;
constexpr uint32_t ddblt_wait = 0x1000000;
constexpr uint32_t ddblt_depthfill = 0x2000000;
// Flags outside this set stop the machine in IDDS_Blt, so a request the loops cannot honour is
// noticed instead of drawn wrongly. A newly supported flag has to be added here as well.
constexpr uint32_t blt_flags_known = ddblt_async | ddblt_colorfill | ddblt_keysrc | ddblt_rop | ddblt_wait | ddblt_depthfill;
// The raster operation for a plain copy, the only one the copy path accepts.
constexpr uint32_t srccopy = 0xCC0020;
constexpr uint32_t ddbltfast_colorkeys = 3;

// Right and bottom are exclusive: a 640 by 480 surface gives 0, 0, 640, 480.
dd_rect_t whole(const dd_surface_t& surface)
{
    return {0, 0, int32_t(surface.width()), int32_t(surface.height())};
}

// The pixel size is a template argument, so the depth is decided once per call and not for each
// pixel. The loops do not clip, hence the caller's rectangle check.
void fill(const dd_surface_t& surface, const dd_rect_t& rect, uint32_t color)
{
    switch (surface.bits_per_pixel()) {
    case 8: blt_fill<8>(surface, rect, color); break;
    case 16: blt_fill<16>(surface, rect, color); break;
    case 32: blt_fill<32>(surface, rect, color); break;
    default: break;
    }
}

// The destination's depth selects the loop for both surfaces, so the caller must have made sure
// that they are equal. Only the low end of the key is compared, which is why IDDS_Blt refuses a
// key range.
void copy(const dd_surface_t& destination, const dd_surface_t& source, const dd_rect_t& d, const dd_rect_t& s,
          const dd_color_key_t* key)
{
    switch (destination.bits_per_pixel()) {
    case 8: key ? blt_stretch_key<8>(destination, source, d, s, key->low) : blt_stretch<8>(destination, source, d, s); break;
    case 16: key ? blt_stretch_key<16>(destination, source, d, s, key->low) : blt_stretch<16>(destination, source, d, s); break;
    case 32: key ? blt_stretch_key<32>(destination, source, d, s, key->low) : blt_stretch<32>(destination, source, d, s); break;
    default: break;
    }
}

} // namespace

// A null address means the whole surface. A rectangle read from the guest is returned as it is,
// and may be empty, reversed or outside, so each caller checks or clips it.
dd_rect_t windows_process_t::read_rect(uint32_t address, const dd_surface_t& surface)
{
    if (address == 0)
        return whole(surface);
    dd_rect_t rect;
    read_guest(address, &rect, sizeof rect);
    return rect;
}

uint32_t windows_process_t::IDDS_Blt(uint32_t self, uint32_t lpDestRect, uint32_t lpDDSrcSurface, uint32_t lpSrcRect,
                                     uint32_t dwFlags, uint32_t lpDDBltFx)
{
    if (dwFlags & ~blt_flags_known)
        machine->fatal_error("IDirectDrawSurface::Blt unsupported flags: %08X", dwFlags);
    live_handle_t<dd_surface_t> destination = surface_of(self);
    if (!destination)
        return dderr_invalidobject;
    if (destination->lost())
        return dderr_surfacelost;
    live_handle_t<dd_surface_t> source;
    if (lpDDSrcSurface != 0) {
        source = surface_of(lpDDSrcSurface);
        if (!source)
            return dderr_invalidobject;
        if (source->lost())
            return dderr_surfacelost;
    }
    // Without the wait flag a busy surface is reported and nothing is drawn, so the guest can try
    // again. With it the call blocks, and both references are replaced, which is why no object
    // pointer is kept from before this point.
    if (renderer_busy_with(destination.object(), source.object())) {
        if (!(dwFlags & ddblt_wait))
            return dderr_wasstilldrawing;
        if (wait_for_renderer(destination, source) != dd_ok)
            return dderr_surfacelost;
    }
    const dd_rect_t d = read_rect(lpDestRect, *destination.object());
    // The 25 words are the 100 bytes of DDBLTFX: word 2, at byte 8, is the raster operation and
    // word 20, at byte 80, the fill value. Without a structure both stay 0, so a fill writes 0.
    uint32_t fx[25] = {};
    if (lpDDBltFx != 0)
        read_guest(lpDDBltFx, fx, sizeof fx);
    const uint32_t rop = fx[2];
    const uint32_t fill_color = fx[20];
    if (!d.empty() && !d.inside(*destination.object()))
        return dderr_invalidrect;
    // Colour and depth fills share one path because DDBLTFX keeps both values in the same word. A
    // source passed along with a fill is not read.
    if (dwFlags & (ddblt_colorfill | ddblt_depthfill)) {
        if (!d.empty())
            fill(*destination.object(), d, fill_color);
    } else {
        if (!source)
            return dderr_invalidobject;
        // The copy loops move pixel values unchanged, so there is no conversion between depths.
        if (source->bits_per_pixel() != destination->bits_per_pixel())
            return e_invalidarg;
        if ((dwFlags & ddblt_rop) && rop != srccopy)
            machine->fatal_error("IDirectDrawSurface::Blt used with ROP = %Xh", rop);
        const dd_rect_t s = read_rect(lpSrcRect, *source.object());
        if (!d.empty()) {
            // The source rectangle matters only when there is something to write. An empty one is
            // refused here because the stretch would have no pixel to take.
            if (s.empty() || !s.inside(*source.object()))
                return dderr_invalidrect;
            // A source without a source-blit key copies unkeyed.
            const dd_color_key_t* key = nullptr;
            if ((dwFlags & ddblt_keysrc) && (source->color_keys_set & (1u << key_src_blt))) {
                key = &source->color_keys[key_src_blt];
                if (key->low != key->high)
                    machine->fatal_error("IDirectDrawSurface::Blt with colorkey range");
            }
            copy(*destination.object(), *source.object(), d, s, key);
        }
    }
    surface_written(*destination.object());
    return dd_ok;
}

uint32_t windows_process_t::IDDS7_BltFast(uint32_t self, uint32_t dwX, uint32_t dwY, uint32_t lpDDSrcSurface,
                                          uint32_t lpSrcRect, uint32_t dwTrans)
{
    live_handle_t<dd_surface_t> destination = surface_of(self);
    if (!destination)
        return dderr_invalidobject;
    if (destination->lost())
        return dderr_surfacelost;
    live_handle_t<dd_surface_t> source = surface_of(lpDDSrcSurface);
    if (!source)
        return dderr_invalidobject;
    if (source->lost())
        return dderr_surfacelost;
    // BltFast has no wait flag test here: a busy surface means waiting, not a still-drawing
    // answer.
    if (renderer_busy_with(destination.object(), source.object()) && wait_for_renderer(destination, source) != dd_ok)
        return dderr_surfacelost;
    dd_rect_t s = read_rect(lpSrcRect, *source.object());
    if (dwTrans & ddbltfast_colorkeys)
        machine->fatal_error("BltFast called with colorkey");
    const uint32_t depth = destination->bits_per_pixel();
    if (source->bits_per_pixel() != depth)
        return e_invalidarg;
    // Clipped to both surfaces in 64 bits: dwX + width must not wrap.
    const int64_t left = std::max<int64_t>(s.left, 0);
    const int64_t top = std::max<int64_t>(s.top, 0);
    int64_t right = std::min<int64_t>(s.right, source->width());
    int64_t bottom = std::min<int64_t>(s.bottom, source->height());
    // Limits the width to what fits right of dwX. With a 640 wide destination, dwX 600 and source
    // columns 0 to 100, `right` becomes min(100, 0 + 640 - 600) = 40, so 40 columns are copied.
    right = std::min<int64_t>(right, left + int64_t(destination->width()) - dwX);
    bottom = std::min<int64_t>(bottom, top + int64_t(destination->height()) - dwY);
    // A position outside the destination or a rectangle clipped to nothing skips the copy and
    // still returns success. The test must come before `bytes`, where a negative width would turn
    // into a huge size.
    if (dwX < destination->width() && dwY < destination->height() && right > left && bottom > top) {
        const size_t bytes = size_t((right - left) * depth / 8);
        const int64_t rows = bottom - top;
        // Rows of one surface may overlap: a lower destination goes bottom up.
        const bool bottom_up = destination.object() == source.object() && int64_t(dwY) > top;
        // Copying rows 0 to 3 onto rows 1 to 4 of one surface from the top would overwrite row 1
        // before it is read, so row 3 goes first. Overlap inside a single row is handled by
        // memmove.
        for (int64_t i = 0; i < rows; ++i) {
            const int64_t r = bottom_up ? rows - 1 - i : i;
            std::memmove(destination->row(uint32_t(dwY + r)) + size_t(dwX) * depth / 8,
                         source->row(uint32_t(top + r)) + size_t(left) * depth / 8, bytes);
        }
    }
    surface_written(*destination.object());
    return dd_ok;
}

uint32_t windows_process_t::IDDS_GetBltStatus(uint32_t self, uint32_t)
{
    const live_handle_t<dd_surface_t> surface = surface_of(self);
    if (!surface)
        return dderr_invalidobject;
    if (surface->lost())
        return dderr_surfacelost;
    return renderer_busy_with(nullptr, nullptr) ? dderr_wasstilldrawing : dd_ok;
}

} // namespace windows
