/*
 * Serves the guest's calls on logical palettes: creating them from guest memory, copying ranges of
 * entries in and out, and putting one to use in a DC. Handles are turned into live objects first,
 * and one that yields no object ends the call with a failure value. Entries keep red in the low
 * byte and flags in the high byte. Changing entries leaves bitmaps alone; RealizePalette copies
 * them into a bitmap's colour table, converted to 0xAARRGGBB.
 */
#include "windows/gdi/dc.h"
#include "windows/gdi/gdi_object.h"
#include "windows/gdi/pixel_depth.h"

#include <algorithm>

namespace windows {

namespace {

constexpr uint32_t pc_reserved = 0x01000000;
constexpr uint32_t default_palette = 15;

// Entries [first, first + count) of a palette, cut to its end.
uint32_t range_count(const palette_t& palette, uint32_t first, uint32_t count)
{
    const uint32_t size = uint32_t(palette.entries.size());
    // Comparing before subtracting keeps size - first from wrapping. On 256 entries, first 250 and
    // count 10 give 6.
    return first >= size ? 0 : std::min(count, size - first);
}

} // namespace

// A palette whose entries 1-255 all animate animates whole: entry 0 takes
// the flag too.
uint32_t windows_process_t::CreatePalette(uint32_t plpal)
{
    uint16_t count = 0;
    // The entry count is the 16-bit word at offset 2; the entries follow at offset 4.
    read_guest(plpal + 2, &count, 2);
    std::vector<uint32_t> entries(count);
    if (count)
        read_guest(plpal + 4, entries.data(), 4u * count);
    // The size test comes first, so entries[0] and begin() + 1 exist when they are used.
    if (count == 256 && !(entries[0] & pc_reserved) &&
        std::all_of(entries.begin() + 1, entries.end(), [](uint32_t entry) { return entry & pc_reserved; }))
        entries[0] |= pc_reserved;
    return handles->create<palette_t>(std::move(entries)).handle();
}

uint32_t windows_process_t::CreateHalftonePalette(uint32_t hdc)
{
    (void)hdc;
    return handles->create<palette_t>(std::vector<uint32_t>(256, 0)).handle();
}

// Only PC_RESERVED entries take the new colours; their flags stay. A range
// past the end changes nothing.
uint32_t windows_process_t::AnimatePalette(uint32_t hPal, uint32_t iStartIndex, uint32_t cEntries, uint32_t ppe)
{
    const live_handle_t<palette_t> palette = gdi_object<palette_t>(hPal);
    // Added in 64 bits: 0xFFFFFFFF + 2 would wrap to 1 in 32 bits and pass.
    if (!palette || uint64_t(iStartIndex) + cEntries > palette->entries.size())
        return 0;
    std::vector<uint32_t> colours(cEntries);
    if (cEntries)
        read_guest(ppe, colours.data(), 4 * cEntries);
    for (uint32_t i = 0; i < cEntries; ++i) {
        uint32_t& entry = palette->entries[iStartIndex + i];
        // Entry 0x01112233 and colour 0x00445566 give 0x01445566.
        if (entry & pc_reserved)
            entry = (entry & 0xFF000000) | (colours[i] & 0xFFFFFF);
    }
    return 1;
}

uint32_t windows_process_t::GetPaletteEntries(uint32_t hpal, uint32_t iStart, uint32_t cEntries, uint32_t pPalEntries)
{
    const live_handle_t<palette_t> palette = gdi_object<palette_t>(hpal);
    if (!palette)
        return 0;
    const uint32_t k = range_count(*palette.object(), iStart, cEntries);
    if (k)
        write_guest(pPalEntries, palette->entries.data() + iStart, 4 * k);
    return k;
}

uint32_t windows_process_t::SetPaletteEntries(uint32_t hpal, uint32_t iStart, uint32_t cEntries, uint32_t pPalEntries)
{
    const live_handle_t<palette_t> palette = gdi_object<palette_t>(hpal);
    if (!palette)
        return 0;
    // Unlike AnimatePalette, this cuts a long range short and overwrites the flags too, whether or
    // not an entry is reserved.
    const uint32_t k = range_count(*palette.object(), iStart, cEntries);
    if (k)
        read_guest(pPalEntries, palette->entries.data() + iStart, 4 * k);
    return k;
}

uint32_t windows_process_t::GetSystemPaletteEntries(uint32_t hdc, uint32_t iStart, uint32_t cEntries,
                                                    uint32_t pPalEntries)
{
    (void)hdc;
    // The DC plays no part: the entries come from the stock default palette.
    return GetPaletteEntries(handles->stock_object(default_palette).handle(), iStart, cEntries, pPalEntries);
}

uint32_t windows_process_t::GetNearestPaletteIndex(uint32_t h, uint32_t color)
{
    const live_handle_t<palette_t> palette = gdi_object<palette_t>(h);
    if (!palette)
        return 0;
    // Entries hold red low, as a COLORREF does: the channels line up.
    return nearest_color_index(color, palette->entries);
}

uint32_t windows_process_t::SelectPalette(uint32_t hdc, uint32_t hPal, uint32_t bForceBkgd)
{
    (void)bForceBkgd;
    const live_handle_t<dc_t> dc = gdi_object<dc_t>(hdc);
    const live_handle_t<palette_t> palette = gdi_object<palette_t>(hPal);
    if (!dc || !palette)
        return 0;
    return dc->swap_palette(palette).handle();
}

// Only a memory DC's indexed bitmap takes the colours; the screen keeps its
// own.
uint32_t windows_process_t::RealizePalette(uint32_t hdc)
{
    const live_handle_t<dc_t> dc = gdi_object<dc_t>(hdc);
    if (!dc)
        return 0xFFFFFFFF;
    const palette_t* palette = dc->palette.object();
    if (!palette)
        return 0;
    bitmap_t* bitmap = dc->bitmap.object();
    // Screen DCs and deeper bitmaps get the palette's full size back though nothing is copied.
    if (!dc->memory || !bitmap || bitmap->header.biBitCount > 8)
        return uint32_t(palette->entries.size());
    const pixel_lock_t hold(*bitmap);
    const size_t n = std::min(palette->entries.size(), bitmap->colors.size());
    for (size_t i = 0; i < n; ++i) {
        const uint32_t entry = palette->entries[i];
        // Red and blue change places and the flags give way to 0xFF: entry 0x01332211 becomes
        // 0xFF112233.
        bitmap->colors[i] = 0xFF000000 | (entry & 0xFF) << 16 | (entry & 0xFF00) | ((entry >> 16) & 0xFF);
    }
    return uint32_t(n);
}

} // namespace windows
