// The surface bodies that reach its memory and state: descriptions, locks,
// device contexts, colour keys, palettes, attachments, QueryInterface,
// Release and Restore. A lock keeps no state: Lock hands out the
// description, Unlock marks the texel cache stale.

#include "windows/core/handle_table.h"
#include "windows/core/guid.h"
#include "windows/core/windows.h"
#include "windows/core/windows_process.h"
#include "windows/directx/dd_lookup.h"
#include "windows/directx/dd_palette.h"
#include "windows/directx/dd_surface.h"
#include "windows/directx/directdraw.h"
#include "windows/directx/interface_ids.h"

#include "cpu/i386.h"
#include "board/system.h"

#include <cstring>
#include <utility>

namespace windows {

namespace {

// Further interfaces of the surface itself.
constexpr interface_version_t surface_interfaces[] = {
    {&iid_idirect3dtexture2, "IDirect3DTexture2", 2},
    {&iid_idirectdrawgammacontrol, "IDirectDrawGammaControl", 1},
    {&iid_idirect3dtexture, "IDirect3DTexture", 1},
};

// 108 bytes on the calling thread's stack for a callback's record.
class stack_record_t {
public:
    // Moves the guest's stack pointer down for as long as this object lives, so the record sits in
    // guest memory where a callback can read it. The destructor adds the same `size` back, so ESP
    // must be balanced again by then.
    stack_record_t(i386::i386_t& cpu, uint32_t size) : cpu(cpu), size(size) { cpu.regs[i386::ESP] -= size; }
    ~stack_record_t() { cpu.regs[i386::ESP] += size; }
    stack_record_t(const stack_record_t&) = delete;
    stack_record_t& operator=(const stack_record_t&) = delete;
    // This is the current ESP, not a saved value: it names the record only while nothing pushed
    // after the constructor is still on the stack.
    uint32_t address() const { return cpu.regs[i386::ESP]; }

private:
    i386::i386_t& cpu;
    const uint32_t size;
};

} // namespace

// Turns a guest interface address into a reference to the surface behind it. The result is empty
// when the handle does not lead to a surface, so callers test it before the first use.
live_handle_t<dd_surface_t> windows_process_t::surface_of(uint32_t self)
{
    return held_object<dd_surface_t>(*handles, com_object_handle(self));
}

// Shared body of GetSurfaceDesc and Lock. `size` picks how much of the description the guest's
// structure has room for, and `lost_fails` is true only for Lock, which must refuse a lost surface
// and wait for drawing to end.
uint32_t windows_process_t::write_surface_desc(uint32_t self, uint32_t address, uint32_t size, bool lost_fails)
{
    live_handle_t<dd_surface_t> surface = surface_of(self);
    if (!surface)
        return dderr_invalidobject;
    if (lost_fails) {
        if (surface->lost())
            return dderr_surfacelost;
        live_handle_t<dd_surface_t> none;
        // A locked surface is read and written by the guest directly through `lpSurface`, so
        // drawing that still uses it has to finish first. `none` fills the second place, as only
        // one surface is involved here.
        if (renderer_busy_with(surface.object(), nullptr) && wait_for_renderer(surface, none) != dd_ok)
            return dderr_surfacelost;
    }
    // The size is set in the stored description just before the copy, so the guest finds the size
    // of its own structure version there. The next caller with another version overwrites it.
    surface->desc.dwSize = size;
    write_guest(address, &surface->desc, size);
    return dd_ok;
}

// Waits until the renderer is idle, then refreshes both references in place. Callers must fetch
// object pointers again afterwards, and after dderr_surfacelost either reference may be empty.
uint32_t windows_process_t::wait_for_renderer(live_handle_t<dd_surface_t>& first, live_handle_t<dd_surface_t>& second)
{
    // Both references are given up before the wait and only their handle numbers are kept. Holding
    // them across the wait would hide that another thread has released a surface in the meantime.
    const uint32_t handles_held[] = {std::exchange(first, {}).handle(), std::exchange(second, {}).handle()};
    wait_renderer_idle();
    // Other threads ran meanwhile: either surface may be gone or lost.
    bool gone = false;
    // Handle 0 marks a place the caller left empty, such as the source of a colour fill, and does
    // not count as gone. The loop does not stop at the first loss, so both references are looked
    // up again.
    for (const auto& [held, handle] : {std::pair{&first, handles_held[0]}, {&second, handles_held[1]}}) {
        if (handle == 0)
            continue;
        *held = held_object<dd_surface_t>(*handles, handle);
        gone = gone || !*held || (*held)->lost();
    }
    return gone ? dderr_surfacelost : dd_ok;
}

uint32_t windows_process_t::IDDS_GetSurfaceDesc(uint32_t self, uint32_t lpDDSurfaceDesc)
{
    return write_surface_desc(self, lpDDSurfaceDesc, dd_surface_desc1_size, false);
}

uint32_t windows_process_t::IDDS4_GetSurfaceDesc(uint32_t self, uint32_t lpDDSurfaceDesc)
{
    return write_surface_desc(self, lpDDSurfaceDesc, sizeof(dd_surface_desc_t), false);
}

uint32_t windows_process_t::IDDS_Lock(uint32_t self, uint32_t, uint32_t lpDDSurfaceDesc, uint32_t, uint32_t)
{
    return write_surface_desc(self, lpDDSurfaceDesc, dd_surface_desc1_size, true);
}

uint32_t windows_process_t::IDDS4_Lock(uint32_t self, uint32_t, uint32_t lpDDSurfaceDesc, uint32_t, uint32_t)
{
    return write_surface_desc(self, lpDDSurfaceDesc, sizeof(dd_surface_desc_t), true);
}

uint32_t windows_process_t::IDDS_Unlock(uint32_t self, uint32_t)
{
    const live_handle_t<dd_surface_t> surface = surface_of(self);
    if (!surface)
        return dderr_invalidobject;
    if (surface->lost())
        return dderr_surfacelost;
    // The guest wrote through the address it got from Lock, and nothing recorded which pixels
    // changed, so the whole surface counts as written.
    surface_written(*surface.object());
    return dd_ok;
}

// Every path that changes pixels here ends in this call: Unlock, Blt and BltFast. Without it the
// renderer could go on using old texels, and a change to the front buffer would not mark the
// screen for an update.
void windows_process_t::surface_written(dd_surface_t& surface)
{
    surface.texels_dirty = 1;
    if (surface.caps() & ddscaps_frontbuffer)
        owner->screen_dirty = 1;
}

uint32_t windows_process_t::IDDS_GetPixelFormat(uint32_t self, uint32_t lpDDPixelFormat)
{
    const live_handle_t<dd_surface_t> surface = surface_of(self);
    if (!surface)
        return dderr_invalidobject;
    write_guest(lpDDPixelFormat, &surface->desc.ddpfPixelFormat, sizeof(dd_pixel_format_t));
    return dd_ok;
}

uint32_t windows_process_t::IDDS_GetCaps(uint32_t self, uint32_t lpDDSCaps)
{
    const live_handle_t<dd_surface_t> surface = surface_of(self);
    if (!surface)
        return dderr_invalidobject;
    // Only the first capability word is copied, 4 bytes, which is the whole of the older caps
    // structure. Writing more would run past the end of such a guest buffer.
    write_guest(lpDDSCaps, &surface->desc.ddsCaps[0], 4);
    return dd_ok;
}

uint32_t windows_process_t::IDDS_IsLost(uint32_t self)
{
    const live_handle_t<dd_surface_t> surface = surface_of(self);
    if (!surface)
        return dderr_invalidobject;
    return surface->lost() ? dderr_surfacelost : dd_ok;
}

uint32_t windows_process_t::IDDS_GetClipper(uint32_t self, uint32_t lplpDDClipper)
{
    const live_handle_t<dd_surface_t> surface = surface_of(self);
    if (!surface)
        return dderr_invalidobject;
    if (!surface->clipper)
        return dderr_noclipperattached;
    // The guest gets back the interface address stored with the clipper, not a newly made one.
    write_guest(lplpDDClipper, &surface->clipper_iface, 4);
    return dd_ok;
}

uint32_t windows_process_t::IDDS_SetColorKey(uint32_t self, uint32_t dwFlags, uint32_t lpDDColorKey)
{
    const live_handle_t<dd_surface_t> surface = surface_of(self);
    if (!surface)
        return dderr_invalidobject;
    if (surface->lost())
        return dderr_surfacelost;
    // A null key removes the keys named.
    dd_color_key_t key;
    if (lpDDColorKey != 0)
        read_guest(lpDDColorKey, &key, sizeof key);
    // Slot n answers to bit n of `dwFlags`: 0x8 names slot 3, so with `color_keys_set` at 0x1 a
    // key stored there gives 0x9, and a null key later gives 0x1 again. Flag bits without a slot
    // are ignored. The set bit decides whether a key counts, whatever value the slot holds.
    for (uint32_t slot = 0; slot < surface->color_keys.size(); ++slot) {
        const uint8_t bit = uint8_t(1u << slot);
        if (!(dwFlags & bit))
            continue;
        surface->color_keys[slot] = key;
        surface->color_keys_set = lpDDColorKey != 0 ? surface->color_keys_set | bit : surface->color_keys_set & ~bit;
    }
    return dd_ok;
}

uint32_t windows_process_t::IDDS_SetPalette(uint32_t self, uint32_t lpDDPalette)
{
    const live_handle_t<dd_surface_t> surface = surface_of(self);
    if (!surface)
        return dderr_invalidobject;
    if (surface->lost())
        return dderr_surfacelost;
    const live_handle_t<dd_palette_t> palette = held_object<dd_palette_t>(*handles, com_object_handle(lpDDPalette));
    if (!palette)
        return dderr_invalidobject;
    // The link goes both ways. The palette has one `surface` field, so setting it on a second
    // surface makes that one the surface it points to, while the first still refers to the
    // palette.
    surface->palette = palette;
    palette->surface = surface;
    return dd_ok;
}

uint32_t windows_process_t::IDDS_GetDC(uint32_t self, uint32_t lphDC)
{
    const live_handle_t<dd_surface_t> surface = surface_of(self);
    if (!surface)
        return dderr_invalidobject;
    // GDI drawing goes to the cooperative window, not into the pixels.
    const uint32_t window = surface->owner ? surface->owner->cooperative_window.handle() : 0;
    // A surface whose DirectDraw object is gone has no cooperative window, and window 0 is passed
    // instead. IDDS_ReleaseDC works out the window in the same way, so the two calls match as long
    // as the window stays the same.
    const uint32_t dc = GetWindowDC(window);
    write_guest(lphDC, &dc, 4);
    return dd_ok;
}

uint32_t windows_process_t::IDDS_ReleaseDC(uint32_t self, uint32_t hDC)
{
    const live_handle_t<dd_surface_t> surface = surface_of(self);
    if (!surface)
        return dderr_invalidobject;
    ReleaseDC(surface->owner ? surface->owner->cooperative_window.handle() : 0, hDC);
    return dd_ok;
}

uint32_t windows_process_t::IDDS_AddAttachedSurface(uint32_t self, uint32_t lpDDSAttachedSurface)
{
    const live_handle_t<dd_surface_t> surface = surface_of(self);
    if (!surface)
        return dderr_invalidobject;
    if (surface->lost())
        return dderr_surfacelost;
    const live_handle_t<dd_surface_t> other = surface_of(lpDDSAttachedSurface);
    if (!other)
        return dderr_invalidobject;
    if (other->lost())
        return dderr_surfacelost;
    // A z buffer is the only kind that can be attached by this call. Back buffers and mip levels
    // are linked when the surface is created, so another kind stops the machine instead of being
    // half attached.
    if (!(other->caps() & ddscaps_zbuffer))
        machine->fatal_error("IDDS_AddAttachedSurface called with unknown surface type");
    // The interface address is kept beside the reference, because GetAttachedSurface and
    // EnumAttachedSurfaces must hand the guest an address and the reference alone does not give
    // one.
    surface->zbuffer_iface = lpDDSAttachedSurface;
    surface->zbuffer = other;
    other->parent = surface;
    return dd_ok;
}

uint32_t windows_process_t::IDDS_DeleteAttachedSurface(uint32_t self, uint32_t, uint32_t lpDDSAttachedSurface)
{
    const live_handle_t<dd_surface_t> surface = surface_of(self);
    if (!surface)
        return dderr_invalidobject;
    if (surface->lost())
        return dderr_surfacelost;
    if (lpDDSAttachedSurface != 0) {
        const live_handle_t<dd_surface_t> other = surface_of(lpDDSAttachedSurface);
        if (!other)
            return dderr_invalidobject;
        other->detach_from_parent();
        return dd_ok;
    }
    // A null argument detaches everything: each of the three links is cleared together with its
    // interface address, so the two never disagree.
    for (const auto& [link, iface] : {std::pair{&surface->back_buffer, &surface->back_buffer_iface},
                                      {&surface->zbuffer, &surface->zbuffer_iface},
                                      {&surface->mip_child, &surface->mip_iface}}) {
        // The child's back link is cleared only if it still points here. A z buffer attached to
        // another surface since then has that one as its parent and must keep it.
        if (*link && (*link)->parent.object() == surface.object())
            (*link)->parent.reset();
        link->reset();
        *iface = 0;
    }
    return dd_ok;
}

uint32_t windows_process_t::IDDS_EnumAttachedSurfaces(uint32_t self, uint32_t lpContext,
                                                      uint32_t lpEnumSurfacesCallback)
{
    const live_handle_t<dd_surface_t> surface = surface_of(self);
    if (!surface)
        return dderr_invalidobject;
    if (surface->lost())
        return dderr_surfacelost;
    // Taken first: the callback may release what it is handed.
    const std::pair<uint32_t, live_handle_t<dd_surface_t>> attached[] = {
        {surface->back_buffer_iface, surface->back_buffer},
        {surface->zbuffer_iface, surface->zbuffer},
        {surface->mip_iface, surface->mip_child},
    };
    for (const auto& [iface, each] : attached) {
        if (!each)
            continue;
        // Each round makes its own record and gives the stack space back at the end of the round,
        // also when the callback ends the loop early. The callback therefore sees a fresh copy and
        // cannot change the surface's own description.
        const stack_record_t record(*cpu, dd_surface_desc1_size);
        write_guest(record.address(), &each->desc, dd_surface_desc1_size);
        const uint32_t arguments[] = {iface, record.address(), lpContext};
        // A return of 0 is DirectDraw's cancel answer and ends the enumeration. The call as a
        // whole still succeeds.
        if (call_guest32(lpEnumSurfacesCallback, arguments, 3) == 0)
            break;
    }
    return dd_ok;
}

uint32_t windows_process_t::IDDS_GetAttachedSurface(uint32_t self, uint32_t lpDDSCaps,
                                                    uint32_t lplpDDAttachedSurface)
{
    const live_handle_t<dd_surface_t> surface = surface_of(self);
    if (!surface)
        return dderr_invalidobject;
    if (surface->lost())
        return dderr_surfacelost;
    uint32_t caps = 0;
    // Reading one word suits both the short and the long caps structure, as the first word is the
    // same in both.
    read_guest(lpDDSCaps, &caps, 4);
    uint32_t found = 0;
    // The first match wins in the order back buffer, z buffer, mip level, so a request with
    // several of these bits gets one surface. With no match the guest's output is left as it was.
    if ((caps & ddscaps_backbuffer) && surface->back_buffer)
        found = surface->back_buffer_iface;
    else if ((caps & ddscaps_zbuffer) && surface->zbuffer)
        found = surface->zbuffer_iface;
    else if ((caps & ddscaps_mipmap) && surface->mip_child)
        found = surface->mip_iface;
    else
        return e_invalidarg;
    write_guest(lplpDDAttachedSurface, &found, 4);
    return dd_ok;
}

uint32_t windows_process_t::IDDS_QueryInterface(uint32_t self, uint32_t riid, uint32_t ppvObject)
{
    const live_handle_t<dd_surface_t> surface = surface_of(self);
    if (!surface)
        return dderr_invalidobject;
    const guid_t asked = read_guid(riid);
    // All zero until a Direct3D enumeration has named the device.
    guid_t device_guid;
    std::memcpy(&device_guid, d3d_device_guid.data(), sizeof device_guid);
    // A device identifier is no interface of the surface: asking for it makes a Direct3D device
    // that draws on this surface. It is tested before the table, which does not list it.
    if (guid_equal(asked, device_guid))
        return query_surface_device(surface, ppvObject);
    const interface_version_t* const entry = find_interface(surface_interfaces, asked);
    if (!entry)
        return e_nointerface;
    // The new interface carries the same surface handle, so calls through either interface reach
    // one object and one set of pixels.
    return new_com_interface(ppvObject, entry->interface_name, surface.handle(), entry->version) != 0 ? dd_ok
                                                                                                       : e_outofmemory;
}

uint32_t windows_process_t::IDDS_Release(uint32_t self)
{
    // The wait comes before the lookup, since other threads may run during it and release the
    // surface. It also keeps the memory from going away while a worker still draws on it.
    wait_renderer_idle();
    const live_handle_t<dd_surface_t> surface = surface_of(self);
    if (!surface)
        return dderr_invalidobject;
    // The chain goes with the last reference.
    if (surface->ref_count == 1) {
        // Each call frees its own children first, so a mip chain is walked by recursion and its
        // smallest level goes before the ones above. An attached z buffer is not part of this: the
        // guest created it separately and releases it itself.
        if (surface->back_buffer_iface != 0)
            IDDS_Release(surface->back_buffer_iface);
        if (surface->mip_iface != 0)
            IDDS_Release(surface->mip_iface);
    }
    com_release(self, {});
    return 0;
}

uint32_t windows_process_t::IDDS_Restore(uint32_t self)
{
    wait_renderer_idle();
    const live_handle_t<dd_surface_t> surface = surface_of(self);
    if (!surface)
        return dderr_invalidobject;
    // Only a lost surface gets new memory. Restoring one that is not lost succeeds and leaves its
    // pixels alone.
    return surface->lost() ? restore_surface(*surface.object()) : dd_ok;
}

} // namespace windows
