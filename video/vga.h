#pragma once

#include "video/video_device.h"

#include <cstdint>

// EGA, VGA, MCGA and Super VGA (mode 0 EGA, 1 VGA or MCGA, 3 Super VGA): the machine builds it with its mode argument and has it install
// its ports.
class vga_t : public video_device_t {
public:
    vga_t(video_system_t& video_system, uint32_t mode_argument) : video_device_t(video_system), mode(mode_argument) {}

    void install_io(i386::i386_t&) { calls.push_back("install_io"); }

    const uint32_t mode;
};
