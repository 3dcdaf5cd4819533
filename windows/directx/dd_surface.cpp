/*
 * Keeps a surface's decoded texels in step with its pixels and takes its links apart when it
 * closes. Decoding picks a table entry by the pixel format's masks and writes 32-bit A8R8G8B8 rows
 * whose length is a power of two, but only while texels_dirty is set and the pixel memory exists.
 * Links run both ways, from parent to child and back, so closing clears the far side of each
 * before dropping its own.
 */
#include "windows/directx/dd_surface.h"

#include "windows/core/handle_table.h"
#include "windows/directx/d3d_records.h"
#include "windows/directx/dd_palette.h"
#include "windows/directx/directdraw.h"
#include "windows/directx/texel_cache.h"

#include <cstdio>
#include <cstring>
#include <utility>

namespace windows {

namespace {

// The top bits are repeated at the bottom so that the full range is reached: 31 gives 248 | 7 =
// 255 and 0 stays 0, where a plain shift would end at 248.
constexpr uint32_t widen5(uint32_t c) { return (c << 3) | (c >> 2); }
constexpr uint32_t widen6(uint32_t c) { return (c << 2) | (c >> 4); }

constexpr uint32_t rgb555(uint32_t p)
{
    return widen5((p >> 10) & 31) << 16 | widen5((p >> 5) & 31) << 8 | widen5(p & 31);
}
constexpr uint32_t texel_1555(uint32_t p) { return (p & 0x8000 ? 0xFF000000 : 0) | rgb555(p); }
constexpr uint32_t texel_555(uint32_t p) { return 0xFF000000 | rgb555(p); }
// Multiplying a 4-bit value by 17 repeats its digit: 0xA gives 170, which is 0xAA, and 15 gives
// 255.
constexpr uint32_t texel_4444(uint32_t p)
{
    return ((p >> 12) & 15) * 17 << 24 | ((p >> 8) & 15) * 17 << 16 | ((p >> 4) & 15) * 17 << 8 | (p & 15) * 17;
}
// Red needs no mask because the pixel is read as 16 bits, so only five are left after the shift.
constexpr uint32_t texel_565(uint32_t p)
{
    return 0xFF000000 | widen5(p >> 11) << 16 | widen6((p >> 5) & 63) << 8 | widen5(p & 31);
}
constexpr uint32_t texel_8888(uint32_t p) { return p; }
constexpr uint32_t texel_x888(uint32_t p) { return p | 0xFF000000; }

static_assert(texel_1555(0x7FFF) == 0x00FFFFFF && texel_1555(0x8000) == 0xFF000000);
static_assert(texel_565(0xF800) == 0xFFFF0000 && texel_565(0x0841) == 0xFF080808);
static_assert(texel_4444(0xF0F0) == 0xFF00FF00);

// The decoder is a template argument, so each format gets its own loop and the format is chosen
// once a surface, not once a pixel.
template <class Pixel, uint32_t (*Decode)(uint32_t)>
void decode_rows(const dd_surface_t& surface, uint32_t* texels)
{
    for (uint32_t y = 0; y < surface.height(); ++y) {
        const uint8_t* const source = surface.row(y);
        // Output rows are 2^texel_shift texels apart, not width: at width 200 and shift 8, row 3
        // starts at texel 768. The texels past the width are not written.
        uint32_t* const out = texels + (size_t(y) << surface.texel_shift);
        for (uint32_t x = 0; x < surface.width(); ++x) {
            Pixel pixel;
            // Copied through memcpy because the source is a byte pointer whose alignment for Pixel
            // is not guaranteed.
            std::memcpy(&pixel, source + sizeof(Pixel) * x, sizeof(Pixel));
            out[x] = Decode(pixel);
        }
    }
}

struct texel_format_t {
    uint32_t alpha, red, green, blue;
    // The format's own bit count: a surface of another depth is not read.
    uint32_t bits;
    void (*decode)(const dd_surface_t&, uint32_t*);
};

// Matched by the alpha mask first, then the colour masks.
constexpr texel_format_t texel_formats[] = {
    {0x8000, 0x7C00, 0x3E0, 0x1F, 16, decode_rows<uint16_t, texel_1555>},
    {0xF000, 0xF00, 0xF0, 0xF, 16, decode_rows<uint16_t, texel_4444>},
    {0xFF000000, 0xFF0000, 0xFF00, 0xFF, 32, decode_rows<uint32_t, texel_8888>},
    {0, 0x7C00, 0x3E0, 0x1F, 16, decode_rows<uint16_t, texel_555>},
    {0, 0xFF0000, 0xFF00, 0xFF, 32, decode_rows<uint32_t, texel_x888>},
    {0, 0xF800, 0x7E0, 0x1F, 16, decode_rows<uint16_t, texel_565>},
};

// The first of the links under which `child` hangs, with its interface.
void unlink_child(dd_surface_t& parent, const dd_surface_t* child)
{
    const std::pair<live_handle_t<dd_surface_t>*, uint32_t*> links[] = {
        {&parent.back_buffer, &parent.back_buffer_iface},
        {&parent.zbuffer, &parent.zbuffer_iface},
        {&parent.mip_child, &parent.mip_iface},
    };
    // The holder and its interface word are cleared as a pair. The search ends at the first match,
    // so one call undoes one link.
    for (const auto& [link, iface] : links)
        if (link->object() == child) {
            link->reset();
            *iface = 0;
            return;
        }
}

} // namespace

zul::string_t<char> dd_surface_t::describe(uint32_t handle_value) const
{
    return zul::string_t<char>().format("%Xh[IDirectDrawSurface:%dx%dx%d]", handle_value, int(width()), int(height()),
                                        int(bits_per_pixel()));
}

dd_surface_t::~dd_surface_t()
{
    // The cache reads the surface's accounting, so this belongs in the destructor's body, which
    // runs while the members still exist.
    if (texel_cache)
        texel_cache->give_back(*this);
}

uint32_t dd_surface_t::row_shift() const
{
    uint32_t shift = 0;
    // Width 200 gives 8, since 2^8 = 256 is the first power that holds it; 256 also gives 8, and
    // widths 0 and 1 give 0. The sum is done in 64 bits and the shift stops at 31.
    while (shift < 31 && (uint64_t(1) << shift) < width())
        ++shift;
    return shift;
}

void dd_surface_t::prepare_texels()
{
    if (!texels_dirty || lost())
        return;
    const size_t needed = size_t(height()) << texel_shift;
    // A buffer that is large enough keeps its row length. A shift of 0 stands for a copy not laid
    // out yet, and also for a width of 1, where working it out again gives 0 once more.
    if (texel_shift == 0 || texels.size() < needed) {
        texel_shift = row_shift();
        texels.resize(size_t(height()) << texel_shift);
    }
    const dd_pixel_format_t& format = desc.ddpfPixelFormat;
    const texel_format_t* found = nullptr;
    for (const texel_format_t& entry : texel_formats)
        if (entry.alpha == format.dwRGBAlphaBitMask && entry.red == format.dwRBitMask &&
            entry.green == format.dwGBitMask && entry.blue == format.dwBBitMask) {
            found = &entry;
            break;
        }
    // The masks alone do not settle the pixel size that the decoder steps by, so the depth must
    // agree too. Otherwise only a message is printed and the texels keep what the buffer holds.
    if (found && found->bits == bits_per_pixel())
        found->decode(*this, texels.data());
    else
        std::fprintf(stderr, "Unknown texture format %Xh %Xh %Xh %Xh\n", format.dwRGBAlphaBitMask, format.dwRBitMask,
                     format.dwGBitMask, format.dwBBitMask);
    // Cleared for an unknown format as well, so the message comes once for each change of the
    // pixels rather than at every call.
    texels_dirty = 0;
}

void dd_surface_t::detach_from_parent()
{
    // The parent's link goes first, while the parent can still be reached through this surface's
    // holder.
    if (parent)
        unlink_child(*parent.object(), this);
    parent.reset();
}

// The host block and the guest address must move together, or lpSurface would name the other
// surface's memory. Size, pitch and format stay where they are, so both surfaces need the same
// layout.
void dd_surface_t::swap_pixels(dd_surface_t& a, dd_surface_t& b)
{
    std::swap(a.pixels, b.pixels);
    std::swap(a.desc.lpSurface, b.desc.lpSurface);
}

void dd_surface_t::close(uint32_t)
{
    detach_from_parent();
    // The back buffer and the mip levels belong to this surface.
    for (live_handle_t<dd_surface_t>* owned : {&back_buffer, &mip_child}) {
        if (!*owned)
            continue;
        // A holder of its own is needed: closing the child can run its detach_from_parent, which
        // resets the very link that `owned` points to.
        const live_handle_t<dd_surface_t> held = *owned;
        table->close(held.handle());
        // If the link is still there, the child did not detach itself during the close, so it is
        // cut here and the child keeps no parent that is gone.
        if (owned->object() == held.object())
            held->detach_from_parent();
    }
    // An attached z buffer is only unlinked, not closed, unlike the back buffer and the mip level.
    if (zbuffer)
        zbuffer->detach_from_parent();
    // The palette may have been attached to another surface since; its link is cleared only if it
    // still leads here. The device's render target below is treated the same way.
    if (palette && palette->surface.object() == this)
        palette->surface.reset();
    palette.reset();
    clipper_iface = 0;
    clipper.reset();
    if (device && device->render_target.object() == this)
        device->render_target.reset();
    device.reset();
    // Must run while desc is intact, because remove_surface takes the height, pitch and caps from
    // it to lower the counters.
    if (owner)
        owner->remove_surface(*this);
    owner.reset();
}

} // namespace windows
