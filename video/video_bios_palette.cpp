// Colour select, palette and DAC, character generator, alternate select
// and display combination services.

#include "video/video_bios.h"

#include "game/system_config.h"
#include "board/bios.h"
#include "board/system.h"
#include "video/video_bios_access.h"

using namespace video_bios_access;

namespace {

// The low byte is the register index and the high byte its value, so register 01h with 3Fh is sent
// as 3F01h.
void attribute_register(i386::i386_t& cpu, uint8_t index, uint8_t value)
{
    cpu.port_write<16>(0x3C0, index | uint32_t{value} << 8);
}

void dac_entry(i386::i386_t& cpu, uint8_t entry, uint8_t red, uint8_t green, uint8_t blue)
{
    // The low byte selects the entry at 3C8h and the high byte lands in 3C9h as red, so entry 05h
    // with red 2Ah is 2A05h. The DAC takes red, green and blue in that order, and each is cut to 6
    // bits.
    cpu.port_write<16>(0x3C8, entry | uint32_t{red & 0x3Fu} << 8);
    cpu.port_write<8>(0x3C9, green & 0x3F);
    cpu.port_write<8>(0x3C9, blue & 0x3F);
}

} // namespace

void video_bios_t::colour_select(i386::i386_t& cpu)
{
    const uint8_t old = bios.bda_read8(0x66);
    const uint8_t bl = low(cpu, i386::EBX);
    // The register cannot be read back, so the bits to keep come from the BDA copy. BH=0 replaces
    // bits 0-4: old 30h with BL=04h gives 24h. Any other BH replaces only bit 5, the palette
    // choice: old 10h with BL=01h gives 30h.
    const uint8_t value = high(cpu, i386::EBX) == 0 ? uint8_t((old & 0xE0) | (bl & 0x1F))
                                                    : uint8_t((old & 0xDF) | (bl & 1) * 0x20);
    bios.bda_write8(0x66, value);
    // Five above the CRTC base is the colour select port, 3D9h for a base of 3D4h.
    cpu.port_write<8>(bios.bda_read16(0x63) + 5u, value);
}

// A known function that the adapter kind lacks returns with the registers unchanged, while an
// unknown one is fatal on every kind.
void video_bios_t::palette(i386::i386_t& cpu)
{
    const uint8_t function = low(cpu, i386::EAX);
    const uint8_t bl = low(cpu, i386::EBX), bh = high(cpu, i386::EBX);
    const bool ega = kind >= video_bios_kind::ega, vga = kind >= video_bios_kind::vga;
    switch (function) {
    case 0x00:
        // The limit keeps this call to the sixteen palette registers; the mode control and
        // overscan registers above them have functions of their own.
        if (ega && bl <= 0x0F)
            attribute_register(cpu, bl, bh);
        return;
    case 0x01:
        if (ega)
            attribute_register(cpu, 0x11, bh);
        return;
    case 0x02:
        if (ega) {
            // ES:DX points to 17 bytes: sixteen palette values, then the overscan colour.
            const uint16_t dx = word(cpu, i386::EDX);
            for (uint8_t i = 0; i < 16; ++i)
                attribute_register(cpu, i, uint8_t(read<8>(cpu, es_address(cpu, dx, i))));
            attribute_register(cpu, 0x11, uint8_t(read<8>(cpu, es_address(cpu, dx, 16))));
        }
        return;
    case 0x03:
        if (ega) {
            // The EGA's attribute registers are write-only and its one port
            // takes index and data in turn: start from the mode's own value
            // rather than read back, and leave the flip-flop at the index.
            uint8_t mode_control = (*parameters)[mode_parameter::attribute + 0x10];
            // A VGA can read the register through 3C1h, so other bits the guest has changed since
            // the mode set survive.
            if (vga) {
                cpu.port_write<8>(0x3C0, 0x10);
                mode_control = uint8_t(cpu.port_read<8>(0x3C1));
            }
            // Bit 3 chooses between blinking and bright backgrounds. It is cleared first, so the
            // addition cannot carry: 0Ch with BL=0 becomes 04h.
            attribute_register(cpu, 0x10, uint8_t((mode_control & 0xF7) + (bl & 1) * 8));
        }
        return;
    case 0x10:
        if (vga)
            dac_entry(cpu, bl, high(cpu, i386::EDX), high(cpu, i386::ECX), low(cpu, i386::ECX));
        return;
    case 0x12:
        if (vga) {
            const uint16_t dx = word(cpu, i386::EDX);
            // The table at ES:DX holds three bytes per entry in red, green, blue order. Entry
            // numbers wrap at 256: BL=F0h with CX=20h fills F0h-FFh and then 00h-0Fh. CX=0 loads
            // nothing.
            for (uint32_t i = 0; i < word(cpu, i386::ECX); ++i) {
                const auto component = [&](uint32_t c) { return uint8_t(read<8>(cpu, es_address(cpu, dx, 3 * i + c))); };
                dac_entry(cpu, uint8_t(bl + i), component(0), component(1), component(2));
            }
        }
        return;
    case 0x15:
        if (vga) {
            // Writing 3C7h selects the entry to read; three reads of 3C9h then yield red, green
            // and blue, so the order of DH, CH and CL must stay.
            cpu.port_write<8>(0x3C7, bl);
            set_high(cpu, i386::EDX, uint8_t(cpu.port_read<8>(0x3C9)));
            set_high(cpu, i386::ECX, uint8_t(cpu.port_read<8>(0x3C9)));
            set_low(cpu, i386::ECX, uint8_t(cpu.port_read<8>(0x3C9)));
        }
        return;
    default: machine.fatal_error("Unimplemented INT 10h, AH=10h, AL=%Xh", function);
    }
}

