#pragma once

#include "video/crtc.h"
#include "video/video_device.h"

#include <cstdint>
#include <vector>

// IBM Color Graphics Adapter: a 6845, mode and colour select, 16 KiB seen
// twice in the 32 KiB window at B8000h, and a retrace status port.
class cga_t : public video_device_t {
public:
    cga_t(video_system_t& video_system, uint32_t mode_argument);

    // Binds the memory window and ports, then sets mode 03h.
    void install_io(i386::i386_t& cpu);

    bool render(video_frame_t& frame) override;
    // The end of the retrace asks for a frame.
    void vsync(int on) override;

    uint8_t mmio_read(uint32_t address) { return memory[address & 0x3FFF]; }
    void mmio_write(uint32_t address, uint8_t value);
    // Stored only: the next change of memory or CRTC shows them.
    void write_mode_select(uint32_t, uint8_t value) { mode_select = value; }
    void write_color_select(uint32_t, uint8_t value) { color_select = value; }
    uint8_t read_status(uint32_t);

    m6845_crtc_t crtc;
    uint8_t mode_select = 0;
    uint8_t color_select = 0;
    std::vector<uint8_t> memory;
};
