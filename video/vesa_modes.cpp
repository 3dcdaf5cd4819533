/*
 * Answers the VESA BIOS calls' questions about modes, memory and line lengths. A mode number leads
 * to a table record, from which the mode information block is built; the controller block needs no
 * mode. Sizes are worked out from the 4 MiB of display memory and the storage depth, so 15-bit
 * modes count as 16 bits per pixel.
 */
#include "video/vesa_modes.h"

#include "video/video_rom_window.h"

#include <algorithm>

namespace {

// Indexed by mode number minus 100h, so the empty records must stay to keep later modes in place:
// 10Dh is entry 13, 320x200 in 15 bits.
constexpr vesa_mode_t vesa_modes[] = {
    {640, 400, 8},    {640, 480, 8},    {800, 600, 4},   {800, 600, 8},   {1024, 768, 4},   {1024, 768, 8},
    {1280, 1024, 4},  {1280, 1024, 8},  {0, 0, 0},       {0, 0, 0},       {0, 0, 0},        {0, 0, 0},
    {0, 0, 0},        {320, 200, 15},   {320, 200, 16},  {320, 200, 24},  {640, 480, 15},   {640, 480, 16},
    {640, 480, 24},   {800, 600, 15},   {800, 600, 16},  {800, 600, 24},  {1024, 768, 15},  {1024, 768, 16},
    {1024, 768, 24},  {1280, 1024, 15}, {1280, 1024, 16}, {1280, 1024, 24},
};
static_assert(std::size(vesa_modes) == 0x11C - 0x100);

// Stores low byte first, as the guest reads it, whatever the host's byte order.
void put16(vesa_block_t& block, unsigned at, uint16_t value)
{
    block[at] = static_cast<uint8_t>(value);
    block[at + 1] = static_cast<uint8_t>(value >> 8);
}

void put32(vesa_block_t& block, unsigned at, uint32_t value)
{
    put16(block, at, static_cast<uint16_t>(value));
    put16(block, at + 2, static_cast<uint16_t>(value >> 16));
}

} // namespace

const vesa_mode_t* find_vesa_mode(uint16_t number)
{
    // Flag bits must be stripped by the caller: 4101h is out of range here, while 101h finds
    // 640x480 in 8 bits.
    if (number < 0x100 || number > 0x11B)
        return nullptr;
    const vesa_mode_t& mode = vesa_modes[number - 0x100];
    return mode.depth ? &mode : nullptr;
}

vesa_block_t vbe_info_block()
{
    vesa_block_t block{'V', 'E', 'S', 'A'};
    put16(block, 0x04, 0x0200);
    // Real-mode far pointer: segment in the high word, offset in the low word.
    put32(block, 0x06, uint32_t{video_rom_base >> 4} << 16 | video_rom_oem_string);
    put32(block, 0x0A, 1);
    put32(block, 0x0E, uint32_t{video_rom_base >> 4} << 16 | video_rom_mode_list);
    // Counted in 64 KiB units: 400000h gives 64.
    put16(block, 0x12, vesa_memory_size >> 16);
    return block;
}

vesa_block_t vbe_mode_info_block(const vesa_mode_t& mode)
{
    const uint32_t depth = vesa_storage_depth(mode.depth);
    vesa_block_t block{};
    put16(block, 0x00, 0x00BB);
    block[0x02] = block[0x03] = 0x07;
    put16(block, 0x04, 0x0040);
    // Two 64 KiB windows, at A000h and B000h, that move in 64 KiB steps.
    put16(block, 0x06, 0x0040);
    put16(block, 0x08, 0xA000);
    put16(block, 0x0A, 0xB000);
    put16(block, 0x10, static_cast<uint16_t>(mode.width * depth / 8));
    put16(block, 0x12, mode.width);
    put16(block, 0x14, mode.height);
    block[0x16] = block[0x17] = 8;
    block[0x18] = 1;
    block[0x19] = static_cast<uint8_t>(depth);
    block[0x1A] = 1;
    block[0x1B] = 4;
    // Whole pages that fit, less one: 640x480 in 8 bits takes 307200 bytes, so 13 fit and 12 is
    // stored. The largest mode, 1280x1024 in 24 bits, still fits once, so this cannot go below 0.
    block[0x1D] = static_cast<uint8_t>(vesa_memory_size / (mode.width * depth * mode.height / 8) - 1);
    return block;
}

uint32_t vbe_line_limit(uint32_t height, uint32_t depth)
{
    const uint32_t stored = vesa_storage_depth(depth);
    if (height == 0 || stored == 0)
        return 0;
    // 1024 lines leave 4096 bytes each, or 1365 pixels at 24 bits; 480 lines at 8 bits would allow
    // 8738 and are capped at 4096.
    return std::min<uint32_t>(vesa_memory_size / height * 8 / stored, 0x1000);
}

vbe_line_reply_t vbe_line_reply(uint32_t line_pixels, uint32_t depth)
{
    // Rounds down, so a single 4-bit pixel gives 0 bytes, which the division below must avoid.
    const uint32_t bytes = vesa_storage_depth(depth) * line_pixels / 8;
    // Lines of fewer than 64 bytes would give more lines than DX holds.
    const uint32_t lines = bytes ? std::min<uint32_t>(vesa_memory_size / bytes, 0xFFFF) : 0;
    return {static_cast<uint16_t>(bytes), static_cast<uint16_t>(line_pixels), static_cast<uint16_t>(lines)};
}
