#include "board/system.h"
#include "windows/core/cp1252.h"
#include "windows/core/windows.h"
#include "windows/gdi/dc.h"
#include "windows/gdi/font.h"
#include "windows/gdi/gdi_object.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace windows {

namespace {

constexpr uint32_t bitmap_record_size = 24;

// What a bitmap of that size and depth can be: no negative size, a depth
// some row of the operation table draws, and pixel memory below the limit
// (counted in 64 bits, so a huge height cannot wrap to a small block).
bool bitmap_size_ok(int64_t width, int64_t height, uint64_t bits)
{
    if (width < 0 || height < 0 || bits == 0 || bits > 32)
        return false;
    return uint64_t(height) * row_stride(uint64_t(width), uint32_t(bits)) <= bitmap_t::max_bytes &&
           uint64_t(width) <= bitmap_t::max_bytes;
}

// A bitmap in host memory also needs room in the budget that the pixels
// of all of them share.
bool host_bitmap_fits(int64_t width, int64_t height, uint64_t bits)
{
    return bitmap_size_ok(width, height, bits) &&
           bitmap_t::host_bytes() + uint64_t(height) * row_stride(uint64_t(width), uint32_t(bits)) <=
               bitmap_t::host_budget;
}

// A held colour 0xAARRGGBB as a COLORREF: red and blue change places, the
// top byte stays.
constexpr uint32_t held_to_colorref(uint32_t color)
{
    return (color & 0xFF00FF00) | (color & 0xFF) << 16 | ((color >> 16) & 0xFF);
}

} // namespace

uint32_t windows_process_t::create_host_bitmap(int32_t width, int32_t height, uint32_t bits)
{
    if (!host_bitmap_fits(width, height, bits))
        return 0;
    return bitmap_t::create(*handles, uint32_t(width), uint32_t(height), bits, guest_block_t(), true).handle();
}

// Guest rows are aligned to 2 bytes, the bitmap's to 4; the first guest row
// is the top one.
uint32_t windows_process_t::CreateBitmap(uint32_t nWidth, uint32_t nHeight, uint32_t nPlanes, uint32_t nBitCount,
                                         uint32_t lpBits)
{
    const uint64_t depth = uint64_t(nPlanes) * nBitCount;
    const uint32_t made = create_host_bitmap(int32_t(nWidth), int32_t(nHeight), uint32_t(std::min<uint64_t>(depth, 33)));
    if (!made || lpBits == 0)
        return made;
    bitmap_t& bitmap = *gdi_object<bitmap_t>(made).object();
    const uint32_t guest_row = uint32_t(((depth * nWidth + 15) / 16) * 2);
    const pixel_lock_t hold(bitmap);
    for (uint32_t y = 0; y < bitmap.height(); ++y)
        read_guest(lpBits + y * guest_row, bitmap.bits.host + bitmap.row_offset(y), guest_row);
    return made;
}

uint32_t windows_process_t::CreateCompatibleBitmap(uint32_t hdc, uint32_t cx, uint32_t cy)
{
    const live_handle_t<dc_t> dc = gdi_object<dc_t>(hdc);
    if (!dc || !dc->bitmap.object())
        return 0;
    if (cx == 0 || cy == 0)
        return create_host_bitmap(1, 1, 1);
    return create_host_bitmap(int32_t(cx), int32_t(cy), dc->bitmap.object()->header.biBitCount);
}

// The pixels live in the process's memory, at an address the program gets
// through ppvBits and writes directly.
uint32_t windows_process_t::CreateDIBSection(uint32_t hdc, uint32_t pbmi, uint32_t usage, uint32_t ppvBits,
                                             uint32_t hSection, uint32_t offset)
{
    (void)hdc;
    (void)offset;
    bitmap_info_header_t header;
    read_guest(pbmi, &header, sizeof(header));
    if (usage != 0)
        machine->fatal_error("CreateDIBSection: Unexpected usage");
    if (hSection != 0)
        machine->fatal_error("CreateDIBSection: Unexpected hection");
    if (header.biSize != 40)
        machine->fatal_error("CreateDIBSection: Unexpected info.biSize");
    if (header.biCompression != 0)
        machine->fatal_error("CreateDIBSection: Unexpected info.biCompression");
    if (header.biWidth <= 0 || header.biHeight == 0 || header.biHeight == INT_MIN ||
        !bitmap_size_ok(header.biWidth, header.biHeight < 0 ? -int64_t(header.biHeight) : header.biHeight,
                        header.biBitCount))
        return 0;
    // A colour count beyond what the pixels can index would only read guest
    // memory for nothing.
    const uint32_t most = header.biBitCount <= 8 ? 1u << header.biBitCount : 256u;
    const uint32_t count = header.biClrUsed ? std::min(header.biClrUsed, most) : header.biBitCount <= 8 ? most : 0;
    std::vector<uint32_t> table(count);
    if (count)
        read_guest(pbmi + 40, table.data(), count * 4);
    const live_handle_t<bitmap_t> made =
        bitmap_t::create_dib(*handles, header, std::move(table), guest_block_t(owner, own_handle()));
    if (!made)
        return 0;
    if (ppvBits)
        write_guest(ppvBits, &made->bits.guest_address, 4);
    return made.handle();
}

