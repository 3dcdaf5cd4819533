/*
 * Answers single-byte reads of the video ROM from the font area, then from a VESA block built at
 * compile time, and with FFh elsewhere.
 */
#include "video/video_rom_window.h"

#include "video/video_rom_font.h"

#include <array>

namespace {

// 4000h-40FFh: "VELMOX VESA" padded with zeros to 16 bytes, then the VESA
// mode list ending in FFFFh, then zeros.
constexpr std::array<uint8_t, 0x100> make_vesa_area()
{
    std::array<uint8_t, 0x100> area{};
    constexpr char oem[] = "VELMOX VESA";
    for (unsigned i = 0; oem[i]; ++i)
        area[i] = static_cast<uint8_t>(oem[i]);
    unsigned at = 0x10;
    const auto add = [&](uint16_t mode) {
        // Mode numbers are stored low byte first, so 10Dh becomes 0Dh, 01h.
        area[at++] = static_cast<uint8_t>(mode);
        area[at++] = static_cast<uint8_t>(mode >> 8);
    };
    for (uint16_t mode = 0x100; mode <= 0x107; ++mode)
        add(mode);
    for (uint16_t mode = 0x10D; mode <= 0x11B; ++mode)
        add(mode);
    add(0xFFFF);
    return area;
}

constexpr std::array<uint8_t, 0x100> vesa_area = make_vesa_area();

} // namespace

uint8_t video_rom_byte(uint32_t address)
{
    const uint32_t offset = address & 0xFFFF;
    if (offset < video_rom_font_area_size)
        return video_rom_font_area()[offset];
    // Offsets below 4000h have already returned, so the subtraction cannot wrap; 4100h gives 100h
    // and falls through to FFh.
    if (offset - video_rom_oem_string < vesa_area.size())
        return vesa_area[offset - video_rom_oem_string];
    return 0xFF;
}
