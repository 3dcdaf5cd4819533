/*
 * Turns display memory and register contents into a frame of pixels. render() takes a Super VGA
 * mode if its width, height and depth are all set, and otherwise derives size and depth from the
 * registers; it sets the frame's format and then calls one renderer. The renderers for indexed
 * pixels first load the frame's palette through update_palette, while the 15, 16 and 24-bit ones
 * store colours directly. Addresses wrap by masking or by splitting the copy, so whatever start
 * address or pitch the guest programs, reads stay inside the memory.
 */
#include "video/vga_hardware.h"

#include "video/video_frame.h"
#include "video/video_rom_font.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

namespace {

constexpr uint32_t ega_colours[16] = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

// The renderers store eight one-byte pixels at once, leftmost in the
// lowest address.
static_assert(std::endian::native == std::endian::little);

// Byte k of entry v is bit 7 - k of v: the eight pixels of one plane byte,
// leftmost first.
constexpr std::array<uint64_t, 256> bit_spread = [] {
    std::array<uint64_t, 256> table{};
    for (unsigned v = 0; v < 256; v++)
        for (unsigned k = 0; k < 8; k++)
            table[v] |= uint64_t((v >> (7 - k)) & 1) << (8 * k);
    return table;
}();

} // namespace

uint32_t vga_hardware_t::start_address() const
{
    // Counted in cells by the text and planar renderers, so the 16 bits span exactly the first 64
    // Ki cells.
    return uint32_t(crtc.registers[0x0C].value) << 8 | crtc.registers[0x0D].value;
}

uint32_t vga_hardware_t::start_address_extended() const
{
    uint32_t s = start_address();
    if (type == 3)
        s += uint32_t(crtc.registers[0x69].value & 0x3F) << 16;
    return s;
}

uint32_t vga_hardware_t::crtc_offset() const
{
    // CR51 bits 4-5 supply bits 8-9; only when they are zero does CR43 bit 2 supply bit 8 instead.
    // CR13 = 80h with CR51 = 10h gives 128 + 256 = 384.
    uint32_t o = crtc.registers[0x13].value;
    if (type == 3) {
        const unsigned cr51 = (crtc.registers[0x51].value >> 4) & 3;
        o += 256 * (cr51 ? cr51 : (crtc.registers[0x43].value >> 2) & 1);
    }
    return o;
}

uint32_t vga_hardware_t::vertical_display_end() const
{
    // The registers hold the last line's number, hence the final + 1: CR12 = 8Fh with CR07 bit 1
    // set gives 143 + 256 = 399, so 400 lines.
    const uint8_t cr07 = crtc.registers[7].value;
    uint32_t v = crtc.registers[0x12].value + 256u * ((cr07 >> 1) & 1);
    if (vga_capable())
        v += 512u * ((cr07 >> 6) & 1);
    if (type == 3)
        v += 1024u * ((crtc.registers[0x5E].value >> 1) & 1);
    return v + 1;
}

unsigned vga_hardware_t::addressing_shift() const
{
    // The result is a power of two: a fetch advances by 4 cells for a shift of 2, by 2 for 1 and
    // by 1 for 0. CR14 bit 6 is tested first and so overrides CR17 bit 6.
    if (vga_capable() && (crtc.registers[0x14].value & 0x40))
        return 2;
    return crtc.registers[0x17].value & 0x40 ? 0 : 1;
}

