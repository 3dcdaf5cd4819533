// LoadImage and the loaders over it, CreateCursor and DestroyIcon.
//
// An image resource is a BITMAPINFOHEADER (a cursor's hotspot before it),
// the colour table, the pixel rows and, for icons and cursors, the AND mask
// rows, all bottom row first. An icon's header counts both images in its
// height. Every byte is read through the resource's bounded span: an image
// that runs past its resource gives 0 and makes nothing; so does an icon or
// cursor with a side over 256, with ERROR_INVALID_PARAMETER.

#include "windows/core/errors.h"
#include "windows/core/handle_table.h"
#include "windows/core/module.h"
#include "windows/core/resource.h"
#include "windows/core/windows_process.h"
#include "windows/gdi/bitmap.h"
#include "windows/gdi/icon.h"
#include "windows/user/icon_directory.h"
#include "windows/user/system_colors.h"
#include "windows/user/window.h"

#include "board/system.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace windows {

namespace {

constexpr uint32_t rt_cursor = 1, rt_bitmap = 2, rt_icon = 3, rt_group_cursor = 12, rt_group_icon = 14;
constexpr uint32_t image_bitmap = 0, image_icon = 1, image_cursor = 2;
constexpr uint32_t lr_loadfromfile = 0x10, lr_loadtransparent = 0x20, lr_loadmap3dcolors = 0x1000,
                   lr_shared = 0x8000;
constexpr uint32_t color_window = 5;
constexpr uint32_t header_size = 40;

// The 3D greys of a colour table as the system draws them.
void map_3d_colors(std::vector<uint32_t>& table)
{
    for (uint32_t& entry : table) {
        const uint32_t rgb = entry & 0xFFFFFF;
        if (rgb == 0x808080)
            entry = 0xFF808080;
        else if (rgb == 0xC0C0C0 || rgb == 0xDFDFDF)
            entry = 0xFFD4D0C8;
    }
}

} // namespace

template <bool wide>
uint32_t windows_process_t::LoadImageAW(uint32_t hInst, uint32_t name, uint32_t type, uint32_t, uint32_t,
                                        uint32_t fuLoad)
{
    if (fuLoad & lr_loadfromfile)
        machine->fatal_error("Unsupported LoadImage flags: %Xh\n", fuLoad);
    if (type > image_cursor)
        return 0;
    const uint32_t module = hInst ? hInst : system16_module;
    if (type == image_bitmap) {
        const live_handle_t<resource_t> bitmap = find_resource<wide>(module, rt_bitmap, name, 0);
        return bitmap ? load_image_resource(*bitmap.object(), type, fuLoad) : 0;
    }
    const bool is_cursor = type == image_cursor;
    // A group names its images by number; the name is the image's own when
    // there is no group.
    if (const live_handle_t<resource_t> group =
            find_resource<wide>(module, is_cursor ? rt_group_cursor : rt_group_icon, name, 0)) {
        const zul::safe_buffer_t directory = group->module->resource_data_span(group->data_entry_offset);
        const auto read = [&directory](uint32_t offset, uint8_t* bytes, uint32_t count) {
            if (uint64_t(offset) + count > directory.size())
                return false;
            std::memcpy(bytes, directory.data() + offset, count);
            return true;
        };
        name = choose_directory_image(read, !is_cursor, fuLoad);
    }
    const live_handle_t<resource_t> image = find_resource<wide>(module, is_cursor ? rt_cursor : rt_icon, name, 0);
    return image ? load_image_resource(*image.object(), type, fuLoad) : 0;
}

