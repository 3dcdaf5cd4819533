#pragma once

#include "video/vga_hardware.h"
#include "video/video_device.h"

#include <cstdint>

// The display device of the EGA, VGA, MCGA and Super VGA choices; the
// registers, memory paths and renderers are its `hardware`.
class vga_t : public video_device_t {
public:
    // Type 0 EGA, 1 VGA or MCGA, 3 Super VGA.
    vga_t(video_system_t& video_system, uint32_t type);

    // Maps the ports and the A0000h-BFFFFh window, fills in the BIOS data
    // area's display bytes and sets mode 03h.
    void install_io(i386::i386_t& cpu);

    bool render(video_frame_t& frame) override { return hardware.render(frame); }
    // The end of the retrace asks for a frame.
    void vsync(int on) override;

    const uint32_t mode;
    vga_hardware_t hardware;
};
