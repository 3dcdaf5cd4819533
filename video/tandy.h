#pragma once

#include "video/crtc.h"
#include "video/tandy_gate_array.h"
#include "video/video_device.h"

#include <cstdint>
#include <vector>

// Tandy 1000 video: a CGA-compatible card with the video gate array and
// 32 KiB at B8000h. Port 3DAh reads the status and takes gate-array indexes.
class tandy_t : public video_device_t {
public:
    tandy_t(video_system_t& video_system, uint32_t mode_argument);

    // Binds the window and ports, then sets mode 03h.
    void install_io(i386::i386_t& cpu);

    bool render(video_frame_t& frame) override;
    void vsync(int on) override;

    uint8_t mmio_read(uint32_t address) { return memory[address & 0x7FFF]; }
    void mmio_write(uint32_t address, uint8_t value);
    void write_mode_select(uint32_t, uint8_t value) { mode_select = value; }
    void write_color_select(uint32_t, uint8_t value) { color_select = value; }
    uint8_t read_status(uint32_t);
    void write_gate_index(uint32_t, uint8_t value) { gate_array.write_index(value); }

    m6845_crtc_t crtc;
    tandy_gate_array_t gate_array;
    uint8_t mode_select = 0;
    uint8_t color_select = 0;
    std::vector<uint8_t> memory;
};
