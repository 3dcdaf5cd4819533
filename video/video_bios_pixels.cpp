// Pixel services and the graphics-mode scroll.

#include "video/video_bios.h"

#include "board/bios.h"
#include "video/vesa_modes.h"
#include "video/vga_hardware.h"
#include "video/video_bios_access.h"
#include "video/video_system.h"

#include <algorithm>

using namespace video_bios_access;

namespace {

// Index in the low byte for 3CEh, value in the high byte for 3CFh.
void graphics_register(i386::i386_t& cpu, uint8_t index, uint8_t value)
{
    cpu.port_write<16>(0x3CE, index | uint32_t{value} << 8);
}

// Locates one pixel in a packed byte: shift the byte right by `shift`, then apply `mask`, to get
// its colour.
struct interleaved_pixel_t {
    uint32_t address;
    unsigned shift;
    uint8_t mask; // the pixel's field, before the shift
};

interleaved_pixel_t interleaved_pixel(uint32_t page, uint32_t width, uint32_t depth, uint32_t banks, uint16_t x,
                                      uint16_t y)
{
    // `line` counts pixels within a bank, where only every `banks`-th scan line is stored. For
    // width 320, depth 2, two banks, x=5 and y=3 it is 325, so the byte is page + 2000h + 81 and
    // the shift is 4. The leftmost pixel sits in the highest bits.
    const uint32_t line = width * (y / banks) + x;
    const uint32_t bank = page + (y % banks) * 0x2000;
    if (depth == 2)
        return {bank + line / 4, (3u - (x & 3)) * 2, 0x03};
    if (depth == 4)
        return {bank + line / 2, x & 1 ? 0u : 4u, 0x0F};
    return {bank + line / 8, 7u - (x & 7), 0x01};
}

} // namespace

void video_bios_t::write_pixel(i386::i386_t& cpu, uint16_t x, uint16_t y, uint8_t colour, bool xor_colour)
{
    const uint32_t page = bios.bda_read16(0x4E);
    if (info.model == mode_model::planar) {
        // Eight pixels share an address: at width 640, x=10, y=2 gives byte 161 and the bit mask
        // 20h.
        const uint32_t address = 0xA0000 + page + (info.width * y + x) / 8;
        graphics_register(cpu, 0x02, 0x0F);
        // 18h makes the adapter XOR the data with its latches and 00h replaces. Write mode 2, set
        // below, spreads the low four bits of the colour over the four planes.
        graphics_register(cpu, 0x03, xor_colour ? 0x18 : 0x00);
        graphics_register(cpu, 0x04, 0x00);
        graphics_register(cpu, 0x05, 0x02);
        graphics_register(cpu, 0x08, uint8_t(0x80 >> (x & 7)));
        // The read is needed for its side effect: it fills the latches, from which the seven
        // pixels outside the bit mask are written back unchanged.
        read<8>(cpu, address);
        write<8>(cpu, address, colour);
        return;
    }
    if (info.depth == 8 && svga && svga->svga_width) {
        svga_pixel(x, y) = colour;
        // The store bypasses the memory window, so the redraw has to be requested explicitly.
        svga->video.frame.request_redraw();
        return;
    }
    if (info.depth == 8) {
        write<8>(cpu, 0xA0000 + page + info.width * y + x, colour);
        return;
    }
    const interleaved_pixel_t pixel = interleaved_pixel(0xB8000 + page, info.width, info.depth, banks(), x, y);
    const uint8_t mask = uint8_t(pixel.mask << pixel.shift);
    const uint8_t value = uint8_t((colour & pixel.mask) << pixel.shift);
    const uint8_t old = uint8_t(read<8>(cpu, pixel.address));
    // `value` is zero outside the pixel's field, so XOR leaves the neighbours alone. With old FFh,
    // mask 30h and value 20h, replacing gives EFh and XOR gives DFh.
    write<8>(cpu, pixel.address, xor_colour ? old ^ value : (old & ~mask) | value);
}

