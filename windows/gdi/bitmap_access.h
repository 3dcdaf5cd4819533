#pragma once

#include "windows/gdi/bitmap.h"
#include "windows/core/wintypes.h"

#include <cstddef>
#include <cstdint>
#include <optional>

namespace windows {

// The hold of a drawing operation on a bitmap of depth D (1, 2, 4, 8, 16,
// 24 or 32) while it reads or writes the pixels: one holder reference, and
// the bitmap marked changed when the hold ends, also when nothing was drawn
// or an error leaves the operation. It holds the bitmap's pixel lock for its
// life, so a BitBlt job never draws the same pixels meanwhile.
template <int D>
class bitmap_access_t {
public:
    static_assert(D == 1 || D == 2 || D == 4 || D == 8 || D == 16 || D == 24 || D == 32);

    explicit bitmap_access_t(live_handle_t<bitmap_t> target) : held(std::move(target))
    {
        if (held)
            lock.emplace(*held.object());
    }
    bitmap_access_t(const bitmap_access_t&) = delete;
    bitmap_access_t& operator=(const bitmap_access_t&) = delete;
    ~bitmap_access_t()
    {
        if (bitmap_t* bitmap = held.object())
            bitmap->changed = 1;
        // The last holder may free the bitmap with its lock.
        lock.reset();
        held.reset();
    }

    explicit operator bool() const { return bool(held); }
    bitmap_t& bitmap() const { return *held.object(); }
    // The first byte of row y, counted from the top.
    uint8_t* row(uint32_t y) const { return held->bits.host + held->row_offset(y); }
    // From a row to the one below it.
    ptrdiff_t row_step() const { return held->header.biHeight < 0 ? ptrdiff_t(held->stride) : -ptrdiff_t(held->stride); }
    // The bytes a row may be accessed at: the stride.
    uint32_t stride() const { return held->stride; }
    // The pixel area, (0, 0, biWidth, |biHeight|).
    wintypes::rect_t area() const { return {0, 0, held->header.biWidth, int32_t(held->height())}; }

private:
    live_handle_t<bitmap_t> held;
    std::optional<pixel_lock_t> lock;
};

} // namespace windows
