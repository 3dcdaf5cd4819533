/*
 * Carries out the guest's reads and writes of display memory along one of four paths: chain-4,
 * odd/even, sequential or Super VGA. The three standard paths see memory as 4-byte cells with
 * plane p in byte p, so one 32-bit value handles four planes at once. They first turn the address
 * into a window offset and give up when it lies outside the selected window. The sequential path
 * also shares `latch` between reads and later writes. `install_io` must allocate the records
 * before `map` can switch between them.
 */
#include "video/vga_memory.h"

#include "cpu/handler.h"
#include "cpu/i386.h"
#include "video/vga_registers.h"
#include "video/video_system.h"

#include <cstring>

namespace {

// FFh in byte p for every bit p of a plane set.
constexpr uint32_t plane_masks[16] = {
    0x00000000, 0x000000FF, 0x0000FF00, 0x0000FFFF, 0x00FF0000, 0x00FF00FF, 0x00FFFF00, 0x00FFFFFF,
    0xFF000000, 0xFF0000FF, 0xFF00FF00, 0xFF00FFFF, 0xFFFF0000, 0xFFFF00FF, 0xFFFFFF00, 0xFFFFFFFF,
};

uint32_t expand(uint8_t planes)
{
    return plane_masks[planes & 0x0F];
}

uint32_t replicate(uint8_t byte)
{
    return byte * 0x01010101u;
}

// Expects a count of 0 to 7: 01h rotated by 3 gives 20h, and 0 leaves the byte as it is.
uint8_t rotate_right(uint8_t byte, unsigned count)
{
    return uint8_t((byte >> count) | (byte << ((8 - count) & 7)));
}

struct memory_map_t {
    uint32_t base, mask;
};
constexpr memory_map_t memory_maps[4] = {{0xA0000, 0x1FFFF}, {0xA0000, 0xFFFF}, {0xB0000, 0x7FFF}, {0xB8000, 0x7FFF}};

} // namespace

vga_memory_t::vga_memory_t(video_system_t& video_system, vga_sequencer_t& sequencer_file, vga_graphics_t& graphics_file,
                           uint32_t size)
    : video_memory(size), video(video_system), sequencer(sequencer_file), graphics(graphics_file)
{
}

// `i` counts cells, not bytes. Plane 0 lands in the low byte, as `plane_masks` expects, on a
// little-endian host.
uint32_t vga_memory_t::cell(uint32_t i) const
{
    uint32_t value;
    std::memcpy(&value, &video_memory[4 * size_t(i)], 4);
    return value;
}

void vga_memory_t::store_cell(uint32_t i, uint32_t value)
{
    std::memcpy(&video_memory[4 * size_t(i)], &value, 4);
}

int32_t vga_memory_t::window_offset(uint32_t address)
{
    // Bits 2-3 of graphics register 6 choose the window. With choice 3, B8010h gives 10h and
    // A0000h gives -1.
    const memory_map_t& m = memory_maps[(graphics.read(6) >> 2) & 3];
    return (address & ~m.mask) == m.base ? int32_t(address & m.mask) : -1;
}

uint8_t vga_memory_t::map_mask()
{
    return sequencer.read(2) & 0x0F;
}

uint8_t vga_memory_t::chain4_read(uint32_t address)
{
    const int32_t o = window_offset(address);
    if (o < 0)
        return 0xFF;
    const unsigned plane = unsigned(o) & 3;
    // The low two offset bits pick the plane and the rest, not shifted down, the cell: offset 5 is
    // plane 1 of cell 4, byte 17. A plane missing from the map mask reads as 0.
    return map_mask() & (1u << plane) ? video_memory[4 * (unsigned(o) & 0xFFFC) + plane] : 0x00;
}

void vga_memory_t::chain4_write(uint32_t address, uint8_t value)
{
    const int32_t o = window_offset(address);
    if (o < 0)
        return;
    video.frame.request_redraw();
    const unsigned plane = unsigned(o) & 3;
    if (map_mask() & (1u << plane))
        video_memory[4 * (unsigned(o) & 0xFFFC) + plane] = value;
}

uint8_t vga_memory_t::odd_even_read(uint32_t address)
{
    const int32_t o = window_offset(address);
    if (o < 0)
        return 0xFF;
    // Even offsets use planes 0 and 2, odd ones 1 and 3, and the map mask narrows the pair. Offset
    // 3 means cell 1, planes 1 and 3.
    const uint32_t planes = expand(uint8_t(map_mask() & (0x5u << (o & 1))));
    const uint32_t x = cell((unsigned(o) & 0xFFFE) / 2) & planes;
    // ORs the planes that are left into one byte; those masked out add nothing.
    return uint8_t(x | x >> 8 | x >> 16 | x >> 24);
}