bool vga_hardware_t::render(video_frame_t& frame)
{
    if (svga_width && svga_height && svga_bpp) {
        // 16-bit pixels are folded to 15 bits by render_svga16, and 24-bit ones are widened to 32
        // by render_svga24, so the frame's depth differs from the guest's in these two cases.
        const uint8_t depth = svga_bpp == 16 ? 15 : svga_bpp == 24 ? 32 : svga_bpp;
        frame.set_format(svga_width, svga_height, depth);
        switch (svga_bpp) {
        case 4: render_svga4(frame, svga_width, svga_height); break;
        case 8: render_svga8(frame, svga_width, svga_height); break;
        case 15: render_svga15(frame, svga_width, svga_height); break;
        case 16: render_svga16(frame, svga_width, svga_height); break;
        default: render_svga24(frame, svga_width, svga_height); break;
        }
        return true;
    }

    unsigned columns = crtc.registers[1].value + 1u;
    if (type == 3 && (crtc.registers[0x5D].value & 2))
        columns += 256;
    const unsigned dots = sequencer.registers[1].value & 1 ? 8 : 9;
    const unsigned char_height = (crtc.registers[9].value & 0x1F) + 1u;
    unsigned width = dots * columns, height = vertical_display_end();
    const uint8_t ar10 = attribute.registers[0x10].value;
    bool colour256 = false;
    if (vga_capable()) {
        // The registers count scan lines and dots, not pixels. With 80 columns of 8 dots and 400
        // lines, AR10 bit 6 makes the frame 320 by 200. CR09 bit 7 halves the height on its own
        // account, so with both set it is quartered.
        if (crtc.registers[9].value & 0x80)
            height /= 2;
        if (ar10 & 0x40) {
            width /= 2;
            height /= 2;
            colour256 = true;
        }
    }
    if (!(ar10 & 1)) {
        frame.set_format(uint16_t(width), uint16_t(height), 4);
        render_text(frame, columns, dots, char_height);
        return true;
    }
    const uint8_t planes = attribute.registers[0x12].value & 0x0F;
    const uint8_t depth = colour256 ? 8 : planes == 1 ? 1 : planes == 3 ? 2 : 4;
    // The format has to be set before the renderer runs, which fetches its row pointers from the
    // frame.
    frame.set_format(uint16_t(width), uint16_t(height), depth);
    // The order of the tests matters: 256 colours win over CR17 bit 0, and only when that bit is
    // clear are the interleaved CGA layouts considered.
    if (colour256)
        render_256(frame, width, height);
    else if (crtc.registers[0x17].value & 1)
        render_planar16(frame, width, height);
    else if (depth == 2)
        render_cga4(frame, width, height);
    else
        render_cga2(frame, width, height);
    return true;
}

void vga_hardware_t::update_palette(video_frame_t& frame, unsigned count)
{
    uint32_t colours[256];
    if (!vga_capable()) {
        count = std::min(count, 16u);
        for (unsigned i = 0; i < count; i++) {
            // Bit 4 of the palette register becomes the intensity bit, and bits 3 and 5 are
            // ignored: 14h gives 8 | 4 = 12, light red.
            const uint8_t p = attribute.registers[i].value & 0x3F;
            colours[i] = ega_colours[((p >> 1) & 8) | (p & 7)];
        }
    } else if (count <= 16) {
        const uint8_t ar14 = attribute.registers[0x14].value;
        // AR14 bits 2-3 become DAC index bits 6-7. With AR10 bit 7 set, AR14 bits 0-1 also replace
        // bits 4-5 of the palette register: AR14 = 5 and a register of 3Fh give 64 + 16 + 15 = 95.
        unsigned high = ((ar14 >> 2) & 3) * 64u, mask = 0x3F;
        if (attribute.registers[0x10].value & 0x80) {
            high += (ar14 & 3) * 16u;
            mask = 0x0F;
        }
        for (unsigned i = 0; i < count; i++)
            colours[i] = dac.colour(uint8_t((attribute.registers[i & 0x0F].value & mask) | high));
    } else {
        // 256-colour pixels index the DAC directly and bypass the attribute palette.
        for (unsigned i = 0; i < count; i++)
            colours[i] = dac.colour(uint8_t(i));
    }
    frame.set_palette(0, colours, uint16_t(count));
}

void vga_hardware_t::render_text(video_frame_t& frame, unsigned columns, unsigned dots, unsigned char_height)
{
    update_palette(frame, 16);
    const uint8_t* rom = video_rom_font_area();
    const uint32_t font = char_height == 8 ? video_rom_font_8x8_offset : video_rom_font_8x14_offset;
    const unsigned glyph_size = char_height == 8 ? 8 : 14;
    const bool line_graphics = attribute.registers[0x10].value & 0x04;
    const uint32_t start = start_address();
    // The guest picks the cell size and the frame size apart: draw only what
    // lands inside the frame.
    const unsigned width = frame.width, height = frame.height;
    for (unsigned r = 0; r < 25 && r * char_height < height; r++) {
        const uint32_t row_cell = (r * columns + start) & 0xFFFF;
        for (unsigned c = 0; c < columns && c * dots < width; c++) {
            const uint32_t cell = memory.cell((row_cell + c) & 0xFFFF);
            // Plane 0 holds the character and plane 1 its attribute. The glyph comes from the ROM
            // font, not from display memory.
            const uint8_t character = uint8_t(cell), attr = uint8_t(cell >> 8);
            const uint8_t fg = attr & 0x0F, bg = attr >> 4;
            // The multiplication copies the colour into all eight bytes, one for each pixel.
            const uint64_t fg8 = fg * 0x0101010101010101u, bg8 = bg * 0x0101010101010101u;
            // The ninth column is normally background; for characters C0h-DFh it repeats the
            // glyph's last column so that horizontal lines join between cells.
            const bool ninth = dots == 9 && line_graphics && character >= 0xC0 && character <= 0xDF;
            const unsigned x0 = c * dots, x_count = std::min(dots, width - x0);
            for (unsigned l = 0; l < char_height && r * char_height + l < height; l++) {
                const uint32_t offset = font + character * glyph_size + l;
                const uint8_t bits = offset < video_rom_font_area_size ? rom[offset] : 0xFF;
                uint8_t* out = frame.row(r * char_height + l) + x0;
                // Each byte of the table is 0 or 1, so multiplying by FFh gives 00h or FFh without
                // a carry into its neighbour, a mask that picks foreground or background for each
                // pixel.
                const uint64_t lit = bit_spread[bits] * 0xFF;
                const uint64_t eight = (fg8 & lit) | (bg8 & ~lit);
                // A cell cut off by the right edge copies only the pixels that fit, so nothing is
                // written past the row.
                if (x_count < 8) {
                    std::memcpy(out, &eight, x_count);
                    continue;
                }
                std::memcpy(out, &eight, 8);
                if (x_count == 9)
                    out[8] = ninth && (bits & 1) ? fg : bg;
            }
        }
    }
}

