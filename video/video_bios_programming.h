#pragma once

#include "video/video_bios_dac.h"
#include "video/video_bios_modes.h"

#include <cstdint>
#include <vector>

// The port writes of a mode set, in order. An indexed register goes out as
// one 16-bit write of index + value * 100h to its index port.
struct port_write_t {
    uint16_t port;
    uint16_t value;
    uint8_t width; // 8 or 16
    bool operator==(const port_write_t&) const = default;
};

struct mode_programming_t {
    std::vector<port_write_t> writes;
    uint32_t clear_size = 0;
    // BIOS data area values the routine sets: 65h and 66h on CGA and Tandy,
    // 60h (cursor start and end) on EGA and VGA.
    uint8_t mode_control = 0;
    uint8_t colour_select = 0;
    uint16_t cursor_shape = 0;
};

// Hercules and CGA; `crtc_port` is the CRTC index port (BDA 63h).
mode_programming_t program_cga(const mode_parameters_t& entry, uint8_t mode, uint16_t crtc_port);
// Tandy 1000: the CGA registers, then the gate array through 3DAh/3DEh.
mode_programming_t program_tandy(const mode_parameters_t& entry, uint8_t mode, uint16_t crtc_port);
// EGA, VGA and Super VGA, without the DAC; `graphics_base` says whether the
// mode's memory starts at A0000h.
mode_programming_t program_ega_vga(const mode_parameters_t& entry, uint16_t crtc_port, bool graphics_base);
// The DAC entries of a palette: entry + red * 100h to 3C8h, then green and
// blue to 3C9h.
void append_dac_writes(std::vector<port_write_t>& writes, const default_dac_t& dac);
