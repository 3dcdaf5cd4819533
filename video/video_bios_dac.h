#pragma once

#include <array>
#include <cstdint>

// The DAC palettes that a VGA mode set loads.
struct dac_colour_t {
    uint8_t red, green, blue; // 6-bit values
    bool operator==(const dac_colour_t&) const = default;
};

// Entries 0 to count - 1 are loaded; the rest keep what they hold.
struct default_dac_t {
    uint16_t count = 0;
    std::array<dac_colour_t, 256> colours{};
};

// The colour of an EGA colour code: bits 2/1/0 add 2Ah to red/green/blue,
// bits 5/4/3 add 15h.
dac_colour_t ega_code_colour(uint8_t code);

// The palette of `mode` under the BIOS data area's video control byte (89h):
// bit 3 loads nothing, bits 1-2 ask for grey.
default_dac_t default_dac(uint8_t mode, uint8_t video_control);
