// Creation of the DirectDraw object and the IDirectDraw bodies that need no
// window: QueryInterface, Release and the capability and status queries.

#include "windows/core/handle_table.h"
#include "windows/core/windows.h"
#include "windows/core/windows_process.h"
#include "windows/directx/d3d_records.h"
#include "windows/directx/directdraw.h"
#include "windows/directx/interface_ids.h"

#include "board/system.h"

#include <array>
#include <cstring>

namespace windows {

namespace {

// What DirectDrawCreateEx accepts, in the order it compares.
constexpr interface_version_t created_versions[] = {
    {&iid_idirectdraw7, "IDirectDraw7", 7},
    {&iid_idirectdraw, "IDirectDraw", 1},
    {&iid_idirectdraw4, "IDirectDraw4", 4},
    {&iid_idirectdraw2, "IDirectDraw2", 2},
};
// What QueryInterface hands out as a further interface.
constexpr interface_version_t queried_versions[] = {
    {&iid_idirectdraw2, "IDirectDraw2", 2},
    {&iid_idirectdraw4, "IDirectDraw4", 4},
};
// What QueryInterface makes a new Direct3D object for.
constexpr interface_version_t direct3d_versions[] = {
    {&iid_idirect3d, "IDirect3D", 1},
    {&iid_idirect3d2, "IDirect3D2", 2},
    {&iid_idirect3d3, "IDirect3D3", 3},
    {&iid_idirect3d7, "IDirect3D7", 7},
};

// DDCAPS as the driver reports it, for every size a program may give.
constexpr uint32_t ddcaps_min_size = 172;
constexpr uint32_t ddcaps_size = 380;
constexpr uint32_t video_memory_total = 0x2000000;

std::array<uint8_t, ddcaps_size> driver_caps()
{
    std::array<uint8_t, ddcaps_size> image{};
    const auto put = [&image](uint32_t offset, uint32_t value) { std::memcpy(image.data() + offset, &value, 4); };
    // DDCAPS_3D, BLT, BLTQUEUE, GDI, VBI, BLTCOLORFILL, BLTDEPTHFILL,
    // CANBLTSYSMEM: for the driver, and for system-to-video and
    // system-to-system blits.
    constexpr uint32_t caps = 0x940804C1;
    put(4, caps);
    // DDCAPS2_CERTIFIED, CANRENDERWINDOWED, FLIPNOVSYNC, CANMANAGETEXTURE,
    // DYNAMICTEXTURES.
    put(8, 0x20C80001);
    put(56, 0x400);  // DDBD_16
    put(60, video_memory_total);
    // What a program sees as free, whatever its surfaces use.
    put(64, 0x1CCCCCC);
    // The six overlay, live-video and codec stretch factors.
    for (uint32_t offset = 136; offset < 160; offset += 4)
        put(offset, 1000);
    put(172, caps);
    put(260, caps);
    return image;
}

} // namespace

uint32_t windows_process_t::create_directdraw_interface(uint32_t out, const char* interface_name, uint32_t version)
{
    const live_handle_t<directdraw_t> object = create_directdraw();
    if (!object)
        return e_outofmemory;
    if (new_com_object(out, interface_name, object.handle(), version) == 0) {
        handles->close(object.handle());
        return e_outofmemory;
    }
    return dd_ok;
}

uint32_t windows_process_t::DirectDrawCreate(uint32_t, uint32_t lplpDD, uint32_t)
{
    return create_directdraw_interface(lplpDD, "IDirectDraw", 1);
}

uint32_t windows_process_t::DirectDrawCreateEx(uint32_t, uint32_t lplpDD, uint32_t iid, uint32_t)
{
    const guid_t asked = read_guid(iid);
    const interface_version_t* const entry = find_interface(created_versions, asked);
    if (!entry)
        machine->fatal_error("DirectDrawCreateEx called with unknown IID %s", guid_to_string(asked).c_str());
    return create_directdraw_interface(lplpDD, entry->interface_name, entry->version);
}

uint32_t windows_process_t::IDD_QueryInterface(uint32_t self, uint32_t riid, uint32_t ppvObject)
{
    if (!directdraw_of(self))
        return dderr_invalidobject;
    const guid_t asked = read_guid(riid);
    if (const interface_version_t* const direct3d = find_interface(direct3d_versions, asked)) {
        const live_handle_t<direct3d_t> object = create_direct3d(direct3d->version);
        if (!object)
            return e_outofmemory;
        if (new_com_object(ppvObject, direct3d->interface_name, object.handle(), direct3d->version) == 0) {
            handles->close(object.handle());
            return e_outofmemory;
        }
        return dd_ok;
    }
    const interface_version_t* const entry = find_interface(queried_versions, asked);
    if (!entry)
        machine->fatal_error("Unsupported interface %s in IDirectDraw::QueryInterface", guid_to_string(asked).c_str());
    if (new_com_interface(ppvObject, entry->interface_name, com_object_handle(self), entry->version) == 0)
        return e_outofmemory;
    return dd_ok;
}

uint32_t windows_process_t::IDD_Release(uint32_t self)
{
    directdraw_t* const object = directdraw_of(self);
    if (!object)
        return dderr_invalidobject;
    com_release(self, [object] {
        object->let_go_of_window();
        object->cooperative_flags = 0;
    });
    // Never the count left: programs that loop until Release gives 0 stop.
    return 0;
}

uint32_t windows_process_t::IDD_GetCaps(uint32_t self, uint32_t lpDDDriverCaps, uint32_t lpDDHELCaps)
{
    if (!directdraw_of(self))
        return dderr_invalidobject;
    std::array<uint8_t, ddcaps_size> image = driver_caps();
    for (const uint32_t caps : {lpDDDriverCaps, lpDDHELCaps}) {
        if (caps == 0)
            continue;
        uint32_t size = 0;
        read_guest(caps, &size, 4);
        if (size < ddcaps_min_size || size > ddcaps_size)
            machine->fatal_error("Invalid size of DDCAPS");
        std::memcpy(image.data(), &size, 4);
        write_guest(caps, image.data(), size);
    }
    return dd_ok;
}

uint32_t windows_process_t::IDD_GetVerticalBlankStatus(uint32_t self, uint32_t lpbIsInVB)
{
    if (!directdraw_of(self))
        return dderr_invalidobject;
    const uint32_t in_blank = owner->in_vertical_blank;
    write_guest(lpbIsInVB, &in_blank, 4);
    return dd_ok;
}

uint32_t windows_process_t::IDD2_GetAvailableVidMem(uint32_t self, uint32_t, uint32_t lpdwTotal, uint32_t lpdwFree)
{
    directdraw_t* const object = directdraw_of(self);
    if (!object)
        return dderr_invalidobject;
    if (lpdwTotal != 0)
        write_guest(lpdwTotal, &video_memory_total, 4);
    if (lpdwFree != 0) {
        const uint32_t free = object->video_bytes > video_memory_total ? 0 : video_memory_total - object->video_bytes;
        write_guest(lpdwFree, &free, 4);
    }
    return dd_ok;
}

} // namespace windows
