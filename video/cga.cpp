/*
 * Connects a CGA card to the emulated machine: memory and port handlers store what the guest
 * writes, and render passes that state to render_cga. Memory writes request a redraw, and vsync
 * asks the video system for an update.
 */
#include "video/cga.h"

#include "cpu/handler.h"
#include "cpu/i386.h"
#include "board/system.h"
#include "video/cga_renderer.h"

cga_t::cga_t(video_system_t& video_system, uint32_t)
    : video_device_t(video_system), crtc(video_system, video_system.logger("crtc")), memory(0x4000)
{
    bios = make_adapter_bios(video_system, video_bios_kind::cga);
}

void cga_t::install_io(i386::i386_t& cpu)
{
    i386::i386_handler_t* window = cpu.alloc_handler();
    window->owner = this;
    window->set_read8_all<cga_t, &cga_t::mmio_read>()->set_write8_all<cga_t, &cga_t::mmio_write>();
    cpu.map_mmio(0xB8000, 0x8000, window, 1);

    crtc.install_io(cpu, 0x3D4, 0x3D5);
    i386::i386_handler_t* mode = cpu.alloc_handler();
    mode->owner = this;
    mode->set_write8_all<cga_t, &cga_t::write_mode_select>();
    cpu.map_io(0x3D8, 1, mode);
    i386::i386_handler_t* colour = cpu.alloc_handler();
    colour->owner = this;
    colour->set_write8_all<cga_t, &cga_t::write_color_select>();
    cpu.map_io(0x3D9, 1, colour);
    i386::i386_handler_t* status = cpu.alloc_handler();
    status->owner = this;
    status->set_read8_all<cga_t, &cga_t::read_status>();
    cpu.map_io(0x3DA, 1, status);
    // No monochrome CRTC: those ports answer like absent hardware.
    cpu.map_io(0x3B4, 2, &cpu.handlers[i386::record_open_bus]);
    // Comes after the mappings, so the window and ports are in place when the text mode starts.
    if (bios)
        bios->start_text_mode(cpu);
}

void cga_t::mmio_write(uint32_t address, uint8_t value)
{
    video.frame.request_redraw();
    // The low 14 bits select the byte, so B8005h and BC005h both reach offset 5.
    memory[address & 0x3FFF] = value;
}

uint8_t cga_t::read_status(uint32_t)
{
    // Bits 0 and 3 change together, so guest loops waiting on either one see the retrace.
    return video.poll_retrace() ? 0x09 : 0x00;
}

bool cga_t::render(video_frame_t& frame)
{
    render_cga(frame, crtc, mode_select, color_select, memory.data());
    return true;
}

void cga_t::vsync(int on)
{
    if (on == 0)
        video.update(false);
}
