/*
 * Gives the adapter's registers their side effects: write masks that open and close as lock
 * registers change, read-backs computed from other state, and the colour table behind the DAC
 * ports. The constructors choose which bits notify, and on_write then derives the masks from the
 * stored values, so no lock state is kept apart from the registers. The CRT controller reaches the
 * latch and the graphics and attribute files through pointers; the DAC keeps its own positions and
 * asks the frame for a redraw.
 */
#include "video/vga_registers.h"

#include "cpu/handler.h"
#include "cpu/i386.h"
#include "video/video_system.h"

vga_crtc_t::vga_crtc_t(video_system_t& video_system, zul::logger_t* channel, uint32_t adapter_type)
    : indexed_registers_t(video_system, adapter_type == 3 ? 112 : 25, "VGA.CRTC", channel), type(adapter_type)
{
    for (indexed_register_t& r : registers)
        r.notify_mask = 0xFF;
    if (type != 3)
        return;
    registers[0x22].read_hook = registers[0x24].read_hook = registers[0x26].read_hook = 1;
    // The chip's identification and configuration defaults, stored before
    // the locks close.
    static const std::pair<uint8_t, uint8_t> defaults[] = {
        {0x2D, 0x88}, {0x2E, 0x11}, {0x2F, 0x41}, {0x30, 0xE1}, {0x36, 0x1E}, {0x37, 0x00}, {0x40, 0x30},
    };
    for (const auto& [index, value] : defaults)
        write(index, value);
    // CR38 is left out because it is the first key: with its mask closed too, no guest write could
    // open the rest.
    for (unsigned i = 0x20; i < 0x70; i++)
        if (i != 0x38)
            registers[i].write_mask = 0;
}

void vga_crtc_t::on_write(uint8_t i)
{
    if (type == 3 && (i == 0x38 || i == 0x39)) {
        // Both keys are evaluated again when either changes. With CR38 at 48h, A0h in CR39 opens
        // CR40-CR6F, and A5h opens those as well as CR36 and CR37. Closing CR38 shuts all three
        // groups but leaves the value in CR39, so reopening it brings the deeper locks back as
        // they were.
        const uint8_t cr38 = registers[0x38].value, cr39 = registers[0x39].value;
        const bool unlock1 = (cr38 & 0xCC) == 0x48;
        const bool unlock2 = unlock1 && (cr39 & 0xF0) == 0xA0;
        const bool unlock3 = unlock1 && cr39 == 0xA5;
        for (uint8_t r : {0x31, 0x32, 0x33, 0x34, 0x35, 0x39})
            registers[r].write_mask = unlock1 ? 0xFF : 0x00;
        for (unsigned r = 0x40; r < 0x70; r++)
            registers[r].write_mask = unlock2 ? 0xFF : 0x00;
        registers[0x36].write_mask = unlock3 ? 0xFC : 0x00;
        registers[0x37].write_mask = unlock3 ? 0xFF : 0x00;
    } else if (i == 0x11) {
        const bool protect = registers[0x11].value & 0x80;
        for (unsigned r = 0; r < 7; r++)
            registers[r].write_mask = protect ? 0x00 : 0xFF;
        // The line compare bit stays writable under protection.
        registers[7].write_mask = protect ? 0x10 : 0xFF;
    }
    indexed_registers_t::on_write(i);
}

uint8_t vga_crtc_t::on_read(uint8_t i, uint8_t)
{
    switch (i) {
    case 0x22: {
        // GR04 picks the latch byte. Masking the shift with 31 keeps it below the width of the
        // latch: a stored 5 gives 40 & 31 = 8, which is plane 1.
        const unsigned plane = graphics ? graphics->registers[4].value : 0;
        return uint8_t((latch ? *latch : 0) >> ((8 * plane) & 31));
    }
    case 0x24:
    case 0x26: {
        // Bit 7 set means that the next attribute write is an index: index 10h reads as 90h then,
        // and as 10h while data is awaited. With no attribute file the result is 80h.
        const uint8_t index_bits = attribute ? uint8_t(attribute->index & 0x1F) : 0;
        return attribute && attribute->flip_flop ? index_bits : uint8_t(index_bits | 0x80);
    }
    default:
        return 0xFF;
    }
}

vga_attribute_t::vga_attribute_t(video_system_t& video_system, zul::logger_t* channel, uint32_t adapter_type)
    : indexed_registers_t(video_system, 22, "VGA.Attr", channel), type(adapter_type)
{
    for (indexed_register_t& r : registers)
        r.notify_mask = 0xFF;
}