uint32_t windows_process_t::GetBitmapBits(uint32_t hbit, uint32_t cb, uint32_t lpvBits)
{
    return bitmap_bits(hbit, cb, lpvBits, false);
}

// `changed` stays: the bytes are the program's own.
uint32_t windows_process_t::SetBitmapBits(uint32_t hbm, uint32_t cb, uint32_t pvBits)
{
    return bitmap_bits(hbm, cb, pvBits, true);
}

uint32_t windows_process_t::bitmap_bits(uint32_t hbm, uint32_t count, uint32_t bytes, bool set)
{
    const live_handle_t<bitmap_t> bitmap = gdi_object<bitmap_t>(hbm);
    if (!bitmap)
        return 0;
    const pixel_lock_t hold(*bitmap.object());
    const uint32_t n = std::min(bitmap->height() * bitmap->stride, count);
    if (set)
        read_guest(bytes, bitmap->bits.host, n);
    else
        write_guest(bytes, bitmap->bits.host, n);
    return n;
}

uint32_t windows_process_t::GetDIBColorTable(uint32_t hdc, uint32_t iStart, uint32_t cEntries, uint32_t prgbq)
{
    return dib_color_table(hdc, iStart, cEntries, prgbq, false);
}

// The screen's table is not the program's to change.
uint32_t windows_process_t::SetDIBColorTable(uint32_t hdc, uint32_t iStart, uint32_t cEntries, uint32_t prgbq)
{
    return dib_color_table(hdc, iStart, cEntries, prgbq, true);
}

uint32_t windows_process_t::dib_color_table(uint32_t hdc, uint32_t first, uint32_t count, uint32_t entries, bool set)
{
    const live_handle_t<dc_t> dc = gdi_object<dc_t>(hdc);
    if (!dc)
        return 0;
    const live_handle_t<bitmap_t> bitmap = gdi_object<bitmap_t>(dc->bitmap.handle());
    if (!bitmap || (set && bitmap.object() == handles->desktop_bitmap.object()))
        return 0;
    const pixel_lock_t hold(*bitmap.object());
    const uint32_t size = uint32_t(bitmap->colors.size());
    if (size <= first)
        return 0;
    const uint32_t k = std::min(count, size - first);
    if (set)
        read_guest(entries, bitmap->colors.data() + first, k * 4);
    else
        write_guest(entries, bitmap->colors.data() + first, k * 4);
    return k;
}

// Regions and icons give 0. The wide LOGFONT widens the held face name's
// bytes as the program's code page reads them.
template <bool wide>
uint32_t windows_process_t::GetObjectAW(uint32_t h, uint32_t c, uint32_t pv)
{
    handle_base_t* object = handles->lookup(h);
    if (!object || !(object->category & handle_base_t::gdi))
        return 0;
    uint32_t record[23] = {};
    uint32_t size = 0;
    switch (object->type) {
    case font_t::handle_type: {
        const logfont_t& logfont = static_cast<font_t*>(object)->logfont;
        if constexpr (wide) {
            std::memcpy(record, &logfont, 28);
            char16_t face[32];
            for (uint32_t k = 0; k < 32; ++k)
                face[k] = cp1252_to_unicode(uint8_t(logfont.lfFaceName[k]));
            std::memcpy(reinterpret_cast<uint8_t*>(record) + 28, face, sizeof(face));
            size = 92;
        } else {
            std::memcpy(record, &logfont, sizeof(logfont));
            size = sizeof(logfont);
        }
        break;
    }
    case palette_t::handle_type:
        record[0] = uint32_t(static_cast<palette_t*>(object)->entries.size()) & 0xFFFF;
        size = 2;
        break;
    case brush_t::handle_type: {
        const brush_t& brush = *static_cast<brush_t*>(object);
        record[0] = brush.style;
        record[1] = held_to_colorref(brush.colour);
        record[2] = brush.hatch;
        size = 12;
        break;
    }
    case pen_t::handle_type: {
        const pen_t& pen = *static_cast<pen_t*>(object);
        record[0] = pen.style;
        record[1] = uint32_t(pen.width);
        record[2] = uint32_t(pen.width);
        record[3] = held_to_colorref(pen.colour);
        size = 16;
        break;
    }
    case bitmap_t::handle_type: {
        const bitmap_t& bitmap = *static_cast<bitmap_t*>(object);
        record[1] = uint32_t(bitmap.header.biWidth);
        record[2] = bitmap.height();
        record[3] = bitmap.stride;
        record[4] = uint32_t(bitmap.header.biPlanes) | uint32_t(bitmap.header.biBitCount) << 16;
        record[5] = bitmap.bits.guest_address;
        size = bitmap_record_size;
        break;
    }
    default:
        return 0;
    }
    if (pv == 0)
        return size;
    if (c < size)
        return 0;
    write_guest(pv, record, size);
    return size;
}

template uint32_t windows_process_t::GetObjectAW<false>(uint32_t, uint32_t, uint32_t);
template uint32_t windows_process_t::GetObjectAW<true>(uint32_t, uint32_t, uint32_t);

} // namespace windows
