#pragma once

// The DirectDraw surface: primary, back buffer, off-screen image, render
// target, z buffer, texture or mip level. Its pixels are a block of the
// emulated process (plain host memory for a surface without an owner),
// described by the guest's DDSURFACEDESC2; a block of size 0 is a lost
// surface. Links to other objects are holders: they keep a slot, not a life.

#include "windows/core/comobj.h"
#include "windows/core/guest_block.h"
#include "windows/core/handle_base.h"

#include <array>
#include <cstdint>
#include <list>
#include <memory>
#include <vector>

namespace windows::win3d {
class texel_cache_t;
}

namespace windows {

class directdraw_t;
class dd_palette_t;
class dd_clipper_t;
class d3_device_t;

// DDPIXELFORMAT, 32 bytes.
struct dd_pixel_format_t {
    uint32_t dwSize;
    uint32_t dwFlags;
    uint32_t dwFourCC;
    // The depth bit count in a z-buffer format.
    uint32_t dwRGBBitCount;
    uint32_t dwRBitMask;
    uint32_t dwGBitMask;
    uint32_t dwBBitMask;
    uint32_t dwRGBAlphaBitMask;
};
static_assert(sizeof(dd_pixel_format_t) == 32);

// DDSURFACEDESC2, 124 bytes, as the guest sees it.
struct dd_surface_desc_t {
    uint32_t dwSize;
    uint32_t dwFlags;
    uint32_t dwHeight;
    uint32_t dwWidth;
    // Bytes from one row to the next.
    int32_t lPitch;
    uint32_t dwBackBufferCount;
    // A primary's refresh rate shares this place.
    uint32_t dwMipMapCount;
    uint32_t dwAlphaBitDepth;
    uint32_t dwReserved;
    uint32_t lpSurface;
    uint32_t ddckCKDestOverlay[2];
    uint32_t ddckCKDestBlt[2];
    uint32_t ddckCKSrcOverlay[2];
    uint32_t ddckCKSrcBlt[2];
    dd_pixel_format_t ddpfPixelFormat;
    uint32_t ddsCaps[4];
    uint32_t dwTextureStage;
};
static_assert(sizeof(dd_surface_desc_t) == 124);
// The DDSURFACEDESC part that the first three surface versions see.
inline constexpr uint32_t dd_surface_desc1_size = 108;

// DDSD_ flags, DDSCAPS_ bits and DDPF_ flags the surface code reads.
inline constexpr uint32_t ddsd_height = 0x2;
inline constexpr uint32_t ddsd_width = 0x4;
inline constexpr uint32_t ddsd_pitch = 0x8;
inline constexpr uint32_t ddsd_pixelformat = 0x1000;
inline constexpr uint32_t ddscaps_backbuffer = 0x4;
inline constexpr uint32_t ddscaps_complex = 0x8;
inline constexpr uint32_t ddscaps_flip = 0x10;
inline constexpr uint32_t ddscaps_frontbuffer = 0x20;
inline constexpr uint32_t ddscaps_primarysurface = 0x200;
inline constexpr uint32_t ddscaps_texture = 0x1000;
inline constexpr uint32_t ddscaps_zbuffer = 0x20000;
inline constexpr uint32_t ddscaps_mipmap = 0x400000;
inline constexpr uint32_t ddpf_paletteindexed8 = 0x20;
inline constexpr uint32_t ddpf_rgb = 0x40;

// DDCOLORKEY.
struct dd_color_key_t {
    uint32_t low = 0;
    uint32_t high = 0;
};

// The slots of `color_keys`, in the order of SetColorKey's flag bits.
enum dd_color_key_slot_t : uint32_t { key_color_space, key_dest_blt, key_dest_overlay, key_src_blt, key_src_overlay };

// DDGAMMARAMP: red, green and blue, 256 entries each.
using dd_gamma_ramp_t = std::array<uint16_t, 768>;

class dd_surface_t : public comobj_t {
public:
    static constexpr uint8_t handle_type = 31;

    explicit dd_surface_t(handle_table_t& owner) : comobj_t(owner, handle_type) {}
    // Gives the texel copy back to the cache that counts it.
    ~dd_surface_t() override;

    zul::string_t<char> describe(uint32_t handle_value) const override;
    // The last reference went: the surface lets go of its chain, its
    // attachments and its DirectDraw object.
    void close(uint32_t handle_value) override;

    // Brings `texels` up to date with the pixels when `texels_dirty` is set.
    // A lost surface is not read and stays dirty.
    void prepare_texels();
    // The smallest k with 2^k >= width: the row length of a fresh fill.
    uint32_t row_shift() const;
    // Unlinks the surface from the surface it hangs under.
    void detach_from_parent();
    // Flip: the two surfaces trade pixel blocks and lpSurface.
    static void swap_pixels(dd_surface_t& a, dd_surface_t& b);

    uint32_t width() const { return desc.dwWidth; }
    uint32_t height() const { return desc.dwHeight; }
    uint32_t bits_per_pixel() const { return desc.ddpfPixelFormat.dwRGBBitCount; }
    uint32_t caps() const { return desc.ddsCaps[0]; }
    bool lost() const { return pixels.size == 0; }
    uint8_t* row(uint32_t y) const { return pixels.host + int64_t(desc.lPitch) * y; }

    guest_block_t pixels;
    live_handle_t<directdraw_t> owner;
    uint32_t back_buffer_iface = 0;
    live_handle_t<dd_surface_t> back_buffer;
    uint32_t zbuffer_iface = 0;
    // The attached z buffer.
    live_handle_t<dd_surface_t> zbuffer;
    uint32_t mip_iface = 0;
    live_handle_t<dd_surface_t> mip_child;
    // The front buffer of a back buffer, the surface a z buffer is attached
    // to, the level above a mip level.
    live_handle_t<dd_surface_t> parent;
    live_handle_t<dd_palette_t> palette;
    uint32_t clipper_iface = 0;
    live_handle_t<dd_clipper_t> clipper;
    // The device a QueryInterface made on this surface; it holds the surface
    // as its render target.
    live_handle_t<d3_device_t> device;
    std::array<dd_color_key_t, 5> color_keys{};
    // Bit n: slot n of `color_keys` holds a key.
    uint8_t color_keys_set = 0;
    // A8R8G8B8 texels, dwHeight rows of 2^`texel_shift` texels.
    std::vector<uint32_t> texels;
    uint32_t texel_shift = 0;
    uint8_t texels_dirty = 1;
    // The renderer's cache that counts `texels` (none when no cache does),
    // the surface's place in its recency list and the bytes counted.
    win3d::texel_cache_t* texel_cache = nullptr;
    std::list<dd_surface_t*>::iterator texel_use;
    uint64_t texel_bytes = 0;
    // The mark of the first cache that bound the surface, and whether
    // another one has bound it since.
    uint64_t texel_binder = 0;
    uint8_t texels_shared = 0;
    std::unique_ptr<dd_gamma_ramp_t> gamma_ramp;
    dd_surface_desc_t desc{};
};

} // namespace windows
