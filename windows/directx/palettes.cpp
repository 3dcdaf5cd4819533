// IDirectDraw::CreatePalette and the palette and clipper bodies.

#include "windows/core/handle_table.h"
#include "windows/core/windows.h"
#include "windows/core/windows_process.h"
#include "windows/directx/dd_lookup.h"
#include "windows/directx/dd_palette.h"
#include "windows/directx/directdraw.h"

#include <algorithm>
#include <array>

namespace windows {

// Reads 1024 bytes of colours from the guest, converts them into a new palette tied to this
// DirectDraw object, and wraps the palette in a guest COM object.
uint32_t windows_process_t::IDD_CreatePalette(uint32_t self, uint32_t, uint32_t lpColorTable, uint32_t lplpDDPalette,
                                              uint32_t)
{
    directdraw_t* const object = directdraw_of(self);
    if (!object)
        return dderr_invalidobject;
    // 256 entries whatever the flags say.
    std::array<uint32_t, 256> colors;
    read_guest(lpColorTable, colors.data(), sizeof colors);
    const live_handle_t<dd_palette_t> palette = handles->create<dd_palette_t>();
    if (!palette)
        return e_outofmemory;
    palette->owner = live_handle_t<directdraw_t>(object->handle, object);
    for (size_t i = 0; i < colors.size(); ++i)
        palette->entries[i] = palette_entry_pixel(colors[i]);
    if (new_com_object(lplpDDPalette, "IDirectDrawPalette", palette.handle(), 1) == 0) {
        // Without a guest object nothing could release the palette later, so its handle is closed
        // here.
        handles->close(palette.handle());
        return e_outofmemory;
    }
    return dd_ok;
}

uint32_t windows_process_t::IDDP_SetEntries(uint32_t self, uint32_t, uint32_t dwStartingEntry, uint32_t dwCount,
                                            uint32_t lpEntries)
{
    const live_handle_t<dd_palette_t> palette = held_object<dd_palette_t>(*handles, com_object_handle(self));
    if (!palette)
        return dderr_invalidobject;
    // Nothing past entry 255 is read: a count of 4 G would read 16 GB.
    const uint64_t end = std::min<uint64_t>(uint64_t(dwStartingEntry) + dwCount, palette->entries.size());
    // The 64-bit sum cannot wrap. Start 250 with count 10 ends at 256, so six entries are read,
    // the first from lpEntries itself. A start past 255 changes nothing and still succeeds.
    for (uint64_t index = dwStartingEntry; index < end; ++index) {
        uint32_t entry = 0;
        read_guest(lpEntries + uint32_t(4 * (index - dwStartingEntry)), &entry, 4);
        palette->entries[index] = palette_entry_pixel(entry);
    }
    // New colours alter the picture only through a surface that uses the palette, so an unattached
    // palette leaves the screen flag alone.
    if (palette->surface)
        owner->screen_dirty = 1;
    return dd_ok;
}

// Checks that the object really is a palette before releasing, and returns 0 whatever count
// remains.
uint32_t windows_process_t::IDDP_Release(uint32_t self)
{
    if (!held_object<dd_palette_t>(*handles, com_object_handle(self)))
        return dderr_invalidobject;
    com_release(self, {});
    return 0;
}

// Works as IDDP_Release does, but accepts only a clipper.
uint32_t windows_process_t::IDDC_Release(uint32_t self)
{
    if (!held_object<dd_clipper_t>(*handles, com_object_handle(self)))
        return dderr_invalidobject;
    com_release(self, {});
    return 0;
}

} // namespace windows