void vga_attribute_t::write_ega(uint32_t, uint8_t value)
{
    if (flip_flop)
        write_data(value);
    else
        write_index(value);
    flip_flop = !flip_flop;
}

vga_sequencer_t::vga_sequencer_t(video_system_t& video_system, zul::logger_t* channel, uint32_t adapter_type)
    : indexed_registers_t(video_system, adapter_type == 3 ? 29 : 5, "VGA.Seq", channel), vga_capable(adapter_type != 0)
{
    registers[4].notify_mask = 0x0C;
    if (adapter_type != 3)
        return;
    // on_write compares just the low nibble with 6, so only these bits need to notify.
    registers[8].notify_mask = 0x0F;
    for (unsigned i = 9; i < 29; i++)
        registers[i].write_mask = 0;
}

void vga_sequencer_t::on_write(uint8_t i)
{
    if (i == 8) {
        const uint8_t mask = (registers[8].value & 0x0F) == 6 ? 0xFF : 0x00;
        for (unsigned r = 9; r < registers.size(); r++)
            registers[r].write_mask = mask;
    } else if (i == 4 && on_memory_mode_change) {
        on_memory_mode_change();
    }
}

vga_graphics_t::vga_graphics_t(video_system_t& video_system, zul::logger_t* channel, uint32_t adapter_type)
    : indexed_registers_t(video_system, 9, "VGA.GC", channel), vga_capable(adapter_type != 0)
{
}

vga_dac_t::vga_dac_t(video_system_t& video_system, zul::logger_t* channel) : video(video_system), logger(channel) {}

void vga_dac_t::write_read_index(uint32_t, uint8_t value)
{
    // The largest index, 255, gives 765, so the position stays within the 768 components and
    // starts on a red one.
    read_position = uint16_t(3 * value);
}

void vga_dac_t::write_write_index(uint32_t, uint8_t value)
{
    write_position = uint16_t(3 * value);
}

void vga_dac_t::write_index_data(uint32_t port, uint16_t value)
{
    // The low byte is the index and the high byte the first component. The index must go first,
    // because write_data uses and advances the position it sets.
    write_write_index(port, uint8_t(value));
    write_data(port, uint8_t(value >> 8));
}

void vga_dac_t::write_data(uint32_t, uint8_t value)
{
    // An unchanged component costs no redraw, but the position still advances below, or the
    // components that follow would land in the wrong slots.
    if (write_position < 768 && palette[write_position] != value) {
        palette[write_position] = value;
        video.frame.request_redraw();
    }
    write_position = uint16_t((write_position + 1) % 768);
}

uint8_t vga_dac_t::read_data(uint32_t)
{
    const uint8_t value = read_position < 768 ? palette[read_position] : 0xFF;
    read_position = uint16_t((read_position + 1) % 768);
    return value;
}

void vga_dac_t::set_colour(uint8_t index, uint32_t colour)
{
    // Each channel keeps its top six bits: AAh is stored as 2Ah, which channel() expands to AAh
    // again.
    palette[3 * index] = uint8_t((colour >> 18) & 0x3F);
    palette[3 * index + 1] = uint8_t((colour >> 10) & 0x3F);
    palette[3 * index + 2] = uint8_t((colour & 0xFF) >> 2);
    video.frame.request_redraw();
}

void vga_dac_t::install_io(i386::i386_t& cpu)
{
    i386::i386_handler_t* read_index = cpu.alloc_handler();
    // The handlers hold a plain pointer to this object, so it must not move or go away while the
    // ports are mapped.
    read_index->owner = this;
    read_index->set_write8_all<vga_dac_t, &vga_dac_t::write_read_index>();
    cpu.map_io(0x3C7, 1, read_index);

    i386::i386_handler_t* write_index = cpu.alloc_handler();
    write_index->owner = this;
    write_index->set_write8_all<vga_dac_t, &vga_dac_t::write_write_index>()
        ->set_write16<vga_dac_t, &vga_dac_t::write_index_data>();
    cpu.map_io(0x3C8, 1, write_index);

    i386::i386_handler_t* data = cpu.alloc_handler();
    data->owner = this;
    data->set_read8_all<vga_dac_t, &vga_dac_t::read_data>()->set_write8_all<vga_dac_t, &vga_dac_t::write_data>();
    cpu.map_io(0x3C9, 1, data);
}
