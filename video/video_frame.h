#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

// The machine's one picture in the adapter's own pixel form. Pixel (x, y) is
// element (y + 8) * pitch + (x + 8): an 8-element margin surrounds the picture.
//
// Depths 1-8 hold palette indices, with the colour table's entries 256-511
// the dimmed copies of 0-255; depth 16 (format 16 for 5:6:5, 15 for x:5:5:5)
// holds colour values looked up in a 65,536-entry table; depth 32 holds host
// colours (blue in bits 0-7, green 8-15, red 16-23).
struct video_frame_t {
    video_frame_t();
    // Resizes without clearing what stays; an unchanged format returns at
    // once, any change requests a redraw.
    void set_format(uint16_t new_width, uint16_t new_height, uint8_t new_bpp);
    // Entries first, first + 1, ... wrapping at 256, with their dimmed copies.
    void set_palette(uint8_t first, const uint32_t* colours, uint16_t count);
    // The first element of picture row y, in elements of T.
    template <class T = uint8_t>
    T* row(unsigned y)
    {
        return reinterpret_cast<T*>(pixels.data()) + size_t(y + 8) * pitch + 8;
    }
    // A redraw request from the emulation thread. Guest writes come in
    // floods: once the request is up, looking at it is far cheaper than
    // another locked exchange, and only that thread takes it down.
    void request_redraw()
    {
        if (!redraw_requested.load(std::memory_order_relaxed))
            redraw_requested.exchange(true);
    }
    // Each channel v becomes (2v + 3) / 5 with its lowest bit cleared.
    static uint32_t dimmed(uint32_t colour)
    {
        uint32_t result = 0;
        for (unsigned shift = 0; shift < 24; shift += 8) {
            const uint32_t v = (colour >> shift) & 0xFF;
            result |= (((2 * v + 3) / 5) & ~1u) << shift;
        }
        return result;
    }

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
