#pragma once

#include "windows/core/guest_block.h"
#include "windows/gdi/gdiobj.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

namespace windows {

// The guest's BITMAPINFOHEADER.
struct bitmap_info_header_t {
    uint32_t biSize = 40;
    int32_t biWidth = 0;
    int32_t biHeight = 0;
    uint16_t biPlanes = 1;
    uint16_t biBitCount = 0;
    uint32_t biCompression = 0;
    uint32_t biSizeImage = 0;
    int32_t biXPelsPerMeter = 3744;
    int32_t biYPelsPerMeter = 3744;
    uint32_t biClrUsed = 0;
    uint32_t biClrImportant = 0;
};
static_assert(sizeof(bitmap_info_header_t) == 40);

// The supported depth that holds a bit count: 1, 2, 4, 8, 16, 24 or 32
// (0 stays 0).
constexpr uint32_t round_bpp(uint32_t bits)
{
    return bits < 3 ? bits : bits <= 4 ? 4 : bits <= 8 ? 8 : bits <= 16 ? 16 : bits <= 24 ? 24 : 32;
}

// A bitmap or DIB section: the header, pixel rows in emulated-process memory
// (host memory for a block without owner) and, up to 8 bits per pixel, a
// colour table of 0xAARRGGBB entries.
//
// Row y counted from the top starts `row_offset(y)` bytes into `bits`: rows
// are stored top row first for a negative biHeight, bottom row first
// otherwise. Pixels below 8 bits are packed from the high bits of a byte,
// 16-bit ones are 5-6-5, 24-bit ones the bytes blue, green, red, 32-bit ones
// 0xAARRGGBB.
//
// The constructors refuse what no drawing can serve and what cannot be held:
// a bit count of 0 or above 32, and pixel memory above `max_bytes` (the
// size taken in 64 bits, so that a huge bitmap cannot wrap to a small one).
//
// Pixels in host memory are counted for all bitmaps together, so that the
// program's bitmaps cannot take the host's memory one handle at a time.
class bitmap_t : public gdiobj_t {
public:
    static constexpr uint8_t handle_type = 25;
    static constexpr uint64_t max_bytes = uint64_t(1) << 28;
    // The host memory that pixels may hold in all before the program's
    // CreateBitmap and CreateCompatibleBitmap fail as for a bitmap too
    // large: one bitmap of max_bytes beside the screen, or 127 of
    // 1024 x 1024 at 32 bits, far above what a game of 64 MiB machines
    // held. The screen's own bitmap counts, but is never refused.
    static constexpr uint64_t host_budget = uint64_t(1) << 29;

    // The size constructor; biBitCount keeps the count as passed (15 stays
    // 15 with the stride of 16). Up to 8 bits the colour table starts black,
    // zeros, white.
    bitmap_t(handle_table_t& owner, uint32_t width, uint32_t height, uint32_t bits_per_pixel, guest_block_t block,
             bool bottom_up);
    // The DIB constructor: the header and table as given; the block grows to
    // the rows' size when it is smaller.
    bitmap_t(handle_table_t& owner, const bitmap_info_header_t& info, std::vector<uint32_t> table,
             guest_block_t block);
    ~bitmap_t() override;

    // Both constructors, registered in the table.
    static live_handle_t<bitmap_t> create(handle_table_t& owner, uint32_t width, uint32_t height,
                                          uint32_t bits_per_pixel, guest_block_t block, bool bottom_up);
    static live_handle_t<bitmap_t> create_dib(handle_table_t& owner, const bitmap_info_header_t& info,
                                              std::vector<uint32_t> table, guest_block_t block);

    zul::string_t<char> describe(uint32_t handle_value) const override;

    // The pixel memory that the bitmaps of every machine of the process
    // hold in host memory now.
    static uint64_t host_bytes();

    // The display-mode change: the new header, stride and rows; colours,
    // `changed` and the selector run stay.
    void resize(uint32_t width, uint32_t height, uint32_t bits_per_pixel, bool bottom_up);
    // The first of a run of 16-bit data selectors over the pixels, each
    // reaching from its 64 KiB boundary to the end; 0 when the process's LDT
    // has no room.
    uint16_t bits_selector16();

    uint32_t width() const { return uint32_t(header.biWidth); }
    uint32_t height() const { return header.biHeight < 0 ? 0u - uint32_t(header.biHeight) : uint32_t(header.biHeight); }
    uint32_t row_offset(uint32_t y) const
    {
        return (header.biHeight < 0 ? y : uint32_t(header.biHeight) - 1 - y) * stride;
    }

    bitmap_info_header_t header;
    guest_block_t bits;
    uint32_t stride = 0;
    uint16_t selector = 0;
    uint16_t selector_count = 0;
    uint8_t changed = 1;
    std::vector<uint32_t> colors;
    // Guards the pixels and the colour table against a BitBlt job drawing
    // on a host thread; `pixel_lock_t` takes it, and the screen's
    // composition tries it.
    std::mutex pixels;

    // For the composition of the screen: the lock when no blit holds it,
    // else none, and the last frame stays.
    std::unique_lock<std::mutex> try_lock_pixels() { return std::unique_lock<std::mutex>(pixels, std::try_to_lock); }

private:
    // Brings the bitmap's share of host_bytes() to what its block holds
    // in host memory now.
    void count_host_bytes();
    // The header of a size-made bitmap; throws for what is refused.
    void set_layout(uint32_t width, uint32_t height, uint32_t bits_per_pixel, bool bottom_up);
    // Clears the run's descriptors in the LDT of the process owning the
    // pixels, when it is still there.
    void clear_selectors();

    uint32_t counted_host_bytes = 0;
};

// The pixel lock of one bitmap, or of two in address order (once when they
// are one). A thread holds one at a time, the blit's pair aside, and none
// across a yield: `held` counts this thread's.
class pixel_lock_t {
public:
    explicit pixel_lock_t(bitmap_t& one) : first(&one.pixels) { lock(); }
    pixel_lock_t(bitmap_t& a, bitmap_t& b)
        : first(std::less<>()(&a, &b) ? &a.pixels : &b.pixels),
          second(&a == &b ? nullptr : std::less<>()(&a, &b) ? &b.pixels : &a.pixels)
    {
        lock();
    }
    pixel_lock_t(const pixel_lock_t&) = delete;
    pixel_lock_t& operator=(const pixel_lock_t&) = delete;
    ~pixel_lock_t() { unlock(); }

    void unlock()
    {
        if (!first)
            return;
        if (second)
            second->unlock();
        first->unlock();
        first = second = nullptr;
        --held;
    }

    static thread_local int held;

private:
    void lock()
    {
        first->lock();
        if (second)
            second->lock();
        ++held;
    }

    std::mutex* first;
    std::mutex* second = nullptr;
};

// Stride of a row: a multiple of 4 bytes, in 64 bits.
constexpr uint64_t row_stride(uint64_t width, uint32_t bits)
{
    return ((round_bpp(bits) * width + 31) / 8) & ~uint64_t(3);
}

} // namespace windows
