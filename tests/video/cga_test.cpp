/*
 * Checks how the CGA and Tandy adapters turn memory and register contents into pixels. The first
 * group calls render_cga directly with a bare CRTC and a plain buffer; the second builds a whole
 * adapter, installs its ports on the CPU and drives it through port and memory writes as a guest
 * would. For drawing, the CRTC values decide the frame size and start address, the mode and colour
 * registers decide the pixel format, and the result is read back with pixel(). Expected pixels are
 * recomputed from the memory contents, including the wrap at the end of video memory.
 */
#include <gtest/gtest.h>

#include <vector>

#include "tests/video/video_fixture.h"
#include "video/cga_renderer.h"
#include "video/crtc.h"
#include "video/video_rom_font.h"

namespace {

// A CRTC without ports and a bare 16 KiB buffer, so that render_cga runs apart from any adapter.
// The base is constructed first, which lets the initialiser of crtc use its video and channel.
struct cga_fixture_t : video_test::video_fixture_t {
    m6845_crtc_t crtc{video, &channel};
    std::vector<uint8_t> memory = std::vector<uint8_t>(0x4000);

    // The BIOS's CRTC set of mode 03h (R0-R11), or of the 40-column modes.
    void program(bool wide)
    {
        // R1 = 50h gives 80 columns of 8 pixels, 640; R6 = 19h rows of R9 + 1 = 8 lines give 25 *
        // 8 = 200.
        const uint8_t mode_03h[12] = {0x71, 0x50, 0x5A, 0x0A, 0x1F, 0x06, 0x19, 0x1C, 0x02, 0x07, 0x06, 0x07};
        // R1 = 28h gives 40 * 8 = 320 pixels; R6 = 64h rows of R9 + 1 = 2 lines give 100 * 2 =
        // 200.
        const uint8_t mode_04h[12] = {0x38, 0x28, 0x2D, 0x0A, 0x7F, 0x06, 0x64, 0x70, 0x02, 0x01, 0x06, 0x07};
        for (uint8_t i = 0; i < 12; i++)
            crtc.write(i, wide ? mode_03h[i] : mode_04h[i]);
    }
};

TEST_F(cga_fixture_t, text)
{
    program(true);
    // R12/R13 count words: 0x0FF0 words are 0x1FE0 bytes.
    const uint32_t start = 0x1FE0;
    crtc.write(12, 0x0F);
    crtc.write(13, 0xF0);
    memory[start + 320] = 'A';
    // Low nibble 0Eh is the glyph colour; the whole high nibble, 8, is the background even though
    // its top bit is set.
    memory[start + 321] = 0x8E;
    render_cga(frame, crtc, 0x29, 0, memory.data());
    ASSERT_EQ(frame.width, 640);
    ASSERT_EQ(frame.height, 200);
    EXPECT_EQ(frame.bpp, 4);
    EXPECT_EQ(frame.palette[14], 0xFFFF55u);
    for (unsigned l = 0; l < 8; l++)
        for (unsigned x = 0; x < 8; x++)
            ASSERT_EQ(pixel(x, 16 + l), video_rom_font_8x8[0x41 * 8 + l] & (0x80 >> x) ? 14 : 8)
                << "yellow on dark grey, third row";
}

TEST_F(cga_fixture_t, text_rows_outside_a_short_frame)
{
    crtc.write(1, 80);
    crtc.write(6, 1);
    crtc.write(9, 0);
    // Character and attribute both become DBh, so drawn pixels hold 0Bh or 0Dh and cannot be
    // mistaken for the EEh filler below.
    std::fill(memory.begin(), memory.end(), 0xDB);
    render_cga(frame, crtc, 0x29, 0, memory.data());
    ASSERT_EQ(frame.height, 1);
    std::fill(frame.pixels.begin(), frame.pixels.end(), 0xEE);
    // The first render gave the buffer its size; this one draws over the filler, and counting
    // through the whole buffer exposes any write outside the single line.
    render_cga(frame, crtc, 0x29, 0, memory.data());
    size_t drawn = 0;
    for (size_t i = 0; i < frame.pixels.size(); i++)
        drawn += frame.pixels[i] != 0xEE;
    EXPECT_EQ(drawn, 640u) << "only the one line of the frame";
}

TEST_F(cga_fixture_t, graphics)
{
    program(false);
    memory[0] = 0x1B;             // line 0: pixels 0, 1, 2, 3
    // Odd lines come from the second 8 KiB bank. Byte 79 holds pixels 79 * 4 = 316 to 319, and C0h
    // sets the first of them to 3.
    memory[0x2000 + 79] = 0xC0;   // line 1, last byte
    render_cga(frame, crtc, 0x0A, 0x30, memory.data());
    ASSERT_EQ(frame.width, 320);
    ASSERT_EQ(frame.height, 200);
    EXPECT_EQ(frame.bpp, 2);
    const uint32_t palette_30h[4] = {0x000000, 0x55FFFF, 0xFF55FF, 0xFFFFFF};
    for (unsigned i = 0; i < 4; i++) {
        EXPECT_EQ(frame.palette[i], palette_30h[i]);
        EXPECT_EQ(pixel(i, 0), i);
    }
    EXPECT_EQ(pixel(316, 1), 3);
    EXPECT_EQ(pixel(316, 0), 0);

    // The same bytes are now read at one bit per pixel: 1Bh is 00011011, and byte 79 starts at
    // pixel 79 * 8 = 632.
    render_cga(frame, crtc, 0x1A, 0x0F, memory.data());
    ASSERT_EQ(frame.width, 640);
    EXPECT_EQ(frame.bpp, 1);
    EXPECT_EQ(frame.palette[1], 0xFFFFFFu);
    const uint8_t bits[8] = {0, 0, 0, 1, 1, 0, 1, 1};
    for (unsigned x = 0; x < 8; x++)
        EXPECT_EQ(pixel(x, 0), bits[x]);
    EXPECT_EQ(pixel(632, 1), 1);
}

} // namespace

