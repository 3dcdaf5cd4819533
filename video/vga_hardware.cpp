/*
 * Ties the adapter's register files, DAC and display memory together and binds them to the guest's
 * ports and memory window. `install_io` builds the access records and maps the first path. After
 * that, a change of the sequencer's memory mode or a Super VGA mode set goes through
 * `select_memory_handler`, which swaps the path. The adapter type decides the memory size and
 * whether the VGA ports exist.
 */
#include "video/vga_hardware.h"

#include "cpu/handler.h"
#include "cpu/i386.h"
#include "video/video_system.h"

#include <algorithm>
#include <mutex>

vga_hardware_t::vga_hardware_t(video_system_t& video_system, zul::logger_t* crtc_log, zul::logger_t* attribute_log,
                               zul::logger_t* sequencer_log, zul::logger_t* graphics_log, zul::logger_t* dac_log,
                               uint32_t adapter_type)
    : video(video_system), type(adapter_type), crtc(video_system, crtc_log, adapter_type),
      attribute(video_system, attribute_log, adapter_type), sequencer(video_system, sequencer_log, adapter_type),
      graphics(video_system, graphics_log, adapter_type), dac(video_system, dac_log),
      memory(video_system, sequencer, graphics, adapter_type == 3 ? 0x400000 : 0x40000)
{
    // The CRTC holds pointers into this object and the callback captures `this`, so the object
    // must stay at one address.
    crtc.latch = &memory.latch;
    crtc.graphics = &graphics;
    crtc.attribute = &attribute;
    sequencer.on_memory_mode_change = [this] { select_memory_handler(false); };
}

void vga_hardware_t::install_io(i386::i386_t& target)
{
    // Both steps come before the first selection: it returns early without a CPU, and mapping
    // needs the records that `memory.install_io` allocates.
    cpu = &target;
    memory.install_io(target);
    select_memory_handler(false);

    if (vga_capable()) {
        attribute.install_io(target, 0x3C0, 0x3C1);
    } else {
        // On the EGA, 3C0h takes both index and data through `write_ega`, and 3C1h is not bound
        // here.
        i386::i386_handler_t* record = target.alloc_handler();
        record->owner = &attribute;
        record->set_write8_all<vga_attribute_t, &vga_attribute_t::write_ega>();
        target.map_io(0x3C0, 1, record);
    }
    sequencer.install_io(target, 0x3C4, 0x3C5);
    graphics.install_io(target, 0x3CE, 0x3CF);
    // The monochrome and colour port pairs both reach this one register file.
    crtc.install_io(target, 0x3B4, 0x3B5);
    crtc.install_io(target, 0x3D4, 0x3D5);
    if (vga_capable()) {
        dac.install_io(target);
    } else {
        // No DAC: the ports answer like absent hardware.
        target.map_io(0x3C7, 3, &target.handlers[i386::record_open_bus]);
    }
    i386::i386_handler_t* misc = target.alloc_handler();
    misc->owner = this;
    misc->set_read8_all<vga_hardware_t, &vga_hardware_t::read_status0>()
        ->set_write8_all<vga_hardware_t, &vga_hardware_t::write_misc_output>();
    target.map_io(0x3C2, 1, misc);
    i386::i386_handler_t* status = target.alloc_handler();
    status->owner = this;
    status->set_read8_all<vga_hardware_t, &vga_hardware_t::read_status1>();
    target.map_io(0x3BA, 1, status);
    target.map_io(0x3DA, 1, status);
}

uint8_t vga_hardware_t::read_status1(uint32_t)
{
    // Makes the next write to 3C0h an index, which guests rely on before they program the
    // attribute registers.
    attribute.flip_flop = false;
    return video.poll_retrace() ? 0x09 : 0x00;
}

void vga_hardware_t::set_svga_mode(uint16_t width, uint16_t height, uint8_t bpp, bool clear)
{
    std::lock_guard hold(video.frame.lock);
    svga_width = width;
    svga_height = height;
    svga_bpp = bpp;
    svga_display_start = 0;
    memory.svga_window[0] = memory.svga_window[1] = 0;
    svga_line_length = width;
    if (clear)
        std::fill(memory.video_memory.begin(), memory.video_memory.end(), 0);
    // Comes after the fields are set, since the selection reads `svga_width`; a width of 0 falls
    // through to the path the sequencer asks for.
    select_memory_handler(true);
}

void vga_hardware_t::set_line_length(uint32_t pixels)
{
    svga_line_length = pixels;
    video.frame.request_redraw();
}

// The Super VGA path is taken for a mode set alone; a later change of the sequencer's memory mode
// selects a standard path.
void vga_hardware_t::select_memory_handler(bool mode_set)
{
    if (!cpu)
        return;
    // Chain-4 outranks the sequential bit: 0Eh gives chain-4 on a VGA but sequential on an EGA,
    // 06h gives sequential and 02h odd/even.
    const uint8_t sr04 = sequencer.registers[4].value;
    vga_memory_t::path_t path = vga_memory_t::odd_even;
    if (mode_set && svga_width)
        path = vga_memory_t::svga;
    else if (sequencer.vga_capable && (sr04 & 0x08))
        path = vga_memory_t::chain4;
    else if (sr04 & 0x04)
        path = vga_memory_t::sequential;
    if (path != memory.mapped)
        memory.map(*cpu, path);
}
