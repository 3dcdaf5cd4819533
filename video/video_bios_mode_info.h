#pragma once

#include <cstdint>

// Adapter kinds of the video BIOS, compared by order: EGA or later is >= 4,
// VGA or later >= 5.
namespace video_bios_kind {
inline constexpr int32_t hercules = 0;
inline constexpr int32_t cga = 1;
inline constexpr int32_t tandy = 3;
inline constexpr int32_t ega = 4;
inline constexpr int32_t vga = 5; // also MCGA
inline constexpr int32_t svga = 6;
} // namespace video_bios_kind

struct mode_info_t {
    uint32_t base;
    uint16_t width;
    uint16_t height;
    uint8_t depth;
    uint8_t model; // mode_model
};

namespace mode_model {
inline constexpr uint8_t text = 0;
inline constexpr uint8_t packed = 1;
inline constexpr uint8_t planar = 2;
} // namespace mode_model

// The record of a standard mode 00h-13h; text modes give the size of their
// 8x8-cell screen. 0Bh and 0Ch are empty.
const mode_info_t& standard_mode_info(uint8_t mode);

struct mode_request_t {
    uint8_t mode;        // standard mode to set, when `vesa_mode` is 0
    uint16_t vesa_mode;  // Super VGA: AL 20h-7Fh asks for VESA mode AL + E0h
    bool keep_memory;    // bit 7 of AL
};

// The mode that INT 10h AH=00h sets for AL on an adapter kind. Numbers
// outside the kind's range become 00h, and so do those whose records are
// empty (0Bh, 0Ch, and 09h on VGA), which would otherwise clear the vector
// table and divide by zero columns.
mode_request_t choose_mode(int32_t kind, uint8_t al);
