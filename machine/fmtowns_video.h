#pragma once

#include <array>
#include <cstdint>
#include <vector>

class system_t;
struct video_frame_t;
namespace i386 {
class i386_t;
}

// The FM Towns display as its graphics BIOS presents it: two pages of
// 256 KiB in 512 KiB of video memory, each with its own mode and palette,
// shown as two layers of which the upper lets the lower show through its
// transparent pixels. Guests write pixels through a window at 8000_0000h,
// scroll through the CRTC start registers and set the rest through the BIOS.
class fmtowns_video_t {
public:
    static constexpr uint32_t vram_size = 0x80000;
    static constexpr uint32_t page_size = 0x40000;
    static constexpr uint32_t window_base = 0x80000000;
    static constexpr uint16_t crtc_index_port = 0x0440;
    static constexpr uint16_t crtc_data_port = 0x0442;

    struct page_t {
        uint8_t mode = 0;
        uint8_t bpp = 0;
        uint16_t width = 0;
        uint16_t height = 0;
        uint16_t line_bytes = 0;
        // 00RRGGBBh, eight bits a component.
        std::array<uint32_t, 256> palette{};
    };

    explicit fmtowns_video_t(system_t& machine);

    void install_io(i386::i386_t& cpu);
    // Far-call entry F01h, on the CPU's registers.
    void gfx_bios();
    // Draws both layers into the frame as 15-bit colour; always a new picture.
    bool render(video_frame_t& frame);

    // The 15-bit frame colour of a palette entry and of a 16-bit pixel.
    static uint16_t palette_colour(uint32_t entry)
    {
        return uint16_t(((entry >> 9) & 0x7C00) | ((entry >> 6) & 0x03E0) | ((entry >> 3) & 0x001F));
    }
    static uint16_t pixel_colour(uint16_t pixel)
    {
        return uint16_t((pixel & 0x001F) | ((pixel >> 5) & 0x03E0) | ((pixel << 5) & 0x7C00));
    }

    // The window: every byte offset is taken modulo 512 KiB.
    uint8_t read_vram(uint32_t address);
    uint16_t read_vram16(uint32_t address);
    uint32_t read_vram32(uint32_t address);
    void write_vram(uint32_t address, uint8_t value);
    void write_vram16(uint32_t address, uint16_t value);
    void write_vram32(uint32_t address, uint32_t value);
    uint8_t read_crtc_index(uint32_t port);
    void write_crtc_index(uint32_t port, uint8_t value);
    uint8_t read_crtc_data(uint32_t port);
    void write_crtc_data(uint32_t port, uint8_t value);

    system_t& system;
    std::vector<uint8_t> vram;
    // Register 1 is the colour that clears a page.
    std::array<uint16_t, 4> colours{};
    uint8_t front_page = 0;
    uint8_t page_enable = 0;
    uint8_t write_page = 0;
    std::array<page_t, 2> pages{};
    uint8_t crtc_index = 0;
    // 11h and 15h: the start addresses of pages 0 and 1, in units of 4 bytes.
    std::array<uint16_t, 32> crtc{};

private:
    template <class V> V load(uint32_t address) const;
    template <class V> void store(uint32_t address, V value);
    void changed();
    void set_palette(page_t& page);
    void clear_page(unsigned page);
    void draw_layer(video_frame_t& frame, unsigned page, bool top) const;
};
