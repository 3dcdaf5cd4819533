#pragma once

// The DirectDraw surface object as the 3D renderer sees it: render target,
// z buffer or texture. Its pixels are a block of the emulated process (plain
// host memory for a surface without an owner), described by the guest's
// DDSURFACEDESC2. The DirectDraw surface bodies complete the object; the
// renderer reads the fields here.

#include "windows/core/comobj.h"
#include "windows/core/guest_block.h"
#include "windows/core/handle_base.h"

#include <cstdint>
#include <vector>

namespace windows {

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

class dd_surface_t : public comobj_t {
public:
    static constexpr uint8_t handle_type = 31;

    explicit dd_surface_t(handle_table_t& owner) : comobj_t(owner, handle_type) {}

    zul::string_t<char> describe(uint32_t handle_value) const override;

    // Brings `texels` up to date with the pixels when `texels_dirty` is set.
    // The conversion by pixel format comes with the surface bodies; until
    // then the flag is only cleared, and whoever made the surface fills
    // `texels` and `texel_shift` itself.
    void prepare_texels();

    uint32_t width() const { return desc.dwWidth; }
    uint32_t height() const { return desc.dwHeight; }
    uint32_t bits_per_pixel() const { return desc.ddpfPixelFormat.dwRGBBitCount; }

    guest_block_t pixels;
    // The attached z buffer.
    live_handle_t<dd_surface_t> zbuffer;
    // A8R8G8B8 texels, dwHeight rows of 2^`texel_shift` texels.
    std::vector<uint32_t> texels;
    uint32_t texel_shift = 0;
    uint8_t texels_dirty = 1;
    dd_surface_desc_t desc{};
};

} // namespace windows
