/*
 * Turns a mode's parameter entry into an ordered list of port writes, with the amount of memory to
 * clear and the values for the BIOS data area. No port is touched here: the caller gets the list
 * and has to keep its order. The CGA and Tandy paths share one register builder, and Tandy then
 * appends its gate array writes. The EGA and VGA path goes sequencer, CRTC, attribute, graphics,
 * and leaves the DAC to a separate append.
 */
#include "video/video_bios_programming.h"

namespace {

using namespace mode_parameter;

// The index sits in the low byte and the value in the high byte: index 0Ah with value 06h goes out
// as 060Ah.
void indexed(std::vector<port_write_t>& writes, uint16_t port, uint8_t index, uint8_t value)
{
    writes.push_back({port, static_cast<uint16_t>(index | value << 8), 16});
}

void crtc_registers(std::vector<port_write_t>& writes, const mode_parameters_t& entry, uint16_t crtc_port)
{
    for (uint8_t i = 0; i <= 0x18; ++i)
        indexed(writes, crtc_port, i, entry[crtc + i]);
}

mode_programming_t cga_registers(const mode_parameters_t& entry, uint16_t crtc_port, uint8_t colour_select)
{
    mode_programming_t out;
    crtc_registers(out.writes, entry, crtc_port);
    out.mode_control = entry[misc_output];
    out.writes.push_back({static_cast<uint16_t>(crtc_port + 4), out.mode_control, 8});
    out.colour_select = colour_select;
    out.writes.push_back({static_cast<uint16_t>(crtc_port + 5), colour_select, 8});
    return out;
}

} // namespace

mode_programming_t program_cga(const mode_parameters_t& entry, uint8_t mode, uint16_t crtc_port)
{
    mode_programming_t out = cga_registers(entry, crtc_port, mode == 0x06 ? 0x3F : 0x30);
    out.clear_size = page_size_of(entry);
    return out;
}

mode_programming_t program_tandy(const mode_parameters_t& entry, uint8_t mode, uint16_t crtc_port)
{
    mode_programming_t out = cga_registers(entry, crtc_port, mode == 0x06 ? 0x3F : mode == 0x0A ? 0x00 : 0x30);
    const auto gate = [&](uint8_t reg, uint8_t value) {
        // 3DAh selects the register that the following 3DEh write fills, so the pair must stay
        // together.
        out.writes.push_back({0x3DA, reg, 8});
        out.writes.push_back({0x3DE, value, 8});
    };
    // Palette registers 10h-1Fh start as an identity map; mode 0Ah then replaces entries 1-3, so
    // this loop has to run first.
    for (uint8_t i = 0; i < 16; ++i)
        gate(0x10 + i, i);
    if (mode == 0x0A) {
        gate(0x11, 0x03);
        gate(0x12, 0x05);
        gate(0x13, 0x0F);
    }
    gate(0x01, 0x0F);
    gate(0x02, 0x00);
    gate(0x03, mode == 0x08 || mode == 0x09 ? 0x14 : mode == 0x0A ? 0x0C : 0x00);
    out.clear_size = mode == 0x07 ? 0x1000 : mode == 0x09 || mode == 0x0A ? 0x8000 : 0x4000;
    return out;
}

mode_programming_t program_ega_vga(const mode_parameters_t& entry, uint16_t crtc_port, bool graphics_base)
{
    mode_programming_t out;
    auto& w = out.writes;
    // The sequencer is held in reset while its registers and the clock selection in 3C2h change;
    // the 03h below lets it run again.
    indexed(w, 0x3C4, 0x00, 0x01);
    for (uint8_t i = 0; i < 4; ++i)
        indexed(w, 0x3C4, 1 + i, entry[sequencer + i]);
    w.push_back({0x3C2, entry[misc_output], 8});
    indexed(w, 0x3C4, 0x00, 0x03);
    // CR11 first: its bit 7 would keep CR00-CR07 write-protected.
    indexed(w, crtc_port, 0x11, 0x00);
    crtc_registers(w, entry, crtc_port);
    out.cursor_shape = static_cast<uint16_t>(entry[crtc + 0x0A] << 8 | entry[crtc + 0x0B]);
    for (uint8_t i = 0; i < 20; ++i)
        indexed(w, 0x3C0, i, entry[attribute + i]);
    for (uint8_t i = 0; i < 9; ++i)
        indexed(w, 0x3CE, i, entry[graphics + i]);
    out.clear_size = graphics_base ? 0x10000 : 0x8000;
    return out;
}

void append_dac_writes(std::vector<port_write_t>& writes, const default_dac_t& dac)
{
    for (uint16_t i = 0; i < dac.count; ++i) {
        // The 16-bit write puts the entry number in 3C8h and red in 3C9h; green and blue complete
        // the triple. Entry numbers must stay below 256, or they would spill into the red byte.
        writes.push_back({0x3C8, static_cast<uint16_t>(i | dac.colours[i].red << 8), 16});
        writes.push_back({0x3C9, dac.colours[i].green, 8});
        writes.push_back({0x3C9, dac.colours[i].blue, 8});
    }
}
