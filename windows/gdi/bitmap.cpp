/*
 * Creates bitmaps, sizes their pixel rows, totals the pixels kept in host memory and gives 16-bit
 * guest code selectors over them. Both constructors and resize check the depth and size first,
 * then grow the block, then update the host total. The selector run lives in the descriptor table
 * of the process owning the pixels, so each use of it first checks that this process is still
 * running.
 */
#include "windows/gdi/bitmap.h"

#include "lib/exception.h"
#include "windows/core/handle_table.h"
#include "windows/core/ldt.h"
#include "windows/core/process.h"
#include "windows/core/windows.h"
#include "windows/core/windows_process.h"

#include <atomic>
#include <cstring>
#include <utility>

namespace windows {

thread_local int pixel_lock_t::held = 0;

namespace {

std::atomic<uint64_t> host_pixel_bytes{0};

void check_depth(uint32_t bits_per_pixel)
{
    if (bits_per_pixel == 0 || bits_per_pixel > 32)
        throw zul::string_exception_t("Unsupported bitmap bit count %u", bits_per_pixel);
}

// |height| x stride in 64 bits, refused above the limit.
uint32_t pixel_bytes(uint64_t width, uint64_t height, uint32_t bits_per_pixel)
{
    const uint64_t bytes = height * row_stride(width, bits_per_pixel);
    // Width and height are tested on their own because the product of two huge values could wrap
    // even in 64 bits; with both at most max_bytes it cannot.
    if (width > bitmap_t::max_bytes || height > bitmap_t::max_bytes || bytes > bitmap_t::max_bytes)
        throw zul::string_exception_t("Bitmap of %llux%llu at %u bits is too large", (unsigned long long)width,
                                      (unsigned long long)height, bits_per_pixel);
    return uint32_t(bytes);
}

// The descriptor tables of the process that owns the pixels, while it runs.
uint8_t* owner_tables(const guest_block_t& block)
{
    if (!block.owner || block.owner->shutting_down)
        return nullptr;
    handle_base_t* object = block.owner->handle_table->lookup(block.owner_handle);
    if (!object || object->type != process_t::handle_type)
        return nullptr;
    windows_process_t* process = static_cast<process_t*>(object)->process.get();
    return process && !process->stopping ? process->descriptor_tables : nullptr;
}

uint8_t* descriptor(uint8_t* tables, uint16_t selector, uint32_t k)
{
    // The low three bits of a selector are not part of its index, and a descriptor takes 8 bytes:
    // selector 0x47 with k = 1 is entry 9, 72 bytes into the table.
    return tables + ldt_t::table_offset + ((selector >> 3) + k) * 8;
}

} // namespace

bitmap_t::bitmap_t(handle_table_t& owner, uint32_t width, uint32_t height, uint32_t bits_per_pixel,
                   guest_block_t block, bool bottom_up)
    : gdiobj_t(owner, handle_type), bits(std::move(block))
{
    set_layout(width, height, bits_per_pixel, bottom_up);
    bits.resize(header.biSizeImage, true);
    // Host memory comes uninitialised; a new bitmap is black.
    if (bits.size)
        std::memset(bits.host, 0, bits.size);
    if (bits_per_pixel <= 8) {
        colors.assign(size_t(1) << bits_per_pixel, 0);
        colors.front() = 0xFF000000;
        colors.back() = 0xFFFFFFFF;
    }
    count_host_bytes();
}

bitmap_t::bitmap_t(handle_table_t& owner, const bitmap_info_header_t& info, std::vector<uint32_t> table,
                   guest_block_t block)
    : gdiobj_t(owner, handle_type), header(info), bits(std::move(block)), colors(std::move(table))
{
    check_depth(info.biBitCount);
    // Negated in 64 bits, because the lowest int32_t has no positive counterpart in 32. A negative
    // width turns into a value of at least 2^31 below and is refused as too large.
    const uint64_t rows = info.biHeight < 0 ? -int64_t(info.biHeight) : int64_t(info.biHeight);
    const uint32_t bytes = pixel_bytes(uint32_t(info.biWidth), rows, info.biBitCount);
    stride = uint32_t(row_stride(uint32_t(info.biWidth), info.biBitCount));
    if (bits.size < bytes)
        bits.resize(bytes, true);
    count_host_bytes();
}

bitmap_t::~bitmap_t()
{
    // Must run while `bits` still exists, since its owner leads to the descriptor table.
    clear_selectors();
    host_pixel_bytes -= counted_host_bytes;
}

uint64_t bitmap_t::host_bytes() { return host_pixel_bytes; }

void bitmap_t::count_host_bytes()
{
    const uint32_t held = bits.owner ? 0 : bits.capacity;
    // Adding the new share before taking off the old means a concurrent reader may see the total
    // too high for a moment, but not too low.
    host_pixel_bytes += held;
    host_pixel_bytes -= counted_host_bytes;
    counted_host_bytes = held;
}

live_handle_t<bitmap_t> bitmap_t::create(handle_table_t& owner, uint32_t width, uint32_t height,
                                         uint32_t bits_per_pixel, guest_block_t block, bool bottom_up)
{
    return owner.create<bitmap_t>(width, height, bits_per_pixel, std::move(block), bottom_up);
}

live_handle_t<bitmap_t> bitmap_t::create_dib(handle_table_t& owner, const bitmap_info_header_t& info,
                                             std::vector<uint32_t> table, guest_block_t block)
{
    return owner.create<bitmap_t>(info, std::move(table), std::move(block));
}

zul::string_t<char> bitmap_t::describe(uint32_t handle_value) const
{
    return zul::string_t<char>().format("%Xh[Bitmap:%dx%dx%d]", handle_value, header.biWidth, int(height()),
                                        header.biBitCount);
}

void bitmap_t::set_layout(uint32_t width, uint32_t height, uint32_t bits_per_pixel, bool bottom_up)
{
    check_depth(bits_per_pixel);
    const uint32_t bytes = pixel_bytes(width, height, bits_per_pixel);
    bitmap_info_header_t info;
    info.biWidth = int32_t(width);
    info.biHeight = bottom_up ? int32_t(height) : -int32_t(height);
    info.biBitCount = uint16_t(bits_per_pixel);
    info.biSizeImage = bytes;
    header = info;
    stride = uint32_t(row_stride(width, bits_per_pixel));
}

void bitmap_t::resize(uint32_t width, uint32_t height, uint32_t bits_per_pixel, bool bottom_up)
{
    // Held throughout, so that no blit on a host thread draws while the layout and the rows
    // change. set_layout throws before it assigns anything, so a refused size leaves the bitmap as
    // it was.
    const pixel_lock_t hold(*this);
    set_layout(width, height, bits_per_pixel, bottom_up);
    bits.resize(header.biSizeImage, true);
    count_host_bytes();
}

uint16_t bitmap_t::bits_selector16()
{
    uint8_t* tables = owner_tables(bits);
    if (!tables)
        return 0;
    const uint32_t size = height() * stride;
    // One selector per started 64 KiB: 640 x 480 at 8 bits is 307,200 bytes and needs 5. An empty
    // bitmap still gets one.
    const uint32_t needed = size == 0 ? 1 : ((size - 1) >> 16) + 1;
    // A run that is long enough is rewritten in place, so selectors the guest already holds stay
    // valid after a resize with the new address and size.
    if (selector != 0 && selector_count >= needed) {
        for (uint32_t k = 0; k < selector_count; ++k) {
            uint8_t* entry = descriptor(tables, selector, k);
            const uint32_t offset = k << 16;
            if (offset >= size) {
                // Clears the present bit of a selector past the end, so loading it faults. The
                // entry stays in the run and is filled again if the bitmap grows.
                entry[5] &= 0x7F;
                continue;
            }
            const uint32_t rest = size - 1 - offset;
            const bool pages = rest >= 0x100000;
            // A descriptor limit has 20 bits and names the last valid offset; from 1 MiB on it
            // counts 4 KiB pages. For 0x12C000 bytes left, rest is 0x12BFFF and the limit 0x12B.
            const uint32_t limit = pages ? rest >> 12 : rest;
            const uint32_t base = bits.guest_address + offset;
            const uint32_t low = (base << 16) | (limit & 0xFFFF);
            // Base and limit are scattered over the descriptor as the x86 format demands. Bit 23
            // selects page units, and 0xF3 marks a present, writable data segment of privilege
            // level 3.
            const uint32_t high = (base & 0xFF000000) | ((base >> 16) & 0xFF) | (limit & 0xF0000) |
                                  (uint32_t(pages) << 23) | (0xF3u << 8);
            std::memcpy(entry, &low, 4);
            std::memcpy(entry + 4, &high, 4);
        }
        return selector;
    }
    // The old run is too short or absent; its entries are cleared before a new run is allocated.
    // If that fails, selector and count are both 0 and the next call tries again.
    clear_selectors();
    selector = ldt_t(tables).allocate(bits.guest_address, size, false);
    selector_count = selector ? uint16_t(needed) : 0;
    return selector;
}

void bitmap_t::clear_selectors()
{
    if (selector == 0)
        return;
    // With the owner gone only the fields are reset, as its table may no longer be touched.
    if (uint8_t* tables = owner_tables(bits))
        std::memset(descriptor(tables, selector, 0), 0, size_t(selector_count) * 8);
    selector = 0;
    selector_count = 0;
}

} // namespace windows