void vga_hardware_t::render_planar16(video_frame_t& frame, unsigned width, unsigned height)
{
    update_palette(frame, 16);
    const unsigned shift = addressing_shift();
    // CR13 counts pairs of fetches: 40 with a shift of 0 gives 80 cells a row, or 640 pixels. The
    // shift scales stride and step alike, so the number of fetches in a row stays the same.
    const uint32_t stride = crtc_offset() << (shift + 1), step = 1u << shift;
    for (unsigned y = 0; y < height; y++) {
        uint32_t i = (start_address() + y * stride) & 0xFFFF;
        uint8_t* out = frame.row(y);
        for (unsigned x = 0; x < width; x += 8, i = (i + step) & 0xFFFF) {
            const uint32_t c = memory.cell(i);
            // Each plane adds one bit to all eight pixels: the bytes of bit_spread are 0 or 1, so
            // shifting by the plane number cannot reach the next pixel.
            const uint64_t eight = bit_spread[c & 0xFF] | bit_spread[(c >> 8) & 0xFF] << 1 |
                                   bit_spread[(c >> 16) & 0xFF] << 2 | bit_spread[c >> 24] << 3;
            std::memcpy(out + x, &eight, 8);
        }
    }
}

void vga_hardware_t::render_256(video_frame_t& frame, unsigned width, unsigned height)
{
    update_palette(frame, 256);
    const unsigned shift = addressing_shift();
    const uint32_t stride = crtc_offset() << (shift + 1), step = 1u << shift;
    for (unsigned y = 0; y < height; y++) {
        // The start address is scaled by the addressing shift here, unlike in render_planar16. A
        // cell then supplies four pixels, plane 0 leftmost.
        uint32_t i = ((start_address_extended() << shift) + y * stride) & 0xFFFF;
        uint8_t* out = frame.row(y);
        for (unsigned x = 0; x < width; x += 4, i = (i + step) & 0xFFFF) {
            const uint32_t c = memory.cell(i);
            std::memcpy(out + x, &c, 4);
        }
    }
}

void vga_hardware_t::render_cga4(video_frame_t& frame, unsigned width, unsigned height)
{
    update_palette(frame, 4);
    // Four pixels take a byte and a bank holds 8 KiB, rounded up: 320 by 200 needs 16000 bytes, so
    // two banks. A bank is 4096 cells, since each cell supplies two bytes. With a half stride of
    // 40, row 3 starts at cell 40 + 4096 = 4136.
    const unsigned banks = std::max((width * height / 4 + 8191) / 8192, 1u);
    const uint32_t half_stride = (crtc_offset() << (addressing_shift() + 1)) / 2;
    // Rows start within 256 Ki cells, as far as the adapter has them (64 Ki
    // on the 256 KiB cards, a million on the Super VGA).
    const uint32_t cell_mask = uint32_t(memory.video_memory.size() / 4) - 1, row_mask = std::min(cell_mask, 0x3FFFFu);
    for (unsigned y = 0; y < height; y++) {
        uint32_t i = ((y / banks) * half_stride + (y % banks) * 4096 + start_address_extended()) & row_mask;
        uint8_t* out = frame.row(y);
        for (unsigned x = 0; x < width; x += 8, i = (i + 1) & cell_mask) {
            const uint32_t c = memory.cell(i);
            for (unsigned b = 0; b < 4; b++) {
                out[x + b] = uint8_t((c >> (6 - 2 * b)) & 3);
                out[x + 4 + b] = uint8_t((c >> (14 - 2 * b)) & 3);
            }
        }
    }
}

