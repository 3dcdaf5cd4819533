/*
 * Answers the font BIOS calls from built-in glyph tables. bios() chooses by AH between copying a
 * pattern to the caller's memory and converting the code in BX between Shift JIS and JIS. Two-byte
 * patterns are looked up by JIS code, so a program holding Shift JIS text has to convert first.
 * The conversions are pure arithmetic and do not validate their input.
 */
#include "machine/fmtowns_font.h"

#include "cpu/i386.h"
#include "lib/register_parts.h"
#include "board/system.h"

namespace fmtowns_font {

namespace {

// Patterns go to DS base + ESI: the family is called from protected mode.
void write_pattern(i386::i386_t& cpu, const uint8_t* bytes, uint32_t size)
{
    const uint32_t linear = cpu.seg[i386::DS].base + cpu.regs[i386::ESI];
    for (uint32_t i = 0; i < size; i++)
        cpu.memory_write<0, 8>(linear + i, bytes[i]);
}

void one_byte_pattern(i386::i386_t& cpu, uint8_t code, bool eight_rows)
{
    const uint8_t* rows = patterns_8x16[code];
    if (!eight_rows) {
        write_pattern(cpu, rows, 16);
        return;
    }
    uint8_t folded[8];
    // Halves the height by merging row pairs, so a stroke one row high survives: 18h and 24h
    // become 3Ch.
    for (unsigned i = 0; i < 8; i++)
        folded[i] = rows[2 * i] | rows[2 * i + 1];
    write_pattern(cpu, folded, 8);
}

void two_byte_pattern(i386::i386_t& cpu, uint16_t jis)
{
    const uint8_t j1 = uint8_t(jis >> 8), j2 = uint8_t(jis);
    // A code outside the 94 by 94 grid would index past the table. It leaves the caller's buffer
    // untouched, and bios() still returns AH=0.
    if (j1 < 0x21 || j1 > 0x7E || j2 < 0x21 || j2 > 0x7E)
        return;
    uint8_t bytes[32];
    const uint16_t* rows = patterns_16x16[(j1 - 0x21) * 94 + (j2 - 0x21)];
    for (unsigned r = 0; r < 16; r++) {
        bytes[2 * r] = uint8_t(rows[r] >> 8);
        bytes[2 * r + 1] = uint8_t(rows[r]);
    }
    write_pattern(cpu, bytes, sizeof bytes);
}

} // namespace

uint16_t shift_jis_to_jis(uint16_t code)
{
    const unsigned s1 = code >> 8, s2 = code & 0xFF;
    // One lead byte covers two JIS rows, and a trail byte from 9Fh selects the second. 889Fh gives
    // 191h - 61h = 130h, cut to 30h, and 9Fh + 82h = 121h, cut to 21h: 3021h.
    const unsigned j1 = ((2 * s1 + (s1 < 0xA0 ? 0x80 : 0)) | (s2 >= 0x9F ? 1 : 0)) - 0x61;
    const unsigned j2 = s2 + (s2 < 0x7F ? 0xE1 : s2 < 0x9F ? 0xE0 : 0x82);
    return uint16_t((j1 & 0xFF) << 8 | (j2 & 0xFF));
}

uint16_t jis_to_shift_jis(uint16_t code)
{
    const unsigned j1 = code >> 8, j2 = code & 0xFF;
    unsigned s1 = 0;
    // The lead bytes run 81h-9Fh and then E0h-EFh, skipping the range of single-byte katakana. A
    // row outside both ranges gets lead byte 0.
    if (j1 >= 0x21 && j1 <= 0x5E)
        s1 = ((j1 + 1) >> 1) + 0x70;
    else if (j1 >= 0x5F && j1 <= 0x7E)
        s1 = ((j1 + 1) >> 1) + 0xB0;
    // Odd rows start at 40h and step over 7Fh, so 5Fh gives 7Eh and 60h gives 80h. Even rows start
    // at 9Fh.
    const unsigned s2 = j1 & 1 ? j2 + 0x1F + (j2 >= 0x60 ? 1 : 0) : j2 + 0x7E;
    return uint16_t((s1 & 0xFF) << 8 | (s2 & 0xFF));
}

void bios(system_t& machine)
{
    i386::i386_t& cpu = *machine.cpu;
    uint32_t& eax = cpu.regs[i386::EAX];
    uint32_t& ebx = cpu.regs[i386::EBX];
    const uint8_t function = uint8_t(eax >> 8), al = uint8_t(eax);
    switch (function) {
    case 0x00:
        if (al != 0x01)
            machine.fatal_error("Font BIOS 00h called with AL=%Xh\n", al);
        one_byte_pattern(cpu, uint8_t(ebx), uint8_t(cpu.regs[i386::EDX]) == 8);
        break;
    case 0x01:
        if (al != 0x01)
            machine.fatal_error("Font BIOS 01h called with AL=%Xh\n", al);
        two_byte_pattern(cpu, uint16_t(ebx));
        break;
    case 0x02:
        zul::set_low_word(ebx, shift_jis_to_jis(uint16_t(ebx)));
        break;
    case 0x03:
        zul::set_low_word(ebx, jis_to_shift_jis(uint16_t(ebx)));
        break;
    default:
        machine.fatal_error("Unimplemented font BIOS call: AH=%02X\n", function);
    }
    zul::set_high_byte(eax, 0);
}

} // namespace fmtowns_font
