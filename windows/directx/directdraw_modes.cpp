// Driver and display-mode enumeration, the mode and retrace queries, the
// vertical-blank wait and the switch between the primary and GDI's screen.

#include "windows/core/display_modes.h"
#include "windows/core/guid.h"
#include "windows/core/windows.h"
#include "windows/core/handle_table.h"
#include "windows/core/windows_process.h"
#include "windows/directx/dd_surface.h"
#include "windows/directx/directdraw.h"
#include "windows/gdi/bitmap.h"

#include <cstring>
#include <vector>

namespace windows {

namespace {

constexpr guid_t ddraw_driver_guid{0x12345678, 0x9ABC, 0xDEF0, {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0x01}};
// Byte offsets in the guest block: the GUID fills bytes 4 to 19, the description has 16 bytes and
// the name 32, terminators included. The strings copied in below take 15 and 22 bytes, so a longer
// description or name needs the later offsets moved first.
constexpr uint32_t driver_guid_at = 4;
constexpr uint32_t driver_description_at = 20;
constexpr uint32_t driver_name_at = 36;
constexpr uint32_t mode_records_at = 68;
constexpr uint32_t infinite = 0xFFFFFFFF;

// The DDSURFACEDESC of a mode, as enumeration hands it out.
dd_surface_desc_t mode_record(const display_mode_t& mode)
{
    // Starts zeroed, so a field not set here reads as 0, such as the colour masks of an 8-bit
    // mode.
    dd_surface_desc_t record{};
    record.dwSize = dd_surface_desc1_size;
    // CAPS, HEIGHT, WIDTH, PITCH, BACKBUFFERCOUNT, PIXELFORMAT, REFRESHRATE.
    record.dwFlags = 0x4102F;
    record.dwHeight = mode.height;
    record.dwWidth = mode.width;
    // Bytes per row without padding: 640 pixels at 16 bits give 1280.
    record.lPitch = int32_t(mode.width * mode.bits_per_pixel / 8);
    record.dwBackBufferCount = 1;
    // DDSURFACEDESC keeps the refresh rate in the same four bytes as the mipmap count; the
    // REFRESHRATE flag says which of the two they hold.
    record.dwMipMapCount = mode.refresh_hz;
    dd_pixel_format_t& format = record.ddpfPixelFormat;
    format.dwSize = sizeof format;
    format.dwFlags = mode.bits_per_pixel == 8 ? ddpf_paletteindexed8 : ddpf_rgb;
    format.dwRGBBitCount = mode.bits_per_pixel;
    if (mode.bits_per_pixel == 16) {
        format.dwRBitMask = 0xF800;
        format.dwGBitMask = 0x7E0;
        format.dwBBitMask = 0x1F;
    } else if (mode.bits_per_pixel == 32) {
        format.dwRBitMask = 0xFF0000;
        format.dwGBitMask = 0xFF00;
        format.dwBBitMask = 0xFF;
    }
    record.ddsCaps[0] = mode.bits_per_pixel == 8 ? 0xC300 : 0xE200;
    return record;
}

} // namespace

// Builds the driver and mode data once in the process heap and returns the same guest address from
// then on, so the pointers a program got from one enumeration match those of the next. Returns 0
// when the allocation fails, which the callers turn into e_outofmemory.
uint32_t windows_process_t::build_ddraw_driver_block()
{
    if (ddraw_enum_data != 0)
        return ddraw_enum_data;
    // The vector starts as zeros, so bytes 0 to 3 and the space after each string stay clear.
    std::vector<uint8_t> block(mode_records_at + dd_surface_desc1_size * display_mode_count);
    std::memcpy(block.data() + driver_guid_at, &ddraw_driver_guid, sizeof ddraw_driver_guid);
    std::strcpy(reinterpret_cast<char*>(block.data() + driver_description_at), "Emulated ddraw");
    std::strcpy(reinterpret_cast<char*>(block.data() + driver_name_at), "Emulated ddraw driver");
    for (uint32_t i = 0; i < display_mode_count; ++i) {
        const dd_surface_desc_t record = mode_record(display_modes[i]);
        // Copies only as many bytes as dwSize announces, which keeps the records at the fixed
        // stride that the enumeration and IDD_GetDisplayMode index by.
        std::memcpy(block.data() + mode_records_at + dd_surface_desc1_size * i, &record, dd_surface_desc1_size);
    }
    const uint32_t address = heap_alloc(process_heap.handle(), 0, uint32_t(block.size()));
    if (address != 0) {
        write_guest(address, block.data(), uint32_t(block.size()));
        // Remembered only once the block is filled, so a failed allocation is tried again on the
        // next call.
        ddraw_enum_data = address;
    }
    return address;
}

// Reports one driver with a null GUID, which stands for the primary display. There is no second
// driver to go on to, so the callback's answer is not looked at.
uint32_t windows_process_t::DirectDrawEnumerateA(uint32_t lpCallback, uint32_t lpContext)
{
    const uint32_t block = build_ddraw_driver_block();
    if (block == 0)
        return e_outofmemory;
    const uint32_t arguments[] = {0, block + driver_description_at, block + driver_name_at, lpContext};
    call_guest32(lpCallback, arguments, 4);
    return dd_ok;
}

// Differs from DirectDrawEnumerateA in passing the address of the GUID and a fifth argument, the
// monitor handle, which is null here.
uint32_t windows_process_t::DirectDrawEnumerateExA(uint32_t lpCallback, uint32_t lpContext, uint32_t)
{
    const uint32_t block = build_ddraw_driver_block();
    if (block == 0)
        return e_outofmemory;
    const uint32_t arguments[] = {block + driver_guid_at, block + driver_description_at, block + driver_name_at,
                                  lpContext, 0};
    call_guest32(lpCallback, arguments, 5);
    return dd_ok;
}

uint32_t windows_process_t::IDD_EnumDisplayModes(uint32_t self, uint32_t, uint32_t, uint32_t lpContext,
                                                 uint32_t lpEnumModesCallback)
{
    if (!directdraw_of(self))
        return dderr_invalidobject;
    const uint32_t block = build_ddraw_driver_block();
    if (block == 0)
        return e_outofmemory;
    // Every mode, whatever the filter; the same 108-byte records for every
    // interface version.
    for (uint32_t i = 0; i < display_mode_count; ++i) {
        const uint32_t arguments[] = {block + mode_records_at + dd_surface_desc1_size * i, lpContext};
        // A callback that returns 0 ends the enumeration early, and the method still reports
        // success.
        if (call_guest32(lpEnumModesCallback, arguments, 2) == 0)
            break;
    }
    return dd_ok;
}

uint32_t windows_process_t::IDD_GetDisplayMode(uint32_t self, uint32_t lpDDSurfaceDesc)
{
    if (!directdraw_of(self))
        return dderr_invalidobject;
    const uint32_t block = build_ddraw_driver_block();
    if (block == 0)
        return e_outofmemory;
    // Row 0 stands in when the current mode matches no table entry, so the caller still gets a
    // complete record.
    uint32_t row = 0;
    for (uint32_t i = 0; i < display_mode_count; ++i)
        if (display_modes[i] == owner->display_mode) {
            row = i;
            break;
        }
    uint8_t record[dd_surface_desc1_size];
    read_guest(block + mode_records_at + dd_surface_desc1_size * row, record, sizeof record);
    write_guest(lpDDSurfaceDesc, record, sizeof record);
    return dd_ok;
}

uint32_t windows_process_t::IDD_GetMonitorFrequency(uint32_t self, uint32_t lpdwFrequency)
{
    if (!directdraw_of(self))
        return dderr_invalidobject;
    write_guest(lpdwFrequency, &owner->display_mode.refresh_hz, 4);
    return dd_ok;
}

uint32_t windows_process_t::IDD_WaitForVerticalBlank(uint32_t self, uint32_t, uint32_t)
{
    if (!directdraw_of(self))
        return dderr_invalidobject;
    // A signal already pending ends the wait at once. The reset comes after the wait so that the
    // next call waits for a later blank.
    WaitForSingleObject(vblank_event, infinite);
    ResetEvent(vblank_event);
    return dd_ok;
}

uint32_t windows_process_t::IDD_FlipToGDISurface(uint32_t self)
{
    directdraw_t* const object = directdraw_of(self);
    if (!object)
        return dderr_invalidobject;
    object->gdi_visible = 1;
    // Marking the desktop bitmap as changed goes with making GDI's screen visible; without a
    // desktop bitmap only the flag is set.
    if (bitmap_t* const desktop = handles->desktop_bitmap.object())
        desktop->changed = 1;
    return dd_ok;
}

// The mode stays as last set.
uint32_t windows_process_t::IDD_RestoreDisplayMode(uint32_t self)
{
    return directdraw_of(self) ? dd_ok : dderr_invalidobject;
}

} // namespace windows
