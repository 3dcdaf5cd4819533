#pragma once

#include "video/vga_memory.h"
#include "video/vga_registers.h"

#include <cstdint>

struct video_frame_t;

// The programmable state of the EGA/VGA/MCGA/Super VGA adapter (type 0 EGA,
// 1 VGA or MCGA, 3 Super VGA): its register files, DAC, display memory and
// Super VGA mode, with the renderers that draw a frame from them.
class vga_hardware_t {
public:
    vga_hardware_t(video_system_t& video, zul::logger_t* crtc_log, zul::logger_t* attribute_log,
                   zul::logger_t* sequencer_log, zul::logger_t* graphics_log, zul::logger_t* dac_log,
                   uint32_t adapter_type);
    vga_hardware_t(const vga_hardware_t&) = delete;
    vga_hardware_t& operator=(const vga_hardware_t&) = delete;

    // Maps the register, DAC and miscellaneous output ports and the memory
    // window (the status ports belong to the adapter).
    void install_io(i386::i386_t& cpu);
    // Maps the access path the sequencer (or, for a mode set, the Super VGA
    // mode) asks for, when it is not mapped already.
    void select_memory_handler(bool mode_set);

    // Enters a Super VGA mode (a zero width returns to the standard modes),
    // under the frame lock so that the host never converts a half-set mode.
    void set_svga_mode(uint16_t width, uint16_t height, uint8_t bpp, bool clear);
    void set_line_length(uint32_t pixels);

    uint8_t read_status0(uint32_t) { return 0x00; }
    // 09h in vertical retrace; every read also resets the attribute
    // flip-flop.
    uint8_t read_status1(uint32_t);
    void write_misc_output(uint32_t, uint8_t value) { misc_output = value; }

    bool render(video_frame_t& frame);

    // Derived geometry.
    uint32_t start_address() const;
    uint32_t start_address_extended() const;
    uint32_t crtc_offset() const;
    uint32_t vertical_display_end() const;  // displayed lines
    unsigned addressing_shift() const;

    // Prints the decoded CRTC, attribute, sequencer and graphics state.
    void dump_state() const;

    void update_palette(video_frame_t& frame, unsigned count);
    void render_text(video_frame_t& frame, unsigned columns, unsigned dots, unsigned char_height);
    void render_planar16(video_frame_t& frame, unsigned width, unsigned height);
    void render_256(video_frame_t& frame, unsigned width, unsigned height);
    void render_cga4(video_frame_t& frame, unsigned width, unsigned height);
    void render_cga2(video_frame_t& frame, unsigned width, unsigned height);
    void render_svga4(video_frame_t& frame, unsigned width, unsigned height);
    void render_svga8(video_frame_t& frame, unsigned width, unsigned height);
    void render_svga15(video_frame_t& frame, unsigned width, unsigned height);
    void render_svga16(video_frame_t& frame, unsigned width, unsigned height);
    void render_svga24(video_frame_t& frame, unsigned width, unsigned height);

    video_system_t& video;
    const uint32_t type;
    vga_crtc_t crtc;
    vga_attribute_t attribute;
    vga_sequencer_t sequencer;
    vga_graphics_t graphics;
    vga_dac_t dac;
    vga_memory_t memory;

    // The Super VGA mode; all zero in the standard modes.
    uint16_t svga_width = 0;
    uint16_t svga_height = 0;
    uint8_t svga_bpp = 0;
    uint32_t svga_display_start = 0;
    uint32_t svga_line_length = 0;  // logical line length in pixels
    uint8_t misc_output = 0;

private:
    bool vga_capable() const { return type != 0; }

    i386::i386_t* cpu = nullptr;
    // Copies `count` bytes of the Super VGA block from `offset`, wrapping at
    // its end.
    void copy_linear(uint8_t* destination, uint32_t offset, uint32_t count) const;
};
