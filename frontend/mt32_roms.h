#pragma once

// Recognises MT-32 ROM dumps by size and CRC-32, whole or split into even
// and odd bytes or into halves, and joins the pieces of a split dump.

#include <cstdint>
#include <vector>

struct mt32_rom_t {
    uint32_t size;  // of the whole image; 0 ends a table
    uint32_t whole;
    uint32_t even;  // CRCs of the pieces; 0: no such dump is known
    uint32_t odd;
    uint32_t first_half;
    uint32_t second_half;
};

extern const mt32_rom_t mt32_control_roms[];
extern const mt32_rom_t mt32_pcm_roms[];

enum class rom_match_t { none = 0, partial = 1, complete = 2 };

// Places `data` (CRC `crc`) into `image` by the first record it matches:
// a whole dump replaces the image, a piece fills its part of it.
rom_match_t match_mt32_rom(std::vector<uint8_t>& image, std::vector<uint8_t>& data, uint32_t crc,
                           const mt32_rom_t* table);
