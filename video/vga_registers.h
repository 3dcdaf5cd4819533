#pragma once

#include "video/register_file.h"

#include <cstdint>
#include <functional>

namespace i386 {
class i386_t;
}

// The register files of the EGA, VGA, MCGA and Super VGA adapter. `type` is
// the adapter's: 0 EGA, 1 VGA or MCGA, 3 Super VGA; anything but 0 is
// VGA-capable.

class vga_graphics_t;
class vga_attribute_t;

// CRT controller: 25 registers, 112 on the Super VGA with the extended ones
// behind the CR38/CR39 locks. CR11 bit 7 protects CR00-CR07.
class vga_crtc_t : public indexed_registers_t {
public:
    vga_crtc_t(video_system_t& video, zul::logger_t* logger, uint32_t adapter_type);

    void on_write(uint8_t index) override;
    uint8_t on_read(uint8_t index, uint8_t value) override;

    // The extended read-backs look at the adapter's latch and at the other
    // files; the adapter sets these before it maps any port.
    const uint32_t* latch = nullptr;
    const vga_graphics_t* graphics = nullptr;
    const vga_attribute_t* attribute = nullptr;

    const uint32_t type;
};

// Attribute controller. On the EGA one port takes index and data in turn.
class vga_attribute_t : public indexed_registers_t {
public:
    vga_attribute_t(video_system_t& video, zul::logger_t* logger, uint32_t adapter_type);

    void write_ega(uint32_t port, uint8_t value);

    const uint32_t type;
    bool flip_flop = false;  // false: the next 3C0h write is an index
};

// Sequencer: SR04's addressing bits change the memory handlers; on the Super
// VGA SR08 unlocks SR09-SR1C.
class vga_sequencer_t : public indexed_registers_t {
public:
    vga_sequencer_t(video_system_t& video, zul::logger_t* logger, uint32_t adapter_type);

    // Nothing the sequencer holds is drawn directly: no redraw request.
    void on_write(uint8_t index) override;

    // Called when SR04 bit 2 or 3 changes.
    std::function<void()> on_memory_mode_change;
    const bool vga_capable;
};

// Graphics controller: plain storage that the memory paths read.
class vga_graphics_t : public indexed_registers_t {
public:
    vga_graphics_t(video_system_t& video, zul::logger_t* logger, uint32_t adapter_type);

    const bool vga_capable;
};

// The DAC: 256 entries of red, green and blue, reached one component at a
// time through auto-incrementing positions.
class vga_dac_t {
public:
    vga_dac_t(video_system_t& video, zul::logger_t* logger);

    void write_read_index(uint32_t port, uint8_t value);
    void write_write_index(uint32_t port, uint8_t value);
    void write_index_data(uint32_t port, uint16_t value);
    void write_data(uint32_t port, uint8_t value);
    uint8_t read_data(uint32_t port);
    // 24-bit RRGGBBh colour reduced to the DAC's 6-bit components.
    void set_colour(uint8_t index, uint32_t colour);

    // A component's 8-bit channel: the 6-bit value with its top two bits
    // repeated below; bits 6-7 of the stored byte do not show.
    static uint8_t channel(uint8_t component) { return uint8_t((component << 2) | ((component >> 4) & 3)); }
    // Host colour (red in bits 16-23) of an entry.
    uint32_t colour(uint8_t entry) const
    {
        const uint8_t* c = palette + 3 * entry;
        return uint32_t(channel(c[0])) << 16 | uint32_t(channel(c[1])) << 8 | channel(c[2]);
    }

    // Binds 3C7h, 3C8h and 3C9h.
    void install_io(i386::i386_t& cpu);

    video_system_t& video;
    zul::logger_t* logger;
    uint16_t read_position = 0;   // in components, 0-767
    uint16_t write_position = 0;  // in components, 0-767
    uint8_t palette[768] = {};
};