void vga_hardware_t::render_cga2(video_frame_t& frame, unsigned width, unsigned height)
{
    update_palette(frame, 2);
    for (unsigned y = 0; y < height; y++) {
        // Even and odd rows lie 2000h cells apart: at a width of 640, row 3 starts at 2000h + 80.
        // Only plane 0 is shown.
        uint32_t i = ((y % 2) * 0x2000 + (y / 2) * (width / 8) + start_address_extended()) & 0xFFFF;
        uint8_t* out = frame.row(y);
        for (unsigned x = 0; x < width; x += 8, i = (i + 1) & 0xFFFF) {
            std::memcpy(out + x, &bit_spread[uint8_t(memory.cell(i))], 8);
        }
    }
}

void vga_hardware_t::copy_linear(uint8_t* destination, uint32_t offset, uint32_t count) const
{
    const uint32_t size = uint32_t(memory.video_memory.size());
    offset %= size;
    while (count) {
        // A run that crosses the end of memory continues at offset 0. With 1 MiB, 640 bytes from
        // FFF00h are copied as 256 and then 384. The memory must not be empty, or the remainder
        // above would divide by zero.
        const uint32_t chunk = std::min(count, size - offset);
        std::memcpy(destination, &memory.video_memory[offset], chunk);
        destination += chunk;
        count -= chunk;
        offset = 0;
    }
}

void vga_hardware_t::render_svga4(video_frame_t& frame, unsigned width, unsigned height)
{
    update_palette(frame, 16);
    const uint32_t mask = uint32_t(memory.video_memory.size()) - 1;  // a power of two
    for (unsigned y = 0; y < height; y++) {
        // The line length is in pixels, two to a byte, with the left one in the high nibble.
        const uint32_t row = start_address_extended() + svga_line_length * y / 2;
        uint8_t* out = frame.row(y);
        for (unsigned x = 0; x < width; x += 2) {
            const uint8_t pair = memory.video_memory[(row + x / 2) & mask];
            out[x] = pair >> 4;
            out[x + 1] = pair & 0x0F;
        }
    }
}

void vga_hardware_t::render_svga8(video_frame_t& frame, unsigned width, unsigned height)
{
    update_palette(frame, 256);
    for (unsigned y = 0; y < height; y++)
        copy_linear(frame.row(y), start_address_extended() + svga_line_length * y, width);
}

void vga_hardware_t::render_svga15(video_frame_t& frame, unsigned width, unsigned height)
{
    for (unsigned y = 0; y < height; y++)
        copy_linear(reinterpret_cast<uint8_t*>(frame.row<uint16_t>(y)),
                    start_address_extended() + 2 * svga_line_length * y, 2 * width);
}

void vga_hardware_t::render_svga16(video_frame_t& frame, unsigned width, unsigned height)
{
    render_svga15(frame, width, height);
    for (unsigned y = 0; y < height; y++) {
        uint16_t* out = frame.row<uint16_t>(y);
        // Blue keeps its five bits, while red and green move down by one, which drops green's
        // lowest bit: F800h becomes 7C00h. This works in place on the raw pixels that
        // render_svga15 has just copied.
        for (unsigned x = 0; x < width; x++)
            out[x] = uint16_t((out[x] & 0x1F) | ((out[x] >> 6) << 5));
    }
}

void vga_hardware_t::render_svga24(video_frame_t& frame, unsigned width, unsigned height)
{
    const uint8_t* bytes = memory.video_memory.data();
    const uint32_t mask = uint32_t(memory.video_memory.size()) - 1;  // a power of two
    for (unsigned y = 0; y < height; y++) {
        const uint32_t row = (start_address_extended() + 3 * svga_line_length * y) & mask;
        uint32_t* out = frame.row<uint32_t>(y);
        // A row that ends within memory is read straight through; one that crosses the end masks
        // each byte's address, so even a single pixel may be split by the wrap.
        if (row + 3 * width <= mask + 1) {
            const uint8_t* in = bytes + row;
            for (unsigned x = 0; x < width; x++, in += 3)
                out[x] = uint32_t(in[0]) << 16 | uint32_t(in[1]) << 8 | in[2];
            continue;
        }
        for (unsigned x = 0; x < width; x++) {
            const uint32_t o = row + 3 * x;
            out[x] = uint32_t(bytes[o & mask]) << 16 | uint32_t(bytes[(o + 1) & mask]) << 8 | bytes[(o + 2) & mask];
        }
    }
}
