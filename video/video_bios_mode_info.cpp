/*
 * Turns the AL of a mode set into a mode the adapter kind has, and describes each standard mode by
 * memory base, size, depth and pixel model. A number passed through `choose_mode` first always
 * selects a usable record.
 */
#include "video/video_bios_mode_info.h"

namespace {

using namespace mode_model;

constexpr mode_info_t standard_modes[0x14] = {
    {0xB8000, 320, 200, 4, text},   {0xB8000, 320, 200, 4, text},   {0xB8000, 640, 200, 4, text},
    {0xB8000, 640, 200, 4, text},   {0xB8000, 320, 200, 2, packed}, {0xB8000, 320, 200, 2, packed},
    {0xB8000, 640, 200, 1, packed}, {0xB0000, 640, 200, 2, text},   {0xB8000, 160, 200, 4, packed},
    {0xB8000, 320, 200, 4, packed}, {0xB8000, 640, 200, 2, packed}, {0, 0, 0, 0, 0},
    {0, 0, 0, 0, 0},                {0xA0000, 320, 200, 4, planar}, {0xA0000, 640, 200, 4, planar},
    {0xA0000, 640, 350, 1, planar}, {0xA0000, 640, 350, 4, planar}, {0xA0000, 640, 480, 1, planar},
    {0xA0000, 640, 480, 4, planar}, {0xA0000, 320, 200, 8, packed},
};

// Hercules never gets here, as `choose_mode` answers it earlier; VGA and Super VGA take the
// default.
uint8_t last_mode_of(int32_t kind)
{
    switch (kind) {
    case video_bios_kind::cga: return 0x07;
    case video_bios_kind::tandy: return 0x0A;
    case video_bios_kind::ega: return 0x10;
    default: return 0x13;
    }
}

} // namespace

// Numbers past 13h give the record of mode 00h instead of reading beyond the table.
const mode_info_t& standard_mode_info(uint8_t mode) { return standard_modes[mode < 0x14 ? mode : 0]; }

mode_request_t choose_mode(int32_t kind, uint8_t al)
{
    const bool keep = al & 0x80;
    const uint8_t mode = al & 0x7F;
    if (kind == video_bios_kind::hercules)
        return {0x07, 0, keep};
    if (kind == video_bios_kind::svga && mode >= 0x20)
        return {0, static_cast<uint16_t>(mode + 0xE0), keep};
    const bool empty = mode == 0x0B || mode == 0x0C || (mode == 0x09 && kind >= video_bios_kind::vga);
    // A rejected number still keeps its bit 7: 93h on a CGA becomes mode 00h with memory
    // preserved.
    return {mode > last_mode_of(kind) || empty ? uint8_t{0} : mode, 0, keep};
}
