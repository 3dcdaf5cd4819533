#pragma once

// A DirectDraw object of the COM fixture's process and surfaces made
// through it as a guest makes them: a request written into the buffer page
// and CreateSurface called through its stub.

#include "tests/windows/directx/com_fixture.h"

#include "windows/core/windows.h"
#include "windows/directx/dd_surface.h"
#include "windows/directx/directdraw.h"

#include <cstring>
#include <string>
#include <vector>

namespace windows_test {

using windows::dd_surface_desc_t;
using windows::dd_surface_t;
using windows::directdraw_t;

// Vtable slots of the interfaces.
namespace slot {
constexpr uint32_t query_interface = 0, release = 2;
// IDirectDraw
constexpr uint32_t create_palette = 5, create_surface = 6, enum_display_modes = 8, flip_to_gdi = 10,
                   get_display_mode = 12, get_monitor_frequency = 15, wait_for_vblank = 22;
// IDirectDrawSurface
constexpr uint32_t add_attached = 3, blt = 5, blt_fast = 7, delete_attached = 8, enum_attached = 9, flip = 11,
                   get_attached = 12, get_blt_status = 13, get_caps = 14, get_clipper = 15, get_flip_status = 18,
                   get_pixel_format = 21, get_surface_desc = 22, is_lost = 24, lock = 25, restore = 27,
                   set_color_key = 29, set_palette = 31, unlock = 32;
// IDirectDrawPalette, IDirectDrawGammaControl
constexpr uint32_t set_entries = 6, get_gamma_ramp = 3, set_gamma_ramp = 4;
} // namespace slot

// DDSD_ flags of a request.
constexpr uint32_t ddsd_caps = 1, ddsd_height = 2, ddsd_width = 4, ddsd_pitch = 8, ddsd_backbuffercount = 0x20,
                   ddsd_mipmapcount = 0x20000, ddsd_pixelformat = 0x1000;
constexpr uint32_t ddscaps_complex = 8, ddscaps_flip = 0x10, ddscaps_backbuffer = 4, ddscaps_frontbuffer = 0x20,
                   ddscaps_offscreen = 0x40, ddscaps_primary = 0x200, ddscaps_texture = 0x1000,
                   ddscaps_zbuffer = 0x20000, ddscaps_mipmap = 0x400000;

class ddraw_fixture_t : public com_fixture_t {
protected:
    // Surface requests and descriptions go here, the DirectDraw interface's
    // out slot there; a test uses the rest of the page.
    static constexpr uint32_t request_at = 0x3000, out_at = 0x3100;

    void SetUp() override
    {
        com_fixture_t::SetUp();
        process().vblank_event = process().CreateEventAW<false>(0, 1, 1, 0);
        const uint32_t entry = process().get_proc_address("ddraw.dll", "DirectDrawCreate");
        ASSERT_EQ(call_stub(entry, {0, at(out_at), 0}), windows::dd_ok) << report;
        dd = get32(at(out_at));
    }

    // A request of `width` × `height` (0: the mode's) at `bits` (0: the
    // mode's) with the caps.
    static dd_surface_desc_t request(uint32_t caps, uint32_t width = 0, uint32_t height = 0, uint32_t bits = 0)
    {
        dd_surface_desc_t asked{};
        asked.dwSize = 124;
        asked.dwFlags = ddsd_caps;
        asked.ddsCaps[0] = caps;
        if (width != 0) {
            asked.dwFlags |= ddsd_width | ddsd_height;
            asked.dwWidth = width;
            asked.dwHeight = height;
        }
        if (bits != 0) {
            asked.dwFlags |= ddsd_pixelformat;
            asked.ddpfPixelFormat.dwSize = 32;
            asked.ddpfPixelFormat.dwFlags = bits == 8 ? 0x20 : 0x40;
            asked.ddpfPixelFormat.dwRGBBitCount = bits;
            if (bits == 16) {
                asked.ddpfPixelFormat.dwRBitMask = 0xF800;
                asked.ddpfPixelFormat.dwGBitMask = 0x7E0;
                asked.ddpfPixelFormat.dwBBitMask = 0x1F;
            } else if (bits == 32) {
                asked.ddpfPixelFormat.dwRBitMask = 0xFF0000;
                asked.ddpfPixelFormat.dwGBitMask = 0xFF00;
                asked.ddpfPixelFormat.dwBBitMask = 0xFF;
            }
        }
        return asked;
    }
    // CreateSurface of the request through the IDirectDraw7 slot when
    // `version` is 7; the result, the interface at `made`.
    uint32_t create(const dd_surface_desc_t& asked, uint32_t& made, uint32_t size = 124)
    {
        std::memcpy(host(at(request_at)), &asked, sizeof asked);
        put32(at(request_at), size);
        const uint32_t result = call_method(dd, slot::create_surface, {at(request_at), at(out_at), 0});
        made = get32(at(out_at));
        return result;
    }
    // A surface that must be made.
    uint32_t make(const dd_surface_desc_t& asked)
    {
        uint32_t made = 0;
        EXPECT_EQ(create(asked, made), windows::dd_ok) << report;
        return made;
    }
    // An off-screen surface filled with `fill`.
    uint32_t off_screen(uint32_t width, uint32_t height, uint32_t bits, uint8_t fill = 0)
    {
        const uint32_t made = make(request(ddscaps_offscreen, width, height, bits));
        dd_surface_t* const s = surface(made);
        std::memset(s->pixels.host, fill, s->pixels.size);
        return made;
    }
    dd_surface_t* surface(uint32_t iface)
    {
        return process().surface_of(iface).object();
    }
    directdraw_t* object() { return process().directdraw_of(dd); }
    template <class P>
    P& pixel(uint32_t iface, uint32_t x, uint32_t y)
    {
        return reinterpret_cast<P*>(surface(iface)->row(y))[x];
    }
    void set_mode(uint32_t width, uint32_t height, uint32_t bits)
    {
        environment().display_mode = {width, height, bits, 60};
    }

    uint32_t dd = 0;
};

} // namespace windows_test
