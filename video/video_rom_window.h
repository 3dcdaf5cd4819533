#pragma once

#include <cstdint>

// The 64 KiB video ROM at C000:0000: the three fonts, the VESA OEM string and
// mode list; every other byte reads FFh and writes are ignored.
inline constexpr uint32_t video_rom_base = 0xC0000;
inline constexpr uint32_t video_rom_size = 0x10000;
inline constexpr uint16_t video_rom_oem_string = 0x4000;
inline constexpr uint16_t video_rom_mode_list = 0x4010;

// The ROM byte at `address` AND FFFFh.
uint8_t video_rom_byte(uint32_t address);
