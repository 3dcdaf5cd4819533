#pragma once

#include "lib/bitmap.h"
#include "lib/safe_buffer.h"

namespace zul {

// A PNG image decoded into 32-bit ARGB: every standard colour type and bit
// depth, the five row filters, Adam7 interlacing, palettes and tRNS. Rows
// are padded to 16 pixels; the padding stays 0. Every chunk's CRC is
// checked; damaged or unsupported data raises `string_exception_t` (or
// `safe_buffer_error_t` for data that ends inside a chunk).
class png_bitmap_t : public argb_bitmap_t {
public:
    // Larger images are refused before anything is allocated for them.
    static constexpr uint32_t max_side = 16384;

    // Decodes the PNG file that starts at the buffer's position.
    explicit png_bitmap_t(const safe_buffer_t& png);
};

} // namespace zul
