#pragma once

#include <array>
#include <cstdint>

// The FM Towns screen modes 1-18 as the graphics BIOS sets them; entry
// m - 1 is mode m.
struct fmtowns_screen_mode_t {
    uint16_t width, height;
    // The distance in bytes between the starts of two pixel rows.
    uint16_t line_bytes;
    uint8_t bpp;
};

inline constexpr std::array<fmtowns_screen_mode_t, 18> fmtowns_screen_modes = {{
    {640, 400, 320, 4},   {640, 200, 320, 4},   {640, 480, 512, 4},   {640, 400, 512, 4},
    {256, 256, 512, 16},  {256, 256, 512, 16},  {256, 240, 512, 16},  {256, 240, 512, 16},
    {360, 240, 1024, 16}, {320, 240, 1024, 16}, {320, 240, 1024, 16}, {640, 480, 1024, 8},
    {640, 400, 1024, 8},  {720, 480, 1024, 8},  {320, 480, 1024, 16}, {320, 480, 1024, 16},
    {512, 480, 1024, 16}, {512, 480, 1024, 16},
}};
