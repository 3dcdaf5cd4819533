#pragma once

#include "video/crtc.h"
#include "video/hercules_renderer.h"
#include "video/video_device.h"

#include <atomic>
#include <cstdint>
#include <vector>

class config_section_t;

// Hercules monochrome graphics card: a 6845 at 3B4h/3B5h, display mode and
// configuration switch, 64 KiB at B0000h and a status port with its own sync
// timing.
class hercules_t : public video_device_t {
public:
    hercules_t(video_system_t& video_system, uint32_t mode_argument);

    // Binds the window and ports; the card then shows text with video on.
    void install_io(i386::i386_t& cpu);

    bool render(video_frame_t& frame) override;
    void vsync(int on) override;

    uint8_t mmio_read(uint32_t address) { return memory[address & window_mask()]; }
    void mmio_write(uint32_t address, uint8_t value);
    void write_display_mode(uint32_t, uint8_t value);
    void write_configuration_switch(uint32_t, uint8_t value);
    // Sync bits at the host clock's time; every read ends the CPU slice so
    // that polling loops see the clock move.
    uint8_t read_display_status(uint32_t);

    // The "hercmonitor" setting of a section: 2 for exactly "cyan", 1 for
    // exactly "amber", else 0 (green).
    static uint8_t read_monitor_setting(const config_section_t& section);
    // The in-game menu's choice: stored in the game's settings and shown at
    // the next frame. Host main thread; 3 or more is ignored.
    void set_monitor(uint32_t index);

    // 0 green, 1 amber, 2 cyan; the host's menu changes it while the game runs.
    std::atomic<uint8_t> monitor{0};
    uint8_t display_mode = 0;
    uint8_t configuration_switch = 0;
    const hercules_timing_t timing;
    m6845_crtc_t crtc;
    std::vector<uint8_t> memory;

private:
    // Switch bit 1 pages in the upper 32 KiB.
    uint32_t window_mask() const { return configuration_switch & 2 ? 0xFFFF : 0x7FFF; }

    i386::i386_t* cpu = nullptr;
};