#include "tests/video/memory_pattern.h"
#include "video/cga.h"
#include "video/tandy.h"
#include "video/video_bios_modes.h"

namespace {

using video_test::pattern;

struct adapter_fixture_t : video_test::video_fixture_t {
    // R0-R11 of the BIOS's CGA entry for `mode`.
    void program_crtc(uint8_t mode)
    {
        const mode_parameters_t& entry = cga_mode_parameters()[mode];
        // A 16-bit write to the index port carries the index in its low byte and the data for 3D5h
        // in its high byte.
        for (uint32_t i = 0; i < 12; i++)
            cpu->port_write<16>(0x3D4, i | entry[mode_parameter::crtc + i] << 8);
    }
    // Word start address through R12/R13.
    void set_start(uint16_t words)
    {
        // The high half of the address already sits in the data byte, while the low half for R13
        // must be shifted up into it.
        cpu->port_write<16>(0x3D4, 0x0C | (words & 0xFF00));
        cpu->port_write<16>(0x3D4, 0x0D | (words & 0xFF) << 8);
    }
    void fill_window(uint32_t size)
    {
        for (uint32_t a = 0; a < size; a++)
            cpu->memory_write<0u, 8>(0xB8000 + a, pattern(a));
    }
    // One whole retrace pulse between two status reads.
    void pulse()
    {
        // The edge flag has to be raised by hand, because in_retrace is low again before the next
        // status read and would leave no trace of the pulse.
        video.in_retrace = true;
        video.retrace_edge = true;
        video.in_retrace = false;
    }
};

TEST_F(adapter_fixture_t, cga_window_and_ports)
{
    cga_t cga(video, 0);
    EXPECT_EQ(video.current, &cga);
    cga.install_io(*cpu);
    // The 16 KiB of memory appear twice in the window, so BC005h and B8005h are the same byte.
    cpu->memory_write<0u, 8>(0xBC005, 0x77);
    EXPECT_EQ((cpu->memory_read<0u, 8>(0xB8005)), 0x77u);
    // A word across the end of the first copy splits: the low byte goes to 3FFFh and the high byte
    // wraps to 0.
    cpu->memory_write<0u, 16>(0xBBFFF, 0x1234);
    EXPECT_EQ(cga.memory[0x3FFF], 0x34);
    EXPECT_EQ(cga.memory[0], 0x12);
    EXPECT_TRUE(redraw());

    // Both bytes of a word reach the mode register, so the later one, 1Ah, stays; the colour
    // register is written separately afterwards.
    cpu->port_write<16>(0x3D8, 0x1A2A);
    cpu->port_write<8>(0x3D9, 0x30);
    EXPECT_EQ(cga.mode_select, 0x1A);
    EXPECT_EQ(cga.color_select, 0x30);
    EXPECT_FALSE(redraw()) << "select registers show at the next change";
    cpu->port_write<16>(0x3D4, 0x2801);
    EXPECT_EQ(cga.crtc.read(1), 0x28);
    EXPECT_EQ(cpu->port_read<8>(0x3B5), 0xFFu);

    EXPECT_EQ(cpu->port_read<8>(0x3DA), 0x00u);
    pulse();
    EXPECT_EQ(cpu->port_read<16>(0x3DA), 0x0009u) << "the missed pulse once, then the real state";
    video.in_retrace = true;
    EXPECT_EQ(cpu->port_read<16>(0x3DA), 0x0909u);
}

TEST_F(adapter_fixture_t, cga_draws_what_the_guest_wrote)
{
    cga_t cga(video, 0);
    cga.install_io(*cpu);
    program_crtc(0x04);
    set_start(0x0FF0);
    fill_window(0x4000);
    const uint32_t start = 2 * 0x0FF0;
    struct {
        const char* name;
        uint8_t mode_select, color_select;
        unsigned width, bpp, bits;
        uint32_t palette[4];
    } modes[] = {
        {"320x200x4", 0x0A, 0x30, 320, 2, 2, {0x000000, 0x55FFFF, 0xFF55FF, 0xFFFFFF}},
        {"640x200x2", 0x1E, 0x0E, 640, 1, 1, {0x000000, 0xFFFF55}},
    };
    for (const auto& m : modes) {
        SCOPED_TRACE(m.name);
        cpu->port_write<8>(0x3D8, m.mode_select);
        cpu->port_write<8>(0x3D9, m.color_select);
        EXPECT_TRUE(cga.render(frame));
        ASSERT_EQ(frame.width, m.width);
        ASSERT_EQ(frame.height, 200);
        ASSERT_EQ(frame.bpp, m.bpp);
        for (unsigned i = 0; i < (1u << m.bits); i++)
            EXPECT_EQ(frame.palette[i], m.palette[i]);
        const unsigned per_byte = 8 / m.bits, mask = (1u << m.bits) - 1;
        for (unsigned y = 0; y < 200; y++)
            for (unsigned x = 0; x < m.width; x++) {
                const uint32_t offset = ((y / 2) * 80 + (y % 2) * 0x2000 + start + x / per_byte) & 0x3FFF;
                // The leftmost pixel sits in the top bits: at two bits per pixel, x = 5 is the
                // second pixel of its byte and needs a shift of (3 - 1) * 2 = 4.
                const unsigned shift = (per_byte - 1 - x % per_byte) * m.bits;
                ASSERT_EQ(pixel(x, y), (pattern(offset) >> shift) & mask) << x << "," << y;
            }
    }

    SCOPED_TRACE("80x25 text");
    program_crtc(0x03);
    set_start(0x0FF0);
    cpu->port_write<8>(0x3D8, 0x29);
    cga.render(frame);
    ASSERT_EQ(frame.width, 640);
    ASSERT_EQ(frame.height, 200);
    EXPECT_EQ(frame.palette[9], 0x5555FFu);
    // These eight lines are text row 1, which begins 160 bytes after the start address.
    for (unsigned y = 8; y < 16; y++)
        for (unsigned x = 0; x < 640; x++) {
            const uint32_t cell = (start + 160 + 2 * (x / 8)) & 0x3FFF;
            const uint8_t attribute = pattern(cell + 1);
            const bool on = video_rom_font_8x8[pattern(cell) * 8 + y % 8] & (0x80 >> x % 8);
            ASSERT_EQ(pixel(x, y), on ? attribute & 0x0F : attribute >> 4) << x << "," << y;
        }
}

TEST_F(adapter_fixture_t, tandy_draws_sixteen_colours_through_the_gate_array)
{
    tandy_t tandy(video, 0);
    tandy.install_io(*cpu);
    program_crtc(0x04);
    // Line 0 starts 16 bytes before the end of the 32 KiB.
    set_start(0x3FF8);
    // The gate array takes its index at 3DAh and the value at 3DEh, so the two writes must stay in
    // this order.
    auto gate = [&](uint8_t index, uint8_t value) {
        cpu->port_write<8>(0x3DA, index);
        cpu->port_write<8>(0x3DE, value);
    };
    gate(1, 0x0F);
    gate(3, 0x10);
    // A reversed palette tells a lookup through the registers apart from plain colour numbers,
    // since no entry maps to itself.
    for (uint8_t i = 0; i < 16; i++)
        gate(uint8_t(16 + i), uint8_t(15 - i));
    cpu->port_write<8>(0x3D8, 0x0A);
    fill_window(0x8000);
    tandy.render(frame);
    ASSERT_EQ(frame.width, 160);
    ASSERT_EQ(frame.height, 200);
    ASSERT_EQ(frame.bpp, 4);
    for (unsigned i = 0; i < 16; i++)
        EXPECT_EQ(frame.palette[i], rgbi_colours[15 - i]);
    for (unsigned y = 0; y < 200; y++)
        for (unsigned x = 0; x < 160; x++) {
            const uint32_t offset = ((y / 2) * 80 + (y % 2) * 0x2000 + 0x7FF0 + x / 2) & 0x7FFF;
            ASSERT_EQ(pixel(x, y), x % 2 ? pattern(offset) & 0x0F : pattern(offset) >> 4) << x << "," << y;
        }

    // The mask has to act on the value looked up: entry 0 holds 15, so masking the pixel index
    // instead would show colour 15 everywhere.
    gate(1, 0x00);
    tandy.render(frame);
    for (unsigned i = 0; i < 16; i++)
        EXPECT_EQ(frame.palette[i], 0u) << "mask 00h";
}

TEST_F(adapter_fixture_t, tandy_status_and_gate_array_share_3dah)
{
    tandy_t tandy(video, 0);
    tandy.install_io(*cpu);
    cpu->port_write<16>(0x3DA, 0x1403);
    EXPECT_EQ(tandy.gate_array.index, 0x14) << "the high byte stays in the latch";
    cpu->port_write<8>(0x3DE, 0x0C);
    EXPECT_EQ(tandy.gate_array.read(0x14), 0x0C);
    pulse();
    EXPECT_EQ(cpu->port_read<8>(0x3DA), 0x09u);
    EXPECT_EQ(cpu->port_read<8>(0x3DA), 0x00u);
    cpu->memory_write<0u, 8>(0xBFFFF, 0x5A);
    EXPECT_EQ(tandy.memory[0x7FFF], 0x5A);
    // Drops the request left by the earlier writes, so the check below sees the mode write alone.
    redraw();
    cpu->port_write<8>(0x3D8, 0x0A);
    EXPECT_FALSE(redraw());
}

} // namespace