void vga_memory_t::odd_even_write(uint32_t address, uint8_t value)
{
    const int32_t o = window_offset(address);
    if (o < 0)
        return;
    video.frame.request_redraw();
    const uint32_t i = (unsigned(o) & 0xFFFE) / 2;
    const uint32_t planes = expand(uint8_t(map_mask() & (0x5u << (o & 1))));
    store_cell(i, (cell(i) & ~planes) | (replicate(value) & planes));
}

uint8_t vga_memory_t::sequential_read(uint32_t address)
{
    const int32_t o = window_offset(address);
    if (o < 0)
        return 0xFF;
    // Loads four planes whichever read mode follows, because later writes merge with the latch.
    latch = cell(unsigned(o) & 0xFFFF);
    if (graphics.read(5) & 0x08) {
        // Colour compare: a bit of `x` is set where a plane that register 7 selects differs from
        // the colour in register 2. Folding and inverting leaves 1 for each matching pixel; with
        // register 7 at 0 every pixel matches, giving FFh.
        const uint32_t x = (latch ^ expand(graphics.read(2))) & expand(graphics.read(7));
        return uint8_t(~(x | x >> 8 | x >> 16 | x >> 24));
    }
    return uint8_t(latch >> (8 * (graphics.read(4) & 3)));
}

void vga_memory_t::sequential_write(uint32_t address, uint8_t value)
{
    const int32_t o = window_offset(address);
    if (o < 0)
        return;
    const uint32_t i = unsigned(o) & 0xFFFF;
    video.frame.request_redraw();
    const uint8_t rotate = graphics.read(3);
    const unsigned count = rotate & 7, function = (rotate >> 3) & 3;
    const uint32_t set_reset = expand(graphics.read(0));
    uint32_t mask = replicate(graphics.read(8));
    uint32_t data = 0, result;
    // The write mode decides what `data` holds: set/reset or the rotated byte per plane (0), the
    // value's low four bits spread over whole planes (2), or set/reset with the rotated byte
    // narrowing the bit mask (3).
    switch (graphics.read(5) & 3) {
    case 0: {
        const uint32_t enabled = expand(graphics.read(1));
        data = (replicate(rotate_right(value, count)) & ~enabled) | (set_reset & enabled);
        break;
    }
    case 1:
        break;
    case 2:
        data = expand(value);
        break;
    default:
        data = set_reset;
        mask &= replicate(rotate_right(value, count));
        break;
    }
    if ((graphics.read(5) & 3) == 1) {
        // Write mode 1 copies the latch past the bit mask and the logic function, so a read
        // followed by a write moves four planes at once.
        result = latch;
    } else {
        // In each function, bits outside `mask` come from the latch rather than from memory, so
        // the guest has to read the cell first to keep them.
        switch (function) {
        case 0: result = (data & mask) | (latch & ~mask); break;
        case 1: result = (data | ~mask) & latch; break;
        case 2: result = (data & mask) | latch; break;
        default: result = (data & mask) ^ latch; break;
        }
    }
    // The map mask applies last, in every write mode: planes left out keep what memory holds.
    const uint32_t planes = expand(map_mask());
    store_cell(i, (cell(i) & ~planes) | (result & planes));
}

// The block is a power of two (4 MiB on the Super VGA), so the index wraps
// inside it whatever the window offsets hold.
uint32_t vga_memory_t::svga_index(uint32_t address) const
{
    // Address bit 16 picks the window, 0 for A0000h and 1 for B0000h. With `svga_window[1]` at
    // 20000h, B0010h reaches byte 20010h.
    return ((address & 0xFFFF) + svga_window[(address >> 16) & 1]) & uint32_t(video_memory.size() - 1);
}

uint8_t vga_memory_t::svga_read(uint32_t address)
{
    return video_memory[svga_index(address)];
}

void vga_memory_t::svga_write(uint32_t address, uint8_t value)
{
    video.frame.request_redraw();
    video_memory[svga_index(address)] = value;
}

void vga_memory_t::install_io(i386::i386_t& cpu)
{
    using self = vga_memory_t;
    // Allocated once and kept, so that a path change just maps another record.
    for (i386::i386_handler_t*& record : records) {
        record = cpu.alloc_handler();
        record->owner = this;
    }
    records[chain4]->set_read8_all<self, &self::chain4_read>()->set_write8_all<self, &self::chain4_write>();
    records[odd_even]->set_read8_all<self, &self::odd_even_read>()->set_write8_all<self, &self::odd_even_write>();
    records[sequential]->set_read8_all<self, &self::sequential_read>()->set_write8_all<self, &self::sequential_write>();
    records[svga]->set_read8_all<self, &self::svga_read>()->set_write8_all<self, &self::svga_write>();
}

void vga_memory_t::map(i386::i386_t& cpu, path_t path)
{
    // Remembered so that `select_memory_handler` can skip a path already in place.
    mapped = path;
    // Covers the full 128 KiB for every path; the standard handlers reject addresses outside a
    // smaller window themselves.
    cpu.map_mmio(0xA0000, 0x20000, records[path], 1);
}
