// IDirectDraw::CreateSurface: the surface, the back buffer of a flipping
// primary and the levels of a mip chain; and the new memory of Restore.

#include "windows/core/handle_table.h"
#include "windows/core/windows.h"
#include "windows/core/windows_process.h"
#include "windows/directx/dd_lookup.h"
#include "windows/directx/dd_surface.h"
#include "windows/directx/directdraw.h"

#include "lib/string.h"

#include <algorithm>

namespace windows {

namespace {

// The format of a surface made without one, and of a restored screen
// surface.
void derive_format(dd_pixel_format_t& format, uint32_t depth)
{
    // An 8-bit surface takes its colours from a palette, so it gets the indexed flag in place of
    // the RGB one. Its masks are filled in too, but `screen_format` does not look at them for that
    // depth.
    format.dwFlags = depth == 8 ? ddpf_paletteindexed8 : ddpf_rgb;
    format.dwRGBBitCount = depth;
    // At 16 bits the masks are 5, 6 and 5 bits wide; the other depths get 8 bits for each colour.
    const bool rgb565 = depth == 16;
    format.dwRBitMask = rgb565 ? 0xF800 : 0xFF0000;
    format.dwGBitMask = rgb565 ? 0x7E0 : 0xFF00;
    format.dwBBitMask = rgb565 ? 0x1F : 0xFF;
}

// The three formats the screen can show; other depths are not looked at.
bool screen_format(const dd_pixel_format_t& format)
{
    const bool rgb = (format.dwFlags & ddpf_rgb) != 0;
    const bool indexed = (format.dwFlags & ddpf_paletteindexed8) != 0;
    const auto masks = [&format](uint32_t r, uint32_t g, uint32_t b) {
        return format.dwRBitMask == r && format.dwGBitMask == g && format.dwBBitMask == b;
    };
    // Exactly one of the two flags must be set, and for 16 and 32 bits the masks must equal those
    // `derive_format` writes. A surface with red and blue swapped would otherwise show wrong
    // colours as the primary.
    switch (format.dwRGBBitCount) {
    case 32: return rgb && !indexed && masks(0xFF0000, 0xFF00, 0xFF);
    case 16: return rgb && !indexed && masks(0xF800, 0x7E0, 0x1F);
    case 8: return indexed && !rgb;
    default: return true;
    }
}

constexpr uint32_t ddsd_surface = 0x180F;
// Differs from the plain surface's value by 0x20 and 0x40000, the DirectDraw flags for the back
// buffer count and the refresh rate, two fields that `make_surface` fills only for a primary.
constexpr uint32_t ddsd_screen_surface = 0x4182F;
constexpr uint32_t screen_refresh_hz = 60;

} // namespace

uint32_t windows_process_t::IDD_CreateSurface(uint32_t self, uint32_t lpDDSurfaceDesc, uint32_t lplpDDSurface,
                                              uint32_t)
{
    // The name and version are passed on to the back buffer and the mip levels as well, so a whole
    // chain speaks the interface version of the call that made it.
    return create_surface(self, lpDDSurfaceDesc, lplpDDSurface, "IDirectDrawSurface", 1);
}

uint32_t windows_process_t::IDD4_CreateSurface(uint32_t self, uint32_t lpDDSurfaceDesc, uint32_t lplpDDSurface,
                                               uint32_t)
{
    return create_surface(self, lpDDSurfaceDesc, lplpDDSurface, "IDirectDrawSurface4", 4);
}

uint32_t windows_process_t::IDD7_CreateSurface(uint32_t self, uint32_t lpDDSurfaceDesc, uint32_t lplpDDSurface,
                                               uint32_t)
{
    return create_surface(self, lpDDSurfaceDesc, lplpDDSurface, "IDirectDrawSurface7", 7);
}

uint32_t windows_process_t::create_surface(uint32_t self, uint32_t request, uint32_t out, const char* interface_name,
                                           uint32_t version)
{
    directdraw_t* const object = directdraw_of(self);
    if (!object)
        return dderr_invalidobject;
    uint32_t size = 0;
    read_guest(request, &size, 4);
    dd_surface_desc_t asked{};
    // The guest's own size field limits the read, and the size of the local structure caps it. A
    // shorter, older description leaves the remaining fields at 0, and an oversized value cannot
    // write past `asked`.
    read_guest(request, &asked, std::min<uint32_t>(size, sizeof asked));
    const uint32_t none = 0;
    // The output is cleared before anything can fail, so a guest that ignores the error code finds
    // a null pointer.
    write_guest(out, &none, 4);
    const made_surface_t made =
        make_surface(live_handle_t<directdraw_t>(object->handle, object), asked, interface_name, version);
    if (made.result != dd_ok)
        return made.result;
    // The chain is built after the top surface exists and reports no failure: a chain cut short
    // still leaves a usable top, and the call succeeds.
    make_mip_chain(held_object<dd_surface_t>(*handles, com_object_handle(made.iface)), asked, interface_name, version);
    write_guest(out, &made.iface, 4);
    return dd_ok;
}

// Makes one surface with its memory, description and interface, and for a flipping primary the
// back buffer too. It serves both the surface asked for and each mip level. On failure the result
// has no interface address, which `make_mip_chain` tests.
windows_process_t::made_surface_t windows_process_t::make_surface(const live_handle_t<directdraw_t>& object,
                                                                  const dd_surface_desc_t& asked,
                                                                  const char* interface_name, uint32_t version)
{
    const display_mode_t& mode = owner->display_mode;
    const uint32_t flags = asked.dwFlags;
    // A request field counts only if its flag is set; otherwise the display mode supplies it. The
    // values are kept in 64 bits because they come from the guest, and a product such as width
    // times depth could wrap in 32 bits and pass the checks below.
    const uint64_t width = flags & ddsd_width ? asked.dwWidth : mode.width;
    const uint64_t height = flags & ddsd_height ? asked.dwHeight : mode.height;
    const uint64_t depth = flags & ddsd_pixelformat ? asked.ddpfPixelFormat.dwRGBBitCount : mode.bits_per_pixel;
    const uint64_t pitch = flags & ddsd_pitch ? uint32_t(asked.lPitch) : (depth * width) >> 3;
    if (depth != 8 && depth != 16 && depth != 24 && depth != 32)
        return {dderr_invalidpixelformat};
    // A pitch given by the guest must be exactly the packed one: 640 pixels at 16 bits need 1280
    // bytes. The limits keep the memory at no more than 1024 * 768 * 4 = 3145728 bytes, so the
    // 32-bit size further down cannot overflow.
    if (width > 1024 || height > 768 || pitch != (width * depth) >> 3)
        return {dderr_unsupportedmode};
    // The screen reads the primary at the mode's size and depth.
    const uint32_t caps = asked.ddsCaps[0];
    const bool primary = (caps & ddscaps_primarysurface) != 0;
    // A pixel format is compared only if the request has one. Without it `derive_format` supplies
    // the screen's own format for the mode's depth.
    if (primary && (width != mode.width || height != mode.height || depth != mode.bits_per_pixel ||
                    ((flags & ddsd_pixelformat) && !screen_format(asked.ddpfPixelFormat))))
        return {dderr_unsupportedmode};

    guest_block_t block(owner, own_handle());
    try {
        // Running out of guest memory arrives as an exception and is turned into a DirectDraw
        // error code here, since the guest can only be given a return value.
        block.resize(uint32_t(height * pitch), true);
    } catch (const zul::string_exception_t&) {
        return {e_outofmemory};
    }
    const live_handle_t<dd_surface_t> surface = handles->create<dd_surface_t>();
    if (!surface)
        return {e_outofmemory};
    surface->pixels = std::move(block);
    surface->owner = object;
    dd_surface_desc_t& desc = surface->desc;
    desc.dwSize = dd_surface_desc1_size;
    desc.dwFlags = ddsd_surface;
    desc.dwHeight = uint32_t(height);
    desc.dwWidth = uint32_t(width);
    desc.lPitch = int32_t(pitch);
    // This is the address the guest sees, the one Lock hands out, so it has to be set again
    // whenever the block gets new memory, as `restore_surface` does.
    desc.lpSurface = surface->pixels.guest_address;
    if (flags & ddsd_pixelformat)
        desc.ddpfPixelFormat = asked.ddpfPixelFormat;
    else {
        desc.ddpfPixelFormat.dwSize = sizeof(dd_pixel_format_t);
        derive_format(desc.ddpfPixelFormat, uint32_t(depth));
    }
    std::copy(std::begin(asked.ddsCaps), std::end(asked.ddsCaps), desc.ddsCaps);
    // Either of the two bits is enough for a back buffer, but the value is used only for a
    // primary.
    const bool flipping = (caps & (ddscaps_complex | ddscaps_flip)) != 0;
    if (primary) {
        desc.dwFlags = ddsd_screen_surface;
        desc.dwBackBufferCount = flipping ? 1 : 0;
        // In a surface description the refresh rate shares its place with the mip level count, and
        // the flags set above tell the guest which of the two it is.
        desc.dwMipMapCount = screen_refresh_hz;
        // The front buffer bit is what `surface_written` tests to mark the screen for an update,
        // and what `restore_surface` uses to pick the mode's size.
        desc.ddsCaps[0] = (caps & ~ddscaps_backbuffer) | ddscaps_frontbuffer;
    }
    const uint32_t iface = new_com_object(0, interface_name, surface.handle(), version);
    if (iface == 0) {
        // Without an interface the guest could never release the surface, so its handle is closed
        // here.
        handles->close(surface.handle());
        return {e_outofmemory};
    }
    object->add_surface(surface);
    if (primary) {
        owner->mark_screen_changed();
        // A flipping primary without its back buffer is of no use to the guest, so a failure here
        // undoes both the surface handle and the interface memory made above.
        if (flipping && !make_back_buffer(surface, interface_name, version)) {
            handles->close(surface.handle());
            heap_free(process_heap.handle(), 0, iface);
            return {e_outofmemory};
        }
    }
    return {dd_ok, iface};
}

// Gives the primary a second surface of the same size and format. The primary is changed only at
// the very end, so a failure at any step leaves it without a half-made link.
bool windows_process_t::make_back_buffer(const live_handle_t<dd_surface_t>& primary, const char* interface_name,
                                         uint32_t version)
{
    guest_block_t block(owner, own_handle());
    try {
        block.resize(primary->pixels.size, true);
    } catch (const zul::string_exception_t&) {
        return false;
    }
    const live_handle_t<dd_surface_t> back = handles->create<dd_surface_t>();
    if (!back)
        return false;
    back->pixels = std::move(block);
    back->owner = primary->owner;
    // The whole description is copied first and then corrected. The new address must follow the
    // copy, or the back buffer would describe the primary's pixels as its own.
    back->desc = primary->desc;
    back->desc.ddsCaps[0] = (back->desc.ddsCaps[0] & ~ddscaps_frontbuffer) | ddscaps_backbuffer;
    back->desc.lpSurface = back->pixels.guest_address;
    back->parent = primary;
    const uint32_t iface = new_com_object(0, interface_name, back.handle(), version);
    if (iface == 0) {
        handles->close(back.handle());
        return false;
    }
    primary->back_buffer_iface = iface;
    primary->back_buffer = back;
    return true;
}

// Each level is the one above halved, so an unsized request (which the
// top takes at the mode's size) still shrinks to the 2-pixel end; a loop
// keeps a large guest count off the host stack.
void windows_process_t::make_mip_chain(const live_handle_t<dd_surface_t>& top, const dd_surface_desc_t& asked,
                                       const char* interface_name, uint32_t version)
{
    constexpr uint32_t chain_caps = ddscaps_mipmap | ddscaps_texture | ddscaps_complex;
    // All three bits are needed for a chain. A texture that lacks one of them stays a single
    // surface.
    if ((asked.ddsCaps[0] & chain_caps) != chain_caps)
        return;
    uint32_t levels = asked.dwMipMapCount;
    // With no count given, the shorter side decides: 256 by 64 counts 64, 32, 16, 8, 4, 2, which
    // is 6 levels below the top, from 128 by 32 down to 4 by 1.
    if (levels == 0)
        for (uint32_t side = std::min(top->width(), top->height()); side > 1; side >>= 1)
            ++levels;
    dd_surface_desc_t next = asked;
    // The sizes set in the loop count only with these flags; without them `make_surface` would use
    // the display mode's size for each level.
    next.dwFlags |= ddsd_width | ddsd_height;
    live_handle_t<dd_surface_t> above = top;
    // Stops at the count or as soon as either side is below 2, so a large count from the guest
    // cannot produce a level with a side of 0.
    for (; levels > 0 && above->width() >= 2 && above->height() >= 2; --levels) {
        next.dwWidth = above->width() >> 1;
        next.dwHeight = above->height() >> 1;
        // Each level states how many are left below it. The last one has none, so it also loses
        // the bits that announce a chain.
        next.dwMipMapCount = levels - 1;
        if (next.dwMipMapCount == 0)
            next.ddsCaps[0] &= ~(ddscaps_mipmap | ddscaps_complex);
        // A level that cannot be made ends the chain here.
        const made_surface_t level = make_surface(top->owner, next, interface_name, version);
        // The levels linked so far stay in place, and each of them is already reachable from the
        // one above.
        if (level.iface == 0)
            return;
        const live_handle_t<dd_surface_t> child = held_object<dd_surface_t>(*handles, com_object_handle(level.iface));
        // The downward link carries the interface address that GetAttachedSurface returns and
        // IDDS_Release follows; the upward link lets a level be detached from its parent.
        above->mip_iface = level.iface;
        above->mip_child = child;
        child->parent = above;
        above = child;
    }
}

// Gives new memory to the surface and, if it has one, its back buffer, so restoring a primary
// restores the pair. Mip levels and an attached z buffer are not touched through this call.
uint32_t windows_process_t::restore_surface(dd_surface_t& surface)
{
    for (dd_surface_t* each : {&surface, surface.back_buffer.object()}) {
        if (!each)
            continue;
        dd_surface_desc_t& desc = each->desc;
        const uint32_t caps = each->caps();
        // These surfaces take the size of the current display mode, which may differ from the one
        // they were made in. Others, such as textures, keep their own size.
        if (caps & (ddscaps_zbuffer | ddscaps_frontbuffer | ddscaps_backbuffer)) {
            desc.dwWidth = owner->display_mode.width;
            desc.dwHeight = owner->display_mode.height;
            // A z buffer keeps its own format, since its depth need not be the screen's. The pitch
            // is then worked out from whichever format now holds: 800 pixels at 16 bits give 1600
            // bytes.
            if (!(caps & ddscaps_zbuffer))
                derive_format(desc.ddpfPixelFormat, owner->display_mode.bits_per_pixel);
            desc.lPitch = int32_t((desc.ddpfPixelFormat.dwRGBBitCount * desc.dwWidth) >> 3);
        }
        try {
            each->pixels.resize(desc.dwHeight * uint32_t(desc.lPitch), true);
        } catch (const zul::string_exception_t&) {
            return e_outofmemory;
        }
        // The block may have moved, so an address the guest kept from an earlier Lock must not be
        // used after Restore.
        desc.lpSurface = each->pixels.guest_address;
    }
    return dd_ok;
}

} // namespace windows
