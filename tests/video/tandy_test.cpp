/*
 * Renders small memory images through render_tandy and checks the size, depth, pixels and palette
 * that the CRTC, the gate array, the mode byte and the colour select byte produce together. The
 * fixture first loads an identity palette, so that frame palettes can be compared with
 * rgbi_colours directly. The last test goes through the CPU ports instead, where an index is
 * written before its data.
 */
#include <gtest/gtest.h>

#include <vector>

#include "tests/video/video_fixture.h"
#include "video/cga_renderer.h"
#include "video/crtc.h"
#include "video/tandy_gate_array.h"
#include "video/tandy_renderer.h"

namespace {

struct tandy_fixture_t : video_test::video_fixture_t {
    m6845_crtc_t crtc{video, &channel};
    tandy_gate_array_t gate_array{video, &channel};
    std::vector<uint8_t> memory = std::vector<uint8_t>(0x8000);

    tandy_fixture_t()
    {
        // Register 1 masks the palette index, so all four bits must be on to tell sixteen colours
        // apart. Registers 10h-1Fh then map each colour to itself.
        gate_array.write(1, 0x0F);
        for (uint8_t i = 0; i < 16; i++)
            gate_array.write(uint8_t(16 + i), i);
    }
};

TEST_F(tandy_fixture_t, sixteen_colours_160x200)
{
    // 40 columns of 2 bytes make 80 bytes a line, which is 160 pixels at two per byte, high nibble
    // first.
    crtc.write(1, 40);
    gate_array.write(3, 0x10);
    memory[0] = 0x12;
    memory[0x2000] = 0x34;
    memory[80] = 0x56;
    memory[0x7FFF] = 0x9A;  // start 7FFEh: line 0 wraps to offset 0
    render_tandy(frame, crtc, gate_array, 0x0A, 0, memory.data());
    ASSERT_EQ(frame.width, 160);
    ASSERT_EQ(frame.height, 200);
    EXPECT_EQ(frame.bpp, 4);
    EXPECT_EQ(pixel(0, 0), 1);
    EXPECT_EQ(pixel(1, 0), 2);
    EXPECT_EQ(pixel(0, 1), 3) << "line 1 in the second bank";
    EXPECT_EQ(pixel(1, 2), 6) << "line 2 at S + 80";
    EXPECT_EQ(frame.palette[12], rgbi_colours[12]);

    // R12 and R13 hold a word address: 3FFFh * 2 = 7FFEh. Pixels 0-1 come from 7FFEh, 2-3 from
    // 7FFFh and 4-5 from offset 0.
    crtc.write(12, 0x3F);
    crtc.write(13, 0xFF);
    render_tandy(frame, crtc, gate_array, 0x0A, 0, memory.data());
    EXPECT_EQ(pixel(2, 0), 0x9);
    EXPECT_EQ(pixel(4, 0), 0x1) << "past 32 KiB the line continues at offset 0";

    gate_array.write(1, 0x00);
    render_tandy(frame, crtc, gate_array, 0x0A, 0, memory.data());
    for (unsigned i = 0; i < 16; i++)
        EXPECT_EQ(frame.palette[i], 0u) << "palette mask 00h";
}

TEST_F(tandy_fixture_t, four_and_two_colours)
{
    crtc.write(1, 40);
    // Entry i from 1 to 3 is colour 2 * i, plus 1 with bit 5 and plus 8 with bit 4: 30h gives 2 +
    // 1 + 8 = 11 for entry 1.
    struct {
        uint8_t color_select;
        unsigned entries[4];
    } cases[] = {{0x30, {0, 11, 13, 15}}, {0x00, {0, 2, 4, 6}}, {0x20, {0, 3, 5, 7}}};
    for (const auto& c : cases) {
        render_tandy(frame, crtc, gate_array, 0x0A, c.color_select, memory.data());
        ASSERT_EQ(frame.width, 320);
        ASSERT_EQ(frame.bpp, 2);
        for (unsigned i = 0; i < 4; i++)
            EXPECT_EQ(frame.palette[i], rgbi_colours[c.entries[i]]) << std::hex << int(c.color_select) << " " << i;
    }

    crtc.write(1, 80);
    // A0h reads as pixels 1, 0, 1, 0 at one bit each but as 2, 2 at two bits, which tells the two
    // depths apart below.
    memory[0] = 0xA0;
    render_tandy(frame, crtc, gate_array, 0x1A, 0x0F, memory.data());
    ASSERT_EQ(frame.width, 640);
    EXPECT_EQ(frame.bpp, 1);
    EXPECT_EQ(frame.palette[1], 0xFFFFFFu);
    EXPECT_EQ(pixel(0, 0), 1);
    EXPECT_EQ(pixel(1, 0), 0);
    gate_array.write(3, 0x08);
    render_tandy(frame, crtc, gate_array, 0x1A, 0x0F, memory.data());
    EXPECT_EQ(frame.bpp, 2) << "register 3 bit 3 turns off the 2-colour mode";
    EXPECT_EQ(pixel(0, 0), 2);
}

TEST_F(tandy_fixture_t, zero_columns_draw_nothing)
{
    // The guest sets R1; with 0 every mode gives an empty picture.
    crtc.write(1, 0);
    const struct {
        uint8_t mode_select, register3;
    } modes[] = {{0x08, 0x00}, {0x0A, 0x10}, {0x1A, 0x00}, {0x0A, 0x00}};
    for (const auto& m : modes) {
        SCOPED_TRACE(testing::Message() << std::hex << int(m.mode_select) << " " << int(m.register3));
        gate_array.write(3, m.register3);
        render_tandy(frame, crtc, gate_array, m.mode_select, 0, memory.data());
        EXPECT_EQ(frame.width, 0);
        EXPECT_EQ(frame.height, 200);
    }
}

TEST_F(tandy_fixture_t, gate_array_port_on_3dah)
{
    gate_array.install_io(*cpu, 0x3DA, 0x3DE);
    redraw();
    // Both bytes of the word land in the index, and the second one, 14h, stays.
    cpu->port_write<16>(0x3DA, 0x1403);
    EXPECT_EQ(gate_array.index, 0x14);
    cpu->port_write<8>(0x3DA, 0x12);
    // Register 12h held 2 from the fixture, so 5 is a change. The data write leaves the index
    // alone, and the repeat reaches the same register.
    cpu->port_write<8>(0x3DE, 0x05);
    EXPECT_TRUE(redraw());
    cpu->port_write<8>(0x3DE, 0x05);
    EXPECT_FALSE(redraw()) << "the same value again";
    EXPECT_EQ(cpu->port_read<8>(0x3DE), 0x05u);
}

} // namespace
