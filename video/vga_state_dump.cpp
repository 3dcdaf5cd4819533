/*
 * Prints the adapter's timing, addressing and mode fields as text, grouped by register file.
 * dump_state reads the stored register values directly, so no read hook runs and the adapter's
 * state stays as it was. Fields spread over several registers are put together first, with the
 * extra bits that each adapter type has; blanking and retrace ends, of which the registers hold
 * only the low bits, are completed from their start values.
 */
#include "video/vga_hardware.h"

#include <cstdio>

namespace {

unsigned bit(uint8_t value, unsigned n)
{
    return (value >> n) & 1;
}

// A field end not above its start wrapped within the field's width.
unsigned past(unsigned end, unsigned start, unsigned field)
{
    // An end equal to its start also counts as wrapped, so the interval is never empty.
    return end > start ? end : end + field;
}

} // namespace

void vga_hardware_t::dump_state() const
{
    // Indexes beyond the file read as 0, which lets the extended registers be fetched below on
    // adapters that have only 25.
    auto cr = [this](unsigned i) { return i < crtc.registers.size() ? crtc.registers[i].value : uint8_t(0); };
    auto ar = [this](unsigned i) { return attribute.registers[i].value; };
    auto sr = [this](unsigned i) { return sequencer.registers[i].value; };
    auto gr = [this](unsigned i) { return graphics.registers[i].value; };
    const bool svga = type == 3, vga = vga_capable();
    const uint8_t cr5d = cr(0x5D), cr5e = cr(0x5E);

    // CR00 holds the total less 5 on the VGA and less 2 on the EGA: 5Fh means 100 characters on a
    // VGA.
    unsigned htotal = cr(0) + (vga ? 5u : 2u), bstart = cr(2), rstart = cr(4), hend = cr(1) + 1u, bend, rend;
    if (svga) {
        htotal += 256 * bit(cr5d, 0);
        hend += 256 * bit(cr5d, 1);
        bstart += 256 * bit(cr5d, 2);
        rstart += 256 * bit(cr5d, 4);
        // The starts must have their ninth bit by now, because the ends borrow their upper bits
        // from them. Blanking has a 7-bit end and retrace a 6-bit one, hence the widths 128 and
        // 64.
        bend = past((bstart & 0x180) | bit(cr5d, 3) << 6 | bit(cr(5), 7) << 5 | (cr(3) & 0x1F), bstart, 128);
        rend = past((rstart & 0x1C0) | bit(cr5d, 5) << 5 | (cr(5) & 0x1F), rstart, 64);
    } else {
        if (vga)
            bend = past((cr(2) & 0xC0) | bit(cr(5), 7) << 5 | (cr(3) & 0x1F), cr(2), 64);
        else
            bend = past((cr(2) & 0xE0) | (cr(3) & 0x1F), cr(2), 32);
        rend = past((cr(4) & 0xE0) | (cr(5) & 0x1F), cr(4), 32);
    }
    std::printf("CRTC:\n");
    std::printf("htotal=%3d end=%3d bstart=%3d bend=%3d rstart=%3d rend=%3d rskew=%3d\n", htotal, hend, bstart, bend,
                rstart, rend, (cr(5) >> 5) & 3);

    const uint8_t cr07 = cr(7);
    unsigned vtotal = cr(6) + 256 * bit(cr07, 0);
    if (vga)
        vtotal += 512 * bit(cr07, 5) + 1;
    if (svga)
        vtotal += 1024 * bit(cr5e, 0) + 1;
    unsigned vbstart = cr(0x15) + 256 * bit(cr07, 3), vrstart = cr(0x10) + 256 * bit(cr07, 2);
    if (vga) {
        vbstart += 512 * bit(cr(9), 5);
        vrstart += 512 * bit(cr07, 7);
    }
    if (svga) {
        vbstart += 1024 * bit(cr5e, 2);
        vrstart += 1024 * bit(cr5e, 4);
    }
    unsigned vbend;
    if (svga) {
        vbend = past((vbstart & ~0xFFu) | cr(0x16), vbstart, 256);
    } else {
        // The end has seven bits on the VGA and five on the EGA. On a VGA, a start of 196h and
        // CR16 = B9h give 180h + 39h = 1B9h, with no wrap.
        const unsigned field = vga ? 0x80 : 0x20;
        vbend = past((cr(0x16) & (field - 1)) | (vbstart & ~(field - 1)), vbstart, field);
    }
    // Only four bits of the end are stored: a start of 19Ch and a low nibble of Eh give 19Eh.
    const unsigned vrend = past((cr(0x11) & 0x0F) | (vrstart & ~0x0Fu), vrstart, 16);
    std::printf("vtotal=%3d end=%3d bstart=%3d bend=%3d rstart=%3d rend=%3d enskew=%3d\n", uint16_t(vtotal),
                vertical_display_end(), vbstart, uint16_t(vbend), vrstart, uint16_t(vrend), (cr(3) >> 5) & 3);
    std::printf("presetrow=%d bytepan=%d charheight=%d scan_double=%d bandwidth=%d protect=%d offset=%d underline=%d\n",
                cr(8) & 0x1F, vga ? (cr(8) >> 5) & 3 : 0, (cr(9) & 0x1F) + 1, vga ? bit(cr(9), 7) : 0,
                bit(cr(0x11), 6), bit(cr(0x11), 7), crtc_offset(), (cr(0x14) & 0x1F) + 1);
    const uint8_t cr17 = cr(0x17);
    // "compatibility" is inverted: it prints 1 when CR17 bit 0 is clear, the case in which
    // render() may choose the CGA layouts.
    std::printf("cntby4=%d dword=%d compatibility=%d selectrow=%d count2=%d output=%d wrap=%d wordbyte=%d\n",
                bit(cr(0x14), 5), bit(cr(0x14), 6), !bit(cr17, 0), bit(cr17, 1), bit(cr17, 3), bit(cr17, 4),
                bit(cr17, 5), bit(cr17, 6));

    const uint8_t ar10 = ar(0x10);
    std::printf("Attribute:\n");
    std::printf("graphics=%d mono=%d line=%d blink=%d pan=%d 8bit=%d palsel=%d\n", bit(ar10, 0), bit(ar10, 1),
                bit(ar10, 2), bit(ar10, 3), bit(ar10, 5), bit(ar10, 6), bit(ar10, 7));
    // color76 and color54 are the bits that update_palette places at 6-7 and 4-5 of the DAC index.
    std::printf("overscan=%Xh planes=%Xh pixshift=%d color76=%d color54=%d\n", vga ? ar(0x11) : ar(0x11) & 0x3F,
                ar(0x12) & 0x0F, ar(0x13) & 0x0F, (ar(0x14) >> 2) & 3, ar(0x14) & 3);

    const uint8_t sr01 = sr(1), sr03 = sr(3), sr04 = sr(4);
    std::printf("Sequencer:\n");
    std::printf("8dot=%d bandwidth=%d shiftload=%d dotdiv=%d shift4=%d screendis=%d\n", bit(sr01, 0), bit(sr01, 1),
                bit(sr01, 2), bit(sr01, 3), bit(sr01, 4), bit(sr01, 5));
    // Each character map number has its low two bits side by side and its third bit apart: SR03 =
    // 10h prints chb=4.
    std::printf("planewrite=%d chb=%d cha=%d alpha=%d extended=%d oddeven=%d chain4=%d\n", sr(2) & 0x0F,
                (sr03 & 3) + 4 * bit(sr03, 4), ((sr03 >> 2) & 3) + 4 * bit(sr03, 5), 0, bit(sr04, 1), bit(sr04, 2),
                vga ? bit(sr04, 3) : 0);

    std::printf("Graphics Controller:\n");
    std::printf("oddeven=%d interleave=%d shift256=%d graphics=%d chainoddeven=%d memorymap=%d\n", bit(gr(5), 4),
                bit(gr(5), 5), vga ? bit(gr(5), 6) : 0, bit(gr(6), 0), bit(gr(6), 1), (gr(6) >> 2) & 3);
}