void video_bios_t::character_generator(i386::i386_t& cpu)
{
    // Font loads are accepted and ignored: the adapters draw the ROM fonts.
    const uint8_t function = low(cpu, i386::EAX);
    switch (function) {
    case 0x00: case 0x01: case 0x02: case 0x03:
    case 0x10: case 0x11: case 0x12: case 0x13:
    case 0x20: case 0x21: case 0x22: case 0x23: return;
    case 0x30:
        if (kind >= video_bios_kind::ega)
            get_font_info(cpu);
        return;
    default: machine.fatal_error("Unimplemented INT 10h, AH=11h, AL=%Xh", function);
    }
}

void video_bios_t::get_font_info(i386::i386_t& cpu)
{
    // Only the font pointer for BH=0 is served; other selectors stop the machine.
    if (const uint8_t bh = high(cpu, i386::EBX))
        machine.fatal_error("Unimplemented INT 10h, AH=11h, AL=30h, BH=%Xh", bh);
    // CX is the number of bytes per character, DL the last row, and ES:BP is C000:0000, the start
    // of the mapped video ROM.
    set_word(cpu, i386::ECX, 0x0008);
    set_low(cpu, i386::EDX, last_row());
    cpu.seg[i386::ES].load_real(0xC000);
    set_word(cpu, i386::EBP, 0x0000);
}

void video_bios_t::alternate_select(i386::i386_t& cpu)
{
    switch (const uint8_t function = low(cpu, i386::EBX)) {
    case 0x10:
        if (kind >= video_bios_kind::ega) {
            // BH=0 reports a colour adapter and BL=3 reports 256 KiB of memory. Below EGA the
            // registers stay unchanged, which tells a program that the service is absent.
            set_word(cpu, i386::EBX, 0x0003);
            set_word(cpu, i386::ECX, 0x0002);
        }
        return;
    case 0x20: return;
    default: machine.fatal_error("Unimplemented INT 10h, AH=12h, BL=%Xh", function);
    }
}

void video_bios_t::display_combination(i386::i386_t& cpu)
{
    if (const uint8_t function = low(cpu, i386::EAX))
        machine.fatal_error("Unimplemented INT 10h, AH=1Ah, AL=%Xh", function);
    // Older adapters leave AL as it was; a program looks for 1Ah in AL to know that this service
    // exists.
    if (kind >= video_bios_kind::vga)
        get_display_combination(cpu);
}

void video_bios_t::get_display_combination(i386::i386_t& cpu)
{
    const uint32_t hardware = machine.config->videohw;
    uint8_t code = 0x08; // Super VGA answers as the VGA every other service treats it as
    // The first flag that matches wins, so MCGA takes precedence over VGA if both are set.
    if (hardware & system_config_t::video_mcga)
        code = 0x0C;
    else if (hardware & system_config_t::video_vga)
        code = 0x08;
    else if (hardware & system_config_t::video_ega)
        code = 0x04;
    else if (hardware & system_config_t::video_cga)
        code = 0x02;
    // AL=1Ah marks the call as supported, BL is the active display's code, and BH=0 means there is
    // no second display.
    set_low(cpu, i386::EAX, 0x1A);
    set_low(cpu, i386::EBX, code);
    set_high(cpu, i386::EBX, 0x00);
}
