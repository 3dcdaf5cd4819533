#pragma once

#include "video/video_bios_mode_info.h"
#include "video/video_bios_modes.h"
#include "video/video_bios_programming.h"

#include <cstdint>
#include <memory>

namespace i386 {
class i386_t;
}
namespace zul {
struct logger_t;
}
class bios_t;
class system_t;
class vga_hardware_t;
class video_system_t;

// The INT 10h video BIOS that every display adapter owns and hands its
// INT 10h calls to. It reaches the adapter only through its ports and memory
// windows, as guest code would; the Super VGA mode, window and line-length
// services alone call the adapter directly. It keeps the standard BIOS data
// area fields through the machine's `bios_t`, never changes the guest's
// flags, and maps the video ROM at C000:0000.
class video_bios_t {
public:
    // `svga` is the adapter the VESA services drive (Super VGA kind only).
    video_bios_t(system_t& machine, int32_t kind, vga_hardware_t* svga = nullptr);
    video_bios_t(const video_bios_t&) = delete;
    video_bios_t& operator=(const video_bios_t&) = delete;

    // Serves one INT 10h call on the CPU's registers.
    void int10(i386::i386_t& cpu);
    // The adapters' last step of start-up: AX = 0003h and INT 10h.
    void start_text_mode(i386::i386_t& cpu);

    // AH=00h.
    void set_mode(i386::i386_t& cpu);
    // Moves the text window (lines < 0 up, > 0 down, 0 clears it).
    void scroll_text(i386::i386_t& cpu, uint8_t left, uint8_t top, uint8_t right, uint8_t bottom, uint8_t attribute,
                     int lines);
    void scroll_graphics(i386::i386_t& cpu, uint8_t left, uint8_t top, uint8_t right, uint8_t bottom, int lines);
    void write_pixel(i386::i386_t& cpu, uint16_t x, uint16_t y, uint8_t colour, bool xor_colour);
    uint8_t read_pixel(i386::i386_t& cpu, uint16_t x, uint16_t y);
    // The default palette of `mode`, unless BDA 89h asks for none.
    void load_default_dac(i386::i386_t& cpu, uint8_t mode);

    // AX=1130h and AX=1A00h.
    void get_font_info(i386::i386_t& cpu);
    void get_display_combination(i386::i386_t& cpu);

    // VESA 4F01h, 4F02h (mode in BX) and 4F06h.
    void vbe_get_info(i386::i386_t& cpu);
    void vbe_get_mode_info(i386::i386_t& cpu);
    void vbe_set_mode(i386::i386_t& cpu);
    void vbe_scanline_length(i386::i386_t& cpu);

    // The ROM window's read handler.
    uint8_t read_bios(uint32_t address);

    const int32_t kind;
    system_t& machine;
    zul::logger_t* log;
    bios_t& bios;
    vga_hardware_t* const svga;
    // The current mode's register parameter entry and mode information.
    const mode_parameters_t* parameters;
    mode_info_t info;

private:
    void set_cursor_shape(i386::i386_t& cpu);
    void set_cursor_position(i386::i386_t& cpu);
    void get_cursor(i386::i386_t& cpu);
    void select_page(i386::i386_t& cpu);
    void scroll(i386::i386_t& cpu, bool down);
    void read_character(i386::i386_t& cpu);
    void write_characters(i386::i386_t& cpu, bool with_attribute);
    void teletype(i386::i386_t& cpu);
    void get_state(i386::i386_t& cpu);

    void colour_select(i386::i386_t& cpu);
    void palette(i386::i386_t& cpu);
    void character_generator(i386::i386_t& cpu);
    void alternate_select(i386::i386_t& cpu);
    void display_combination(i386::i386_t& cpu);
    void vesa(i386::i386_t& cpu);

    void replay(i386::i386_t& cpu, const std::vector<port_write_t>& writes);
    void crtc_write(i386::i386_t& cpu, uint8_t index, uint8_t value);
    // CR0E/CR0F from a cursor position of the active page.
    void program_cursor(i386::i386_t& cpu, uint8_t row, uint8_t column);
    // Clears the whole cursor table and page state of a fresh mode.
    void reset_pages();
    // The byte address of the cell at (row, column) of the active page.
    uint32_t text_cell(uint8_t row, uint8_t column) const;
    uint16_t cursor_of(uint8_t page);
    uint8_t columns() const { return (*parameters)[mode_parameter::columns]; }
    uint8_t last_row() const { return (*parameters)[mode_parameter::rows_minus_one]; }
    bool text_mode() const { return info.model == mode_model::text; }
    // The 2000h-byte banks of the interleaved graphics modes.
    uint32_t banks() const;
    void scroll_planar_window(i386::i386_t& cpu, uint32_t start, uint32_t line_bytes, uint32_t window_bytes,
                              uint32_t char_height, uint8_t top, uint8_t bottom, int lines);
    // The byte of an 8-bit Super VGA pixel in the adapter's memory.
    uint8_t& svga_pixel(uint16_t x, uint16_t y);
    void scroll_svga_window(uint8_t left, uint32_t window_pixels, uint32_t char_height, uint8_t top, uint8_t bottom,
                            int lines);
    // Calls visit(row, source, copy) for the rows top..bottom of a window
    // moved by `lines` (up when negative): bottom up for a move down, so that
    // every source row is read before it is overwritten. `copy` is false for
    // a row that is cleared: its source lies outside the window, or `lines`
    // is 0.
    template <class visit_t>
    static void for_each_scrolled_row(int top, int bottom, int lines, visit_t visit)
    {
        const int step = lines > 0 ? -1 : 1;
        for (int row = lines > 0 ? bottom : top; row >= top && row <= bottom; row += step) {
            const int source = row - lines;
            visit(row, source, lines != 0 && source >= top && source <= bottom);
        }
    }
};

// The BIOS of an adapter of a machine with a PC BIOS; none for a video
// system without one (the host's own, and adapters tested alone).
std::unique_ptr<video_bios_t> make_adapter_bios(video_system_t& video, int32_t kind, vga_hardware_t* svga = nullptr);