uint8_t video_bios_t::read_pixel(i386::i386_t& cpu, uint16_t x, uint16_t y)
{
    const uint32_t page = bios.bda_read16(0x4E);
    if (info.model == mode_model::planar) {
        const uint32_t address = 0xA0000 + page + (info.width * y + x) / 8;
        // 02h leaves the read mode at 0, in which a read returns the single plane selected by
        // register 04h. One read per plane then builds the colour bit by bit: planes 2 and 0 set
        // give 05h.
        graphics_register(cpu, 0x05, 0x02);
        uint8_t colour = 0;
        for (int plane = 3; plane >= 0; --plane) {
            graphics_register(cpu, 0x04, uint8_t(plane));
            const uint8_t bits = uint8_t(read<8>(cpu, address));
            colour |= uint8_t(((bits >> (7 - (x & 7))) & 1) << plane);
        }
        return colour;
    }
    if (info.depth == 8 && svga && svga->svga_width)
        return svga_pixel(x, y);
    if (info.depth == 8)
        return uint8_t(read<8>(cpu, 0xA0000 + page + info.width * y + x));
    const interleaved_pixel_t pixel = interleaved_pixel(0xB8000 + page, info.width, info.depth, banks(), x, y);
    return uint8_t(read<8>(cpu, pixel.address) >> pixel.shift & pixel.mask);
}

void video_bios_t::scroll_graphics(i386::i386_t& cpu, uint8_t left, uint8_t top, uint8_t right, uint8_t bottom,
                                   int lines)
{
    const uint32_t rows = last_row() + 1u;
    // These tests also protect the divisions below: zero columns always fails the `left` test, and
    // a height above the last row makes each character at least one line high.
    if (left > right || top > bottom || columns() <= left || last_row() < top || info.height <= last_row())
        return;
    const uint8_t last = std::min(bottom, last_row());
    // The right edge is clamped to the screen, so right=255 with left=0 in a 40-column mode means
    // 40 cells.
    const uint32_t cells = std::min<uint32_t>(right, columns() - 1) - left + 1;
    const uint32_t char_height = info.height / rows;
    const uint32_t cell_width = info.width / columns();
    const uint32_t start_page = info.base + bios.bda_read16(0x4E);

    // With a VESA mode active, the picture is moved directly in adapter memory instead of through
    // the window.
    if (svga && svga->svga_width) {
        scroll_svga_window(left, cells * cell_width, char_height, top, last, lines);
        return;
    }
    if (info.model == mode_model::planar) {
        // One bit per pixel in each of the four planes.
        const uint32_t cell_bytes = cell_width / 8;
        scroll_planar_window(cpu, start_page + cell_bytes * left, info.width / 8u, cells * cell_bytes, char_height,
                             top, last, lines);
        return;
    }

    const uint32_t bank_count = banks();
    const uint32_t line_bytes = info.width * info.depth / 8u;
    const uint32_t cell_bytes = cell_width * info.depth / 8;
    const uint32_t window_bytes = cells * cell_bytes;
    const uint32_t start = start_page + cell_bytes * left;
    const auto scan_line = [&](uint32_t y) { return start + (y % bank_count) * 0x2000 + (y / bank_count) * line_bytes; };
    for_each_scrolled_row(top, last, lines, [&](int row, int source, bool copy) {
        for (uint32_t k = 0; k == 0 || k < char_height; ++k) {
            const uint32_t destination = scan_line(row * char_height + k);
            const uint32_t from = copy ? scan_line(source * char_height + k) : 0;
            uint32_t i = 0;
            // Moves four bytes at a time and finishes with single bytes: a 6-byte window takes one
            // 32-bit access and two 8-bit ones.
            for (; i + 4 <= window_bytes; i += 4)
                write<32>(cpu, destination + i, copy ? read<32>(cpu, from + i) : 0);
            for (; i < window_bytes; ++i)
                write<8>(cpu, destination + i, copy ? read<8>(cpu, from + i) : 0);
        }
    });
}

