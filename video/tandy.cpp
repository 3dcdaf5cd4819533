/*
 * Routes the guest's memory and port accesses to 32 KiB of display memory, the CRTC, the gate
 * array and two latched mode bytes. Memory writes request a redraw, the end of a retrace asks for
 * an update, and `render` draws from whatever state is then held. The guest reaches none of this
 * until `install_io` has bound the handlers.
 */
#include "video/tandy.h"

#include "cpu/handler.h"
#include "cpu/i386.h"
#include "board/system.h"
#include "video/tandy_renderer.h"

tandy_t::tandy_t(video_system_t& video_system, uint32_t)
    : video_device_t(video_system), crtc(video_system, video_system.logger("crtc")),
      gate_array(video_system, logger), memory(0x8000)
{
    bios = make_adapter_bios(video_system, video_bios_kind::tandy);
}

void tandy_t::install_io(i386::i386_t& cpu)
{
    i386::i386_handler_t* window = cpu.alloc_handler();
    window->owner = this;
    window->set_read8_all<tandy_t, &tandy_t::mmio_read>()->set_write8_all<tandy_t, &tandy_t::mmio_write>();
    // B8000h is a multiple of 8000h, so the low 15 address bits that the handlers keep are the
    // offset: B8123h reaches byte 123h.
    cpu.map_mmio(0xB8000, 0x8000, window, 1);

    crtc.install_io(cpu, 0x3D4, 0x3D5);
    i386::i386_handler_t* mode = cpu.alloc_handler();
    mode->owner = this;
    mode->set_write8_all<tandy_t, &tandy_t::write_mode_select>();
    cpu.map_io(0x3D8, 1, mode);
    i386::i386_handler_t* colour = cpu.alloc_handler();
    colour->owner = this;
    colour->set_write8_all<tandy_t, &tandy_t::write_color_select>();
    cpu.map_io(0x3D9, 1, colour);

    // One record on 3DAh: writes latch the gate-array index, reads give the
    // status. It replaces the index record the gate array binds there.
    gate_array.install_io(cpu, 0x3DA, 0x3DE);
    i386::i386_handler_t* status = cpu.alloc_handler();
    status->owner = this;
    status->set_read8_all<tandy_t, &tandy_t::read_status>()->set_write8_all<tandy_t, &tandy_t::write_gate_index>();
    cpu.map_io(0x3DA, 1, status);
    // The monochrome CRTC ports 3B4h and 3B5h answer as an open bus.
    cpu.map_io(0x3B4, 2, &cpu.handlers[i386::record_open_bus]);
    if (bios)
        bios->start_text_mode(cpu);
}

void tandy_t::mmio_write(uint32_t address, uint8_t value)
{
    video.frame.request_redraw();
    memory[address & 0x7FFF] = value;
}

uint8_t tandy_t::read_status(uint32_t)
{
    // Display-disabled (bit 0) and vertical retrace (bit 3) rise and fall together.
    return video.poll_retrace() ? 0x09 : 0x00;
}

bool tandy_t::render(video_frame_t& frame)
{
    render_tandy(frame, crtc, gate_array, mode_select, color_select, memory.data());
    return true;
}

void tandy_t::vsync(int on)
{
    if (on == 0)
        video.update(false);
}
