#pragma once

#include <cstdint>
#include <vector>

namespace i386 {
class i386_t;
struct i386_handler_t;
}
class video_system_t;
class vga_sequencer_t;
class vga_graphics_t;

// The display memory of the EGA/VGA/MCGA/Super VGA adapter and its four
// guest access paths over A0000h-BFFFFh. Plane p of cell i is byte 4i + p;
// the planar paths use the first 64 Ki cells, the Super VGA path sees the
// block as plain bytes through two 64 KiB windows.
class vga_memory_t {
public:
    enum path_t : uint8_t { chain4, odd_even, sequential, svga, path_count };

    vga_memory_t(video_system_t& video, vga_sequencer_t& sequencer, vga_graphics_t& graphics, uint32_t size);

    uint8_t chain4_read(uint32_t address);
    void chain4_write(uint32_t address, uint8_t value);
    uint8_t odd_even_read(uint32_t address);
    void odd_even_write(uint32_t address, uint8_t value);
    uint8_t sequential_read(uint32_t address);
    void sequential_write(uint32_t address, uint8_t value);
    uint8_t svga_read(uint32_t address);
    void svga_write(uint32_t address, uint8_t value);

    // Builds the four handler records once; `map` then points A0000h-BFFFFh
    // at one of them.
    void install_io(i386::i386_t& cpu);
    void map(i386::i386_t& cpu, path_t path);

    uint32_t cell(uint32_t i) const;

    std::vector<uint8_t> video_memory;
    uint32_t latch = 0;
    uint32_t svga_window[2] = {0, 0};  // byte offsets of A0000h and B0000h
    i386::i386_handler_t* records[path_count] = {};
    path_t mapped = path_count;

private:
    // The offset inside the window GR06 selects, or -1 outside it.
    int32_t window_offset(uint32_t address);
    uint32_t svga_index(uint32_t address) const;
    uint8_t map_mask();
    void store_cell(uint32_t i, uint32_t value);

    video_system_t& video;
    vga_sequencer_t& sequencer;
    vga_graphics_t& graphics;
};
