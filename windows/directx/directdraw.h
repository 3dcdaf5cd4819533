#pragma once

// The DirectDraw object behind IDirectDraw, IDirectDraw2, 4 and 7: the
// program's cooperative level and window, its primary surface and every
// surface made through it. The interface version is the guest COM object's
// extra word (1, 2, 4 or 7).

#include "windows/core/comobj.h"
#include "windows/core/errors.h"
#include "windows/core/handle_base.h"

#include <cstdint>
#include <vector>

namespace windows {

class wnd_t;
class dd_surface_t;

// HRESULTs of the DirectDraw bodies.
inline constexpr uint32_t dd_ok = 0;
inline constexpr uint32_t dderr_invalidobject = 0x88760082;
inline constexpr uint32_t dderr_invalidparams = e_invalidarg;
inline constexpr uint32_t dderr_invalidpixelformat = 0x88760091;
inline constexpr uint32_t dderr_invalidrect = 0x88760096;
inline constexpr uint32_t dderr_surfacelost = 0x887601C2;
inline constexpr uint32_t dderr_wasstilldrawing = 0x8876021C;
inline constexpr uint32_t dderr_noclipperattached = 0x88760238;
inline constexpr uint32_t dderr_unsupportedmode = 0x8876024E;
inline constexpr uint32_t dderr_noexclusivemode = 0x887600E1;

class directdraw_t : public comobj_t {
public:
    static constexpr uint8_t handle_type = 30;
    // DDSCL_FULLSCREEN and DDSCL_EXCLUSIVE, which count only together.
    static constexpr uint32_t ddscl_fullscreen = 0x1, ddscl_exclusive = 0x10;
    static constexpr uint32_t exclusive_fullscreen = ddscl_fullscreen | ddscl_exclusive;

    explicit directdraw_t(handle_table_t& owner) : comobj_t(owner, handle_type) {}

    zul::string_t<char> describe(uint32_t handle_value) const override;
    // The last reference went: the object lets go of its window.
    void close(uint32_t handle_value) override;

    // The surface list and the memory counters; a primary becomes
    // `primary_surface` and stops being it when it leaves.
    void add_surface(const live_handle_t<dd_surface_t>& surface);
    void remove_surface(const dd_surface_t& surface);
    // The window and its link back are cleared.
    void let_go_of_window();
    // A display-mode change: every surface made here becomes lost.
    void drop_surface_memory();
    // Exclusive full-screen output with its primary on screen: the screen,
    // hit testing and activation then treat the window as the program's own.
    bool shows_exclusive_screen() const;

    // The window of the last successful SetCooperativeLevel.
    live_handle_t<wnd_t> cooperative_window;
    live_handle_t<dd_surface_t> primary_surface;
    // Every surface made through this object.
    std::vector<live_handle_t<dd_surface_t>> surfaces;
    // The DDSCL_ flags of the last successful SetCooperativeLevel.
    uint32_t cooperative_flags = 0;
    // 1 while the screen shows the GDI bitmap rather than the primary surface.
    uint8_t gdi_visible = 0;
    // Pixel memory of all the object's surfaces, and of its textures.
    uint32_t video_bytes = 0;
    uint32_t texture_count = 0;
    uint32_t texture_bytes = 0;

private:
    void count_surface(const dd_surface_t& surface, int32_t bytes);
};

// A display-mode change: every surface of the DirectDraw object of every
// top-level window becomes lost.
void drop_top_level_surfaces(const handle_table_t& table);

// Frees the memory of a surface, of its z buffer and, in turn, of their back
// buffers and z buffers: the chain is lost until restored.
void drop_surface_chain_memory(dd_surface_t& surface);

} // namespace windows
