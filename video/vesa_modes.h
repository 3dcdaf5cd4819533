#pragma once

#include <array>
#include <cstdint>

// The VESA 2.0 packed-pixel modes 100h-11Bh of the Super VGA BIOS.
struct vesa_mode_t {
    uint16_t width;
    uint16_t height;
    uint8_t depth; // 15 for the x-5-5-5 modes
};

// The record of a VESA mode number taken as a whole 16-bit value. Null
// outside 100h-11Bh and for 108h-10Ch, whose records are empty and which the
// mode list leaves out.
const vesa_mode_t* find_vesa_mode(uint16_t number);

// Depth as stored and reported: 16 for the 15-bit modes, 24 above 16.
inline uint32_t vesa_storage_depth(uint32_t depth) { return depth <= 8 ? depth : depth <= 16 ? 16 : 24; }

inline constexpr uint32_t vesa_memory_size = 0x400000;

using vesa_block_t = std::array<uint8_t, 256>;

// The 4F00h controller information block, pointing into the video ROM.
vesa_block_t vbe_info_block();
// The 4F01h mode information block of a mode record.
vesa_block_t vbe_mode_info_block(const vesa_mode_t& mode);

// Longest logical line, in pixels, that 4F06h accepts for a mode of this
// height and depth; 0 when either is 0, so that every request is refused.
uint32_t vbe_line_limit(uint32_t height, uint32_t depth);

struct vbe_line_reply_t {
    uint16_t bytes_per_line; // BX
    uint16_t pixels;         // CX
    uint16_t lines;          // DX, 0 when a line holds no bytes, at most FFFFh
};
vbe_line_reply_t vbe_line_reply(uint32_t line_pixels, uint32_t depth);
