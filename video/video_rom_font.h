#pragma once

#include <cstdint>

// The video ROM's three code page 437 fonts: glyph g of a font starts at
// g * height, one byte per scan line from the top, bit 7 the leftmost pixel.
extern const uint8_t video_rom_font_8x8[256 * 8];
extern const uint8_t video_rom_font_8x14[256 * 14];
extern const uint8_t video_rom_font_8x16[256 * 16];

// The 64 KiB ROM image places them at these offsets; the text renderers
// address glyph lines as offsets into the image so that tall character cells
// read on into the bytes that follow a glyph.
constexpr uint32_t video_rom_font_8x8_offset = 0x1000;
constexpr uint32_t video_rom_font_8x14_offset = 0x2000;
constexpr uint32_t video_rom_font_8x16_offset = 0x3000;

// Offsets 0-3FFFh of the ROM image: the fonts in place, FFh elsewhere.
constexpr uint32_t video_rom_font_area_size = 0x4000;
const uint8_t* video_rom_font_area();