// A Super VGA picture lies in the adapter's memory far past the 64 KiB
// window at A0000h, so its pixels are reached there, as through a linear
// frame buffer, at the adapter's logical line length.
uint8_t& video_bios_t::svga_pixel(uint16_t x, uint16_t y)
{
    std::vector<uint8_t>& memory = svga->memory.video_memory;
    // One byte per pixel is assumed, so callers come here only at depth 8. The returned reference
    // serves both reading and writing; a writer must request the redraw itself. The mask works
    // only while the memory size is a power of two.
    const uint32_t offset = bios.bda_read16(0x4E) + uint32_t{y} * svga->svga_line_length + x;
    return memory[offset & (memory.size() - 1)];
}

// A Super VGA picture lies in the adapter's memory far past the 64 KiB
// window at A0000h: its lines are moved there directly, as through a linear
// frame buffer, at the adapter's logical line length, wrapping inside the
// memory as the windows do.
void video_bios_t::scroll_svga_window(uint8_t left, uint32_t window_pixels, uint32_t char_height, uint8_t top,
                                      uint8_t bottom, int lines)
{
    std::vector<uint8_t>& memory = svga->memory.video_memory;
    const uint32_t mask = uint32_t(memory.size()) - 1;  // a power of two
    // Line and window lengths in bytes follow the storage depth, not `info.depth` itself.
    const uint32_t depth = vesa_storage_depth(info.depth);
    const uint32_t line_bytes = svga->svga_line_length * depth / 8;
    const uint32_t window_bytes = window_pixels * depth / 8;
    // Turns the left column into bytes: 640 pixels over 80 columns at 8 bits puts column 10 at
    // byte 80.
    const uint32_t start = bios.bda_read16(0x4E) + info.width / columns() * left * depth / 8;
    svga->video.frame.request_redraw();
    for_each_scrolled_row(top, bottom, lines, [&](int row, int source, bool copy) {
        for (uint32_t k = 0; k == 0 || k < char_height; ++k) {
            const uint32_t destination = start + (row * char_height + k) * line_bytes;
            // For a cleared row `source` may be negative and this offset meaningless; it is then
            // never used.
            const uint32_t from = start + (source * char_height + k) * line_bytes;
            for (uint32_t i = 0; i < window_bytes; ++i)
                memory[(destination + i) & mask] = copy ? memory[(from + i) & mask] : 0x00;
        }
    });
}

// A copy moves all four planes through the latches (read the source, write
// mode 1); vacated lines are written as 00h with write mode 0 over every bit.
void video_bios_t::scroll_planar_window(i386::i386_t& cpu, uint32_t start, uint32_t line_bytes,
                                        uint32_t window_bytes, uint32_t char_height, uint8_t top, uint8_t bottom,
                                        int lines)
{
    // Enables all four planes for writing through sequencer register 02h.
    cpu.port_write<16>(0x3C4, 0x0F02);
    // FFh is no write mode, so the first `select` always programs the registers; later calls do so
    // only when copying and clearing alternate.
    uint8_t write_mode = 0xFF;
    const auto select = [&](uint8_t wanted) {
        if (wanted == write_mode)
            return;
        write_mode = wanted;
        graphics_register(cpu, 0x05, wanted);
        // Write mode 1 stores the latches as they are, so set/reset, the logic function and the
        // bit mask matter only for mode 0. They are set here because `write_pixel` leaves its own
        // values behind.
        if (wanted == 0) {
            graphics_register(cpu, 0x01, 0x00);
            graphics_register(cpu, 0x03, 0x00);
            graphics_register(cpu, 0x08, 0xFF);
        }
    };
    for_each_scrolled_row(top, bottom, lines, [&](int row, int source, bool copy) {
        select(copy ? 0x01 : 0x00);
        for (uint32_t k = 0; k == 0 || k < char_height; ++k) {
            const uint32_t destination = start + (row * char_height + k) * line_bytes;
            const uint32_t from = start + (source * char_height + k) * line_bytes;
            // The latches hold one address at a time, so each read must come directly before its
            // write. In a copy the written 00h is ignored; in a clear it is the data stored.
            for (uint32_t i = 0; i < window_bytes; ++i) {
                if (copy)
                    read<8>(cpu, from + i);
                write<8>(cpu, destination + i, 0x00);
            }
        }
    });
}
