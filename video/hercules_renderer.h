#pragma once

#include <cstdint>

struct video_frame_t;
class indexed_registers_t;

// Four shades, darkest first, of the green, amber and cyan monitors.
extern const uint32_t hercules_shades[3][4];

// The adapter's own 49.82 Hz sync timing on a 16.257 MHz dot clock, in host
// ticks: 370 lines of 882 dots, 6 lines of vertical sync, 135 dots of
// horizontal sync.
struct hercules_timing_t {
    explicit hercules_timing_t(uint64_t ticks_per_second)
        : frame_period(ticks_per_second * 326340 / 16257000), line_period(ticks_per_second * 882 / 16257000),
          vsync_length(ticks_per_second * 5292 / 16257000), hsync_length(ticks_per_second * 135 / 16257000)
    {
    }
    // Status port bits at host time `now`: bit 0 in horizontal sync, bit 7
    // clear in vertical sync.
    uint8_t status(uint64_t now) const
    {
        return uint8_t((now % line_period < hsync_length ? 0x01 : 0x00) | (now % frame_period < vsync_length ? 0x00 : 0x80));
    }

    uint64_t frame_period, line_period, vsync_length, hsync_length;
};

// Draws the 720x352 picture: 80x25 text in 9x14 cells, or one-bit graphics
// when the switch allows it and the mode asks for it.
void render_hercules(video_frame_t& frame, indexed_registers_t& crtc, uint8_t display_mode,
                     uint8_t configuration_switch, uint8_t monitor, const uint8_t* memory);
