// Viewports, materials and texture handles: the small objects a Direct3D
// program keeps around its drawing calls. A texture is its surface seen
// through an IDirect3DTexture interface; its handle is the surface's.

#include "windows/core/handle_table.h"
#include "windows/core/windows_process.h"
#include "windows/directx/d3d_records.h"
#include "windows/directx/dd_lookup.h"
#include "windows/directx/dd_surface.h"
#include "windows/directx/directdraw.h"

#include <algorithm>
#include <cstring>

namespace windows {

namespace {

// D3DVIEWPORT2: the clip volume in place of the scales and maxima.
struct d3_viewport2_t {
    uint32_t dwSize;
    uint32_t dwX;
    uint32_t dwY;
    uint32_t dwWidth;
    uint32_t dwHeight;
    float dvClipX;
    float dvClipY;
    float dvClipWidth;
    float dvClipHeight;
    float dvMinZ;
    float dvMaxZ;
};
// read_guest fills this record byte for byte from guest memory, so the layout must stay eleven
// 4-byte fields without padding: 11 * 4 = 44.
static_assert(sizeof(d3_viewport2_t) == 44);

// Texture handles stay good for this many EndScenes after GetHandle.
constexpr uint32_t keepalive_scenes = 3;

} // namespace

// Makes the host object first and its guest interface second, because the interface carries the
// viewport's handle. Both steps can fail, and only success leaves anything behind.
uint32_t windows_process_t::ID3_CreateViewport(uint32_t self, uint32_t lplpViewport, uint32_t)
{
    const live_handle_t<direct3d_t> direct3d = held_object<direct3d_t>(*handles, com_object_handle(self));
    if (!direct3d)
        return e_invalidarg;
    const live_handle_t<d3_viewport_t> viewport = handles->create<d3_viewport_t>(direct3d);
    if (!viewport)
        return e_outofmemory;
    // Every Direct3D version's viewport has the third interface.
    if (new_com_object(lplpViewport, "IDirect3DViewport3", viewport.handle(), 3) == 0) {
        // Without an interface the guest has no Release that could reach the viewport, so its
        // handle is closed here before the failure is reported.
        handles->close(viewport.handle());
        return e_outofmemory;
    }
    return dd_ok;
}

uint32_t windows_process_t::ID3_CreateMaterial(uint32_t self, uint32_t lplpMaterial, uint32_t)
{
    const live_handle_t<direct3d_t> direct3d = held_object<direct3d_t>(*handles, com_object_handle(self));
    if (!direct3d)
        return e_invalidarg;
    const live_handle_t<d3_material_t> material = handles->create<d3_material_t>(direct3d);
    if (!material)
        return e_outofmemory;
    // The extra word of the guest's Direct3D object is its interface version. Version 1 gets a
    // version 1 material; every other version gets IDirect3DMaterial2 with 2 as its extra word.
    const bool first = com_object_data(self) == 1;
    if (new_com_object(lplpMaterial, first ? "IDirect3DMaterial" : "IDirect3DMaterial2", material.handle(),
                       first ? 1 : 2) == 0) {
        // As with a viewport, an object that got no interface is closed at once, or nothing the
        // guest holds could end it.
        handles->close(material.handle());
        return e_outofmemory;
    }
    return dd_ok;
}

// The result is a fixed 0, not a count of the references that remain.
uint32_t windows_process_t::ID3V_Release(uint32_t self)
{
    com_release(self, {});
    return 0;
}

uint32_t windows_process_t::ID3V_SetViewport(uint32_t self, uint32_t lpData)
{
    const live_handle_t<d3_viewport_t> viewport = held_object<d3_viewport_t>(*handles, com_object_handle(self));
    if (!viewport)
        return e_invalidarg;
    // The byte count comes from the host type, not from the dwSize the guest wrote. The record is
    // a copy, so later changes to the guest's structure take effect only with another call.
    read_guest(lpData, &viewport->viewport_data, sizeof viewport->viewport_data);
    return dd_ok;
}

// Turns a D3DVIEWPORT2 into the D3DVIEWPORT layout that SetViewport stores, so position, size and
// depth range are found in the same fields whichever call set them. The stored dwSize is the host
// record's own, not the guest's.
uint32_t windows_process_t::ID3V2_SetViewport2(uint32_t self, uint32_t lpData)
{
    const live_handle_t<d3_viewport_t> viewport = held_object<d3_viewport_t>(*handles, com_object_handle(self));
    if (!viewport)
        return e_invalidarg;
    // Read into a local first: the fields go over one by one below, since the two layouts give
    // different meanings to the four floats in the middle.
    d3_viewport2_t asked;
    read_guest(lpData, &asked, sizeof asked);
    // The clip volume stands where D3DVIEWPORT has its scales and maxima,
    // which nothing reads.
    viewport->viewport_data = {sizeof(d3_viewport_data_t), asked.dwX,        asked.dwY,
                               asked.dwWidth,              asked.dwHeight,   asked.dvClipX,
                               asked.dvClipY,              asked.dvClipWidth, asked.dvClipHeight,
                               asked.dvMinZ,               asked.dvMaxZ};
    return dd_ok;
}

// hMat is a material's own handle value, the one ID3M_GetHandle writes out, not the address of an
// interface.
uint32_t windows_process_t::ID3V_SetBackground(uint32_t self, uint32_t hMat)
{
    const live_handle_t<d3_viewport_t> viewport = held_object<d3_viewport_t>(*handles, com_object_handle(self));
    if (!viewport)
        return e_invalidarg;
    // Zero is a valid request that takes the background away. It must be caught before the lookup,
    // where it would be treated as a handle.
    if (hMat == 0) {
        viewport->background.reset();
        return dd_ok;
    }
    // A value that is no material's handle fails here, before the assignment, so the viewport
    // keeps the background it had.
    const live_handle_t<d3_material_t> material = held_object<d3_material_t>(*handles, hMat);
    if (!material)
        return e_invalidarg;
    viewport->background = material;
    return dd_ok;
}

uint32_t windows_process_t::ID3V3_Clear2(uint32_t self, uint32_t, uint32_t, uint32_t dwFlags, uint32_t dwColor,
                                         uint32_t dvZ, uint32_t)
{
    const live_handle_t<d3_viewport_t> viewport = held_object<d3_viewport_t>(*handles, com_object_handle(self));
    // A device of 0 means the viewport is tied to no device, so there is nothing to clear and the
    // call fails.
    if (!viewport || viewport->device == 0)
        return e_invalidarg;
    return clear_device(viewport->device, dwFlags, dwColor, dvZ);
}

uint32_t windows_process_t::ID3M_Release(uint32_t self)
{
    com_release(self, {});
    return 0;
}

uint32_t windows_process_t::ID3M_SetMaterial(uint32_t self, uint32_t lpMat)
{
    const live_handle_t<d3_material_t> material = held_object<d3_material_t>(*handles, com_object_handle(self));
    if (!material)
        return e_invalidarg;
    // Copies the whole record over the previous one. The handle stays the same, so whoever holds
    // the material by handle meets the new values.
    read_guest(lpMat, &material->material_data, sizeof material->material_data);
    return dd_ok;
}

// Gives out the material's own handle, which ID3V_SetBackground looks up again. The device must
// exist for the call to succeed, but the handle does not depend on it and no link between the two
// is stored.
uint32_t windows_process_t::ID3M_GetHandle(uint32_t self, uint32_t lpDirect3DDevice, uint32_t lpHandle)
{
    const live_handle_t<d3_material_t> material = held_object<d3_material_t>(*handles, com_object_handle(self));
    if (!material || !held_object<d3_device_t>(*handles, com_object_handle(lpDirect3DDevice)))
        return e_invalidarg;
    const uint32_t handle = material.handle();
    write_guest(lpHandle, &handle, 4);
    return dd_ok;
}

// Gives up a reference through the interface and reports a fixed 0. The body itself touches no
// texture_keepalive entry, so a handle given out by ID3T_GetHandle can outlast the interface.
uint32_t windows_process_t::ID3T_Release(uint32_t self)
{
    com_release(self, {});
    return 0;
}

uint32_t windows_process_t::ID3T_GetHandle(uint32_t self, uint32_t, uint32_t lpHandle)
{
    // The surface's own handle, not the interface's: a further interface's
    // handle goes with that interface's last Release, the surface's stays
    // while the keep-alive entry holds it.
    const live_handle_t<dd_surface_t> surface = surface_of(self);
    // An interface with no surface behind it still gets a value, its own handle, and the call
    // succeeds. It then returns before the keep-alive list, which takes surfaces only.
    const uint32_t handle = surface ? surface.handle() : com_object_handle(self);
    write_guest(lpHandle, &handle, 4);
    if (!surface)
        return dd_ok;
    // One entry a surface, so that the entries are no more than the
    // surfaces: a handle asked for again lives its scenes from now on.
    const auto kept = std::ranges::find_if(
        texture_keepalive, [&](const texture_keepalive_t& entry) { return entry.surface.base() == surface.base(); });
    // A surface already listed has its count set back rather than added to: an entry with 1 scene
    // left returns to 3, not 4.
    if (kept != texture_keepalive.end())
        kept->scenes_left = keepalive_scenes;
    else
        texture_keepalive.push_back({keepalive_scenes, surface});
    return dd_ok;
}

// Copies the source texture's pixels into this one without converting them, then marks the
// destination so that its decoded texels are made again.
uint32_t windows_process_t::ID3T_Load(uint32_t self, uint32_t lpD3DTexture)
{
    const live_handle_t<dd_surface_t> destination = surface_of(self);
    const live_handle_t<dd_surface_t> source = surface_of(lpD3DTexture);
    if (!destination || !source)
        return e_invalidarg;
    // This must come before any use of row(): a lost surface has a pixel block of size 0, so there
    // are no rows to read or write.
    if (source->lost() || destination->lost())
        return dderr_surfacelost;
    // Equal width, height and depth make one row length and one row count valid for both surfaces
    // in the loop below.
    if (source->width() != destination->width() || source->height() != destination->height() ||
        source->bits_per_pixel() != destination->bits_per_pixel())
        return e_invalidarg;
    // The bytes of pixels in a row, without the padding of the pitch: 256 texels of 16 bits give
    // 256 * 16 / 8 = 512. Rows are copied one at a time because the two pitches may differ, and
    // with memmove because both interfaces may name the same surface.
    const uint32_t row_bytes = source->width() * source->bits_per_pixel() / 8;
    for (uint32_t y = 0; y < source->height(); ++y)
        std::memmove(destination->row(y), source->row(y), row_bytes);
    // prepare_texels decodes only while this is set; without it the renderer would go on with the
    // texels of the old image.
    destination->texels_dirty = 1;
    return dd_ok;
}

} // namespace windows
