#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

// The machine's one picture in the adapter's own pixel form. Pixel (x, y) is
// element (y + 8) * pitch + (x + 8): an 8-element margin surrounds the picture.
struct video_frame_t {
    video_frame_t();
    void set_format(uint16_t new_width, uint16_t new_height, uint8_t new_bpp);
    void set_palette(uint8_t first, const uint32_t* colours, uint16_t count);

    uint16_t width = 0;
    uint16_t height = 0;
    uint8_t bpp = 0;
    uint8_t format_bpp = 0;
    uint32_t pitch = 0;
    // The frame lock: the host waits for it, the emulation side only tries it.
    std::recursive_mutex lock;
    std::atomic<bool> redraw_requested{false};
    std::atomic<bool> frame_ready{false};
    std::vector<uint8_t> pixels;
    std::vector<uint32_t> palette;
};
