#include "video/vga.h"

#include "board/bios.h"
#include "board/system.h"

vga_t::vga_t(video_system_t& video_system, uint32_t type)
    : video_device_t(video_system), mode(type),
      hardware(video_system, video_system.logger("crtc"), video_system.logger("vga-attr"),
               video_system.logger("vga-seq"), video_system.logger("vga-gc"), video_system.logger("vga-dac"), type)
{
    const int32_t kind = type == 0 ? video_bios_kind::ega : type == 3 ? video_bios_kind::svga : video_bios_kind::vga;
    bios = make_adapter_bios(video_system, kind, &hardware);
    // Created so that they can be switched on by name like the others;
    // nothing is written to them.
    video_system.logger("vga-read");
    video_system.logger("vga-write");
}

void vga_t::install_io(i386::i386_t& cpu)
{
    hardware.install_io(cpu);
    if (bios_t* pc_bios = video.system ? video.system->bios : nullptr) {
        // EGA switch settings and feature bits; the VGA adds its flag byte,
        // which the mode set below reads.
        pc_bios->bda_write8(0x87, 0x60);
        pc_bios->bda_write8(0x88, 0x00);
        if (mode != 0)
            pc_bios->bda_write8(0x89, 0x01);
    }
    if (bios)
        bios->start_text_mode(cpu);
}

void vga_t::vsync(int on)
{
    if (on == 0)
        video.update(false);
}