uint32_t windows_process_t::load_image_resource(const resource_t& resource, uint32_t type, uint32_t flags)
{
    const uint32_t data = uint32_t(resource.module->resource_entry(resource.data_entry_offset));
    const bool is_icon = type != image_bitmap, shared = is_icon && (flags & lr_shared);
    if (shared)
        if (const auto found = icons.find(data); found != icons.end() && found->second)
            return found->second.handle();
    const zul::safe_buffer_t span = resource.module->resource_data_span(resource.data_entry_offset);
    const uint64_t size = span.size();

    uint64_t at = 0;
    wintypes::point_t hotspot{0, 0};
    if (type == image_cursor) {
        if (size < 4)
            return 0;
        hotspot = {span.get<uint16_t>(0), span.get<uint16_t>(2)};
        at = 4;
    }
    if (size < at + header_size)
        return 0;
    bitmap_info_header_t header;
    std::memcpy(&header, span.data() + at, header_size);
    at += header_size;
    const uint32_t bits = header.biBitCount;
    // No DIB has these; nor has a damaged header.
    if (bits == 0 || bits > 32 || header.biWidth <= 0 || uint64_t(header.biWidth) > bitmap_t::max_bytes ||
        header.biHeight == 0)
        return 0;
    const uint64_t stride = row_stride(uint32_t(header.biWidth), bits);
    const bool mask_only = is_icon && bits == 1;
    if (mask_only) {
        // One image of both halves: the AND mask over the XOR image.
        const uint64_t full = uint64_t(std::abs(int64_t(header.biHeight))) * stride;
        if (full > bitmap_t::max_bytes)
            return 0;
        header.biSizeImage = uint32_t(full);
    } else if (is_icon) {
        header.biHeight /= 2;
        if (header.biHeight == 0)
            return 0;
    }
    if (is_icon && (uint32_t(header.biWidth) > icon_t::max_side ||
                    uint64_t(std::abs(int64_t(header.biHeight))) > (mask_only ? 2 : 1) * uint64_t(icon_t::max_side)))
        return set_last_error(error_invalid_parameter, 0);
    if (header.biCompression != 0)
        machine->fatal_error("Unsupported compression type %d", int(header.biCompression));

    const uint64_t colors = header.biClrUsed ? header.biClrUsed : bits <= 8 ? uint64_t(1) << bits : 0;
    const uint64_t pixels_at = at + 4 * colors;
    const uint64_t rows = uint64_t(std::abs(int64_t(header.biHeight)));
    const uint64_t computed = rows * stride;
    const uint64_t copied = header.biSizeImage ? header.biSizeImage : computed;
    const uint64_t mask_stride = row_stride(uint32_t(header.biWidth), 1), mask_bytes = rows * mask_stride;
    const uint64_t end = pixels_at + (is_icon && !mask_only ? computed + mask_bytes : copied);
    if (computed > bitmap_t::max_bytes || pixels_at + copied > size || end > size)
        return 0;

    // Read entry by entry: an image of more than 8 bpp may have no table.
    std::vector<uint32_t> table(colors);
    for (uint64_t k = 0; k < colors; ++k)
        table[k] = span.get<uint32_t>(at + 4 * k);
    if (flags & lr_loadmap3dcolors)
        map_3d_colors(table);
    if ((flags & lr_loadtransparent) && bits <= 8 && copied > 0) {
        const uint32_t first = span.get<uint8_t>(pixels_at) >> (8 - bits);
        if (first < table.size())
            table[first] = system_colors[color_window];
    }
    guest_block_t block(owner, own_handle());
    block.resize(uint32_t(std::max(copied, computed)), false);
    std::memcpy(block.host, span.data() + pixels_at, copied);
    std::memset(block.host + copied, 0, block.size - copied);
    const live_handle_t<bitmap_t> dib = bitmap_t::create_dib(*handles, header, std::move(table), std::move(block));
    if (!dib)
        return 0;
    if (!is_icon)
        return dib.handle();

    live_handle_t<bitmap_t> color, mask = dib;
    if (!mask_only) {
        color = dib;
        mask = bitmap_t::create(*handles, uint32_t(header.biWidth), uint32_t(rows), 1, guest_block_t(owner, own_handle()),
                                true);
        if (!mask) {
            dib->release(dib.handle());
            return 0;
        }
        std::memcpy(mask->bits.host, span.data() + pixels_at + computed, mask_bytes);
    }
    const live_handle_t<icon_t> made = handles->create<icon_t>(color, mask, shared, hotspot);
    if (!made)
        return 0;
    if (shared)
        icons[data] = made;
    return made.handle();
}

