#pragma once

// The register sets the video BIOS programs for its VGA modes, so that tests
// and benchmarks program the adapter through its ports as a guest would,
// without a BIOS or a machine.

#include "cpu/i386.h"
#include "video/video_bios_modes.h"

#include <algorithm>
#include <cstdint>

namespace vga_test {

// Sequencer 01h-04h, CRTC 00h-18h, attribute 00h-13h, graphics 00h-08h.
struct register_set_t {
    uint8_t sequencer[4];
    uint8_t crtc[25];
    uint8_t attribute[20];
    uint8_t graphics[9];
};

// The set the video BIOS programs for a VGA mode, taken from its mode table.
inline register_set_t bios_register_set(uint8_t mode)
{
    const mode_parameters_t& entry = vga_mode_parameters()[mode];
    register_set_t set;
    std::copy_n(&entry[mode_parameter::sequencer], 4, set.sequencer);
    std::copy_n(&entry[mode_parameter::crtc], 25, set.crtc);
    std::copy_n(&entry[mode_parameter::attribute], 20, set.attribute);
    std::copy_n(&entry[mode_parameter::graphics], 9, set.graphics);
    return set;
}

inline const register_set_t mode_03h = bios_register_set(0x03);
inline const register_set_t mode_04h = bios_register_set(0x04);
inline const register_set_t mode_06h = bios_register_set(0x06);
inline const register_set_t mode_0dh = bios_register_set(0x0D);
inline const register_set_t mode_12h = bios_register_set(0x12);
inline const register_set_t mode_13h = bios_register_set(0x13);

// Sequencer reset around the sequencer writes, CR11 protection off, then
// every register as one 16-bit index + value write.
inline void program_vga(i386::i386_t& cpu, const register_set_t& set)
{
    cpu.port_write<16>(0x3C4, 0x0100);
    for (unsigned i = 0; i < 4; i++)
        cpu.port_write<16>(0x3C4, (i + 1) | set.sequencer[i] << 8);
    cpu.port_write<16>(0x3C4, 0x0300);
    cpu.port_write<16>(0x3D4, 0x0011);
    for (unsigned i = 0; i < 25; i++)
        cpu.port_write<16>(0x3D4, i | set.crtc[i] << 8);
    for (unsigned i = 0; i < 20; i++)
        cpu.port_write<16>(0x3C0, i | set.attribute[i] << 8);
    for (unsigned i = 0; i < 9; i++)
        cpu.port_write<16>(0x3CE, i | set.graphics[i] << 8);
}

} // namespace vga_test