template <bool wide>
uint32_t windows_process_t::LoadBitmapAW(uint32_t hInstance, uint32_t lpBitmapName)
{
    return LoadImageAW<wide>(hInstance, lpBitmapName, image_bitmap, 0, 0, 0);
}

template <bool wide>
uint32_t windows_process_t::LoadIconAW(uint32_t hInstance, uint32_t lpIconName)
{
    return LoadImageAW<wide>(hInstance, lpIconName, image_icon, 32, 32, lr_shared);
}

// A stock hit is the map's own cursor, with no new reference.
template <bool wide>
uint32_t windows_process_t::LoadCursorAW(uint32_t hInstance, uint32_t lpCursorName)
{
    if (hInstance == 0)
        if (const auto found = cursors.find(lpCursorName); found != cursors.end() && found->second)
            return found->second.handle();
    return LoadImageAW<wide>(hInstance, lpCursorName, image_cursor, 32, 32, lr_shared);
}

// The planes hold rows of whole bytes, each copied to its own row of the
// mask, whose rows are 4-byte aligned.
uint32_t windows_process_t::CreateCursor(uint32_t, uint32_t xHotSpot, uint32_t yHotSpot, uint32_t nWidth,
                                         uint32_t nHeight, uint32_t pvANDPlane, uint32_t pvXORPlane)
{
    const uint64_t row_bytes = (uint64_t(nWidth) + 7) / 8, plane = row_bytes * nHeight;
    if (nWidth > icon_t::max_side || nHeight > icon_t::max_side)
        return set_last_error(error_invalid_parameter, 0);
    const live_handle_t<bitmap_t> mask =
        bitmap_t::create(*handles, nWidth, 2 * nHeight, 1, guest_block_t(owner, own_handle()), false);
    if (!mask)
        return 0;
    std::vector<uint8_t> bytes(2 * plane);
    read_guest(pvANDPlane, bytes.data(), uint32_t(plane));
    read_guest(pvXORPlane, bytes.data() + plane, uint32_t(plane));
    // A cursor of no columns has a mask of no bits to copy its rows into.
    for (uint32_t y = 0; row_bytes && y < 2 * nHeight; ++y)
        std::memcpy(mask->bits.host + mask->row_offset(y), bytes.data() + y * row_bytes, row_bytes);
    const wintypes::point_t hotspot{int32_t(xHotSpot), int32_t(yHotSpot)};
    const live_handle_t<icon_t> made = handles->create<icon_t>(live_handle_t<bitmap_t>(), mask, false, hotspot);
    return made ? made.handle() : 0;
}

uint32_t windows_process_t::DestroyIcon(uint32_t hIcon)
{
    const live_handle_t<icon_t> icon = lookup_as<icon_t>(*handles, hIcon);
    if (!icon || icon->shared)
        return 0;
    return handles->close(hIcon, icon_t::handle_type);
}

template uint32_t windows_process_t::LoadImageAW<false>(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t);
template uint32_t windows_process_t::LoadImageAW<true>(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t);
template uint32_t windows_process_t::LoadBitmapAW<false>(uint32_t, uint32_t);
template uint32_t windows_process_t::LoadBitmapAW<true>(uint32_t, uint32_t);
template uint32_t windows_process_t::LoadIconAW<false>(uint32_t, uint32_t);
template uint32_t windows_process_t::LoadIconAW<true>(uint32_t, uint32_t);
template uint32_t windows_process_t::LoadCursorAW<false>(uint32_t, uint32_t);
template uint32_t windows_process_t::LoadCursorAW<true>(uint32_t, uint32_t);

} // namespace windows
