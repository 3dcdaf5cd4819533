/*
 * Puts an adapter into a mode through its ports or by setting its registers directly, writes a
 * picture into its memory, renders a frame and checks size, depth, palette and pixels against
 * values worked out independently. The usual order is make, which connects the adapter to the
 * fixture's cpu, then program, then memory writes, then render; a frame shows a change after the
 * next render. The picture lies in the buffer behind a margin of 8 pixels, so code that indexes
 * the buffer itself adds 8 to both coordinates. Adapter type 0 is the EGA, 1 the VGA and 3 the
 * Super VGA.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "tests/video/memory_pattern.h"
#include "tests/video/vga_register_sets.h"
#include "tests/video/video_fixture.h"
#include "video/vga_hardware.h"
#include "video/video_rom_font.h"

namespace {

using namespace vga_test;

// Mode 10h as an EGA with 64 KiB sets it, its planes chained in pairs
// (the BIOS here gives the 256 KiB card's sequential form).
const register_set_t ega_mode_10h = {
    {0x05, 0x0F, 0x00, 0x00},
    {0x5B, 0x4F, 0x53, 0x17, 0x50, 0xBA, 0x6C, 0x1F, 0x00, 0x00, 0x00, 0x00, 0x00,
     0x00, 0x00, 0x00, 0x5E, 0x2B, 0x5D, 0x14, 0x0F, 0x5F, 0x0A, 0x8B, 0xFF},
    {0x00, 0x01, 0x00, 0x00, 0x04, 0x07, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x04, 0x07, 0x00, 0x00, 0x0B, 0x00, 0x05, 0x00},
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x07, 0x0F, 0xFF},
};

using video_test::pattern;

struct vga_renderers_fixture_t : video_test::video_fixture_t {
    // The port and memory accesses of a test go through the fixture's cpu, so make has to run
    // before program or set_dac. When a test makes a second adapter, that one answers the ports
    // from then on.
    std::unique_ptr<vga_hardware_t> make(uint32_t type)
    {
        auto vga = std::make_unique<vga_hardware_t>(video, &channel, &channel, &channel, &channel, &channel, type);
        vga->install_io(*cpu);
        return vga;
    }
    // Programs a register set through the ports, as the BIOS does.
    void program(const register_set_t& set) { vga_test::program_vga(*cpu, set); }
    // One index write serves three data writes, because the DAC steps through red, green and blue
    // by itself. Components have 6 bits and reach the frame palette as 8 bits with the top bits
    // repeated below: 15h becomes 54h + 1 = 55h, and 20h becomes 80h + 2 = 82h.
    void set_dac(uint8_t entry, uint8_t r, uint8_t g, uint8_t b)
    {
        cpu->port_write<8>(0x3C8, entry);
        for (uint8_t c : {r, g, b})
            cpu->port_write<8>(0x3C9, c);
    }
    // Renders twice: the second time into a buffer of canaries, of which
    // everything outside the picture must survive.
    void render_with_canaries(vga_hardware_t& vga)
    {
        // The first render gives the buffer the size of the current mode, so the fill that follows
        // covers all that the second render may touch.
        vga.render(frame);
        std::fill(frame.pixels.begin(), frame.pixels.end(), 0xEE);
        vga.render(frame);
        size_t intact = 0, margin = 0;
        // The 16 extra lines are 8 above and 8 below the picture. Running x to the pitch also
        // counts columns beyond the right margin. The index takes one byte per pixel, which holds
        // for the text frames checked here.
        for (unsigned y = 0; y < frame.height + 16u; y++)
            for (unsigned x = 0; x < frame.pitch; x++)
                if (y < 8 || y >= frame.height + 8u || x < 8 || x >= frame.width + 8u) {
                    margin++;
                    intact += frame.pixels[y * frame.pitch + x] == 0xEE;
                }
        EXPECT_EQ(intact, margin) << "margin written";
    }
};

// Each cell is a character in the low byte and an attribute in the high byte. 1E41h is an A in
// colour 14 on 1, 8FDBh a full block with the top attribute bit set, and 07C4h a horizontal bar in
// colour 7 on 0.
TEST_F(vga_renderers_fixture_t, text_mode_03h)
{
    auto vga = make(1);
    program(mode_03h);
    // Attribute registers 15 and 8 lead to DAC entries 3Fh and 38h in this mode, so these two
    // colours must turn up as frame palette entries 15 and 8.
    set_dac(0x3F, 0x3F, 0x3F, 0x3F);
    set_dac(0x38, 0x15, 0x15, 0x15);
    const uint16_t cells[] = {0x1E41, 0x8FDB, 0x07C4};
    for (unsigned i = 0; i < 3; i++)
        cpu->memory_write<0u, 16>(0xB8000 + 2 * i, cells[i]);
    render_with_canaries(*vga);
    ASSERT_EQ(frame.width, 640);
    ASSERT_EQ(frame.height, 350);
    EXPECT_EQ(frame.bpp, 4);
    EXPECT_EQ(frame.palette[15], 0xFFFFFFu);
    EXPECT_EQ(frame.palette[8], 0x555555u);
    for (unsigned l = 0; l < 14; l++)
        for (unsigned x = 0; x < 8; x++) {
            // A glyph takes 14 bytes, one per line, with bit 7 leftmost; the letter A starts at
            // byte 65 * 14 = 910.
            const bool on = video_rom_font_8x14[0x41 * 14 + l] & (0x80 >> x);
            ASSERT_EQ(pixel(x, l), on ? 0x0E : 0x01) << x << "," << l;
            ASSERT_EQ(pixel(8 + x, l), 0x0F) << "attribute 8Fh: bright white, no blink";
        }
    EXPECT_EQ(pixel(0, 14), 0) << "row 1 is empty";

    // Nine-dot cells: the ninth column repeats the eighth only for line
    // graphics characters with AR10 bit 2.
    cpu->port_write<16>(0x3C4, 0x0001);
    // A word written to 3C0h holds the index in its low byte and the value in its high byte, so
    // 0C10h puts 0Ch into AR10. The value 0Ch has bit 2 set and 08h has it clear, with the other
    // bits equal.
    for (auto [ar10, ninth] : {std::pair{0x0C, 0x07}, {0x08, 0x00}}) {
        cpu->port_write<16>(0x3C0, 0x10 | ar10 << 8);
        vga->render(frame);
        ASSERT_EQ(frame.width, 720);
        const unsigned line = 7;  // the bar of C4h
        // The glyph line has to be solid, or the eighth column would be off and the ninth would be
        // background in both cases.
        ASSERT_EQ(video_rom_font_8x14[0xC4 * 14 + line], 0xFF);
        // With cells nine dots wide the third one starts at 2 * 9 = 18, so its eighth column is
        // pixel 25 and its ninth is pixel 26.
        EXPECT_EQ(pixel(18 + 7, line), 0x07);
        EXPECT_EQ(pixel(18 + 8, line), ninth) << std::hex << ar10;
    }
}

TEST_F(vga_renderers_fixture_t, text_stays_inside_the_frame)
{
    // The heights that do not divide evenly are the point. CDh keeps 14-line cells (0Dh + 1) and
    // doubles the lines, leaving 175 of the 350. With 32-line cells ten rows take 320 lines and
    // the eleventh has to be cut after 30.
    struct {
        const char* name;
        uint8_t index, value;  // port 3D4h or 3C0h write
        bool attribute;
        unsigned width, height;
    } cases[] = {
        {"AR10 bit 6 halves both", 0x10, 0x48, true, 320, 175},
        {"CR09 bit 7 halves the height", 0x09, 0xCD, false, 640, 175},
        {"32-line cells", 0x09, 0x1F, false, 640, 350},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto vga = make(1);
        program(mode_03h);
        // Fills all 80 * 25 cells, 2 bytes each, with background colour 1, so a row drawn past the
        // picture would replace the canaries whatever the glyph looks like.
        for (uint32_t a = 0xB8000; a < 0xB8000 + 4000; a += 2)
            cpu->memory_write<0u, 16>(a, 0x1FFF);
        cpu->port_write<16>(c.attribute ? 0x3C0 : 0x3D4, c.index | c.value << 8);
        render_with_canaries(*vga);
        EXPECT_EQ(frame.width, c.width);
        EXPECT_EQ(frame.height, c.height);
    }
}

// The BIOS programs a page at byte offset P as start address P / 2 (bytes
// in mode 06h); the guest's bytes of that page must be the ones shown.
TEST_F(vga_renderers_fixture_t, start_address_shows_the_page_the_bios_selects)
{
    // The expected pixels follow from the bytes. DBh is a full block, so all eight pixels take
    // foreground 14 of 1Eh. In mode 04h 1Bh is 00 01 10 11, giving 0, 1, 2, 3, and E4h is the
    // reverse. In mode 06h A5h is 10100101, one bit per pixel.
    struct {
        const char* name;
        const register_set_t& set;
        uint16_t start;
        uint32_t address;  // first byte of the page
        uint8_t bytes[2];
        uint8_t pixels[8];  // line 0, pixels 0-7
    } cases[] = {
        {"03h, page 1", mode_03h, 0x0800, 0xB9000, {0xDB, 0x1E}, {14, 14, 14, 14, 14, 14, 14, 14}},
        {"04h, odd/even cells", mode_04h, 0x0080, 0xB8100, {0x1B, 0xE4}, {0, 1, 2, 3, 3, 2, 1, 0}},
        {"06h, one byte per cell", mode_06h, 0x0100, 0xB8100, {0xA5, 0x00}, {1, 0, 1, 0, 0, 1, 0, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto vga = make(1);
        program(c.set);
        // The start address is split over two registers, high byte in CR0C and low byte in CR0D.
        // For 0080h the words written are 000Ch and 800Dh.
        cpu->port_write<16>(0x3D4, 0x0C | (c.start & 0xFF00));
        cpu->port_write<16>(0x3D4, 0x0D | (c.start & 0xFF) << 8);
        cpu->memory_write<0u, 8>(c.address, c.bytes[0]);
        cpu->memory_write<0u, 8>(c.address + 1, c.bytes[1]);
        vga->render(frame);
        for (unsigned x = 0; x < 8; x++)
            EXPECT_EQ(pixel(x, 0), c.pixels[x]) << x;
    }
}

TEST_F(vga_renderers_fixture_t, cga4_rows_start_within_256k_cells)
{
    // Start address bits 16-21 on the Super VGA: 4 Mi bytes hold cells that
    // the 256 KiB cards fold onto cell 0.
    struct {
        // CR69 supplies the start address from bit 16 up. The value 05h gives cell 50000h, which
        // is reduced modulo 40000h cells to 10000h, so it must show the same cell as 01h.
        uint32_t type;
        uint8_t cr69;
        uint32_t cell;
    } cases[] = {{1, 0x00, 0x00000}, {3, 0x01, 0x10000}, {3, 0x05, 0x10000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " CR69 " << int(c.cr69));
        auto vga = make(c.type);
        program(mode_04h);
        if (c.type == 3)
            vga->crtc.registers[0x69].value = c.cr69;
        // A cell is four bytes, one per plane, so cell 10000h is byte 40000h, the first one beyond
        // 256 KiB. Writing the memory directly avoids the CPU window, which does not decide what
        // is under test. The byte 1Bh gives pixels 0, 1, 2, 3.
        vga->memory.video_memory[4 * c.cell] = 0x1B;
        vga->render(frame);
        for (unsigned x = 0; x < 4; x++)
            EXPECT_EQ(pixel(x, 0), x) << x;
    }
}

TEST_F(vga_renderers_fixture_t, graphics_modes)
{
    {
        SCOPED_TRACE("13h, chain 4");
        auto vga = make(1);
        program(mode_13h);
        set_dac(1, 0x3F, 0x00, 0x20);
        // The low byte goes to the lowest address, so the four pixels read 1, 2, 3, 4 from the
        // left.
        cpu->memory_write<0u, 32>(0xA0000, 0x04030201);
        // The last pixel of the picture is at offset 320 * 199 + 319 = 63999.
        cpu->memory_write<0u, 8>(0xA0000 + 320 * 199 + 319, 0x77);
        vga->render(frame);
        ASSERT_EQ(frame.width, 320);
        ASSERT_EQ(frame.height, 200);
        EXPECT_EQ(frame.bpp, 8);
        EXPECT_EQ(frame.palette[1], 0xFF0082u);
        for (unsigned x = 0; x < 4; x++)
            EXPECT_EQ(pixel(x, 0), x + 1);
        EXPECT_EQ(pixel(319, 199), 0x77);
        EXPECT_EQ(pixel(4, 0), 0);

        SCOPED_TRACE("unchained byte mode");
        // Clears the chain 4 bit in SR04. The CRTC writes that follow turn off doubleword
        // addressing in CR14 and select byte addressing in CR17, so that display addresses count
        // cells as the CPU addresses now do.
        cpu->port_write<16>(0x3C4, 0x0604);
        cpu->port_write<16>(0x3D4, 0x0014);
        cpu->port_write<16>(0x3D4, 0xE317);
        cpu->port_write<16>(0x3D4, 0x5013);
        cpu->port_write<16>(0x3C4, 0x0F02);
        // With the map mask at 0Fh this clears cell 1 in all four planes, so the next write, to
        // plane 2 alone, is the one value left in it. Pixel number is 4 * cell + plane, here 4 * 1
        // + 2 = 6.
        cpu->memory_write<0u, 8>(0xA0001, 0x00);
        cpu->port_write<16>(0x3C4, 0x0402);
        cpu->memory_write<0u, 8>(0xA0001, 0x55);
        vga->render(frame);
        EXPECT_EQ(pixel(4, 0), 0x00);
        EXPECT_EQ(pixel(6, 0), 0x55) << "cell 1, plane 2";
        EXPECT_EQ(pixel(0, 0), 0x01) << "cell 0 kept";
    }
    {
        SCOPED_TRACE("12h, planar");
        auto vga = make(1);
        program(mode_12h);
        // The high byte is the map mask: 01h selects plane 0, whose bits weigh 1 in a pixel, and
        // 08h below selects plane 3, whose bits weigh 8.
        cpu->port_write<16>(0x3C4, 0x0102);
        cpu->memory_write<0u, 8>(0xA0000, 0xFF);
        cpu->port_write<16>(0x3C4, 0x0802);
        cpu->memory_write<0u, 8>(0xA0000 + 80 * 479 + 79, 0x01);
        vga->render(frame);
        ASSERT_EQ(frame.width, 640);
        ASSERT_EQ(frame.height, 480);
        EXPECT_EQ(frame.bpp, 4);
        for (unsigned x = 0; x < 8; x++)
            EXPECT_EQ(pixel(x, 0), 1);
        EXPECT_EQ(pixel(8, 0), 0);
        EXPECT_EQ(pixel(639, 479), 8);
        EXPECT_EQ(pixel(638, 479), 0);
    }
}

TEST_F(vga_renderers_fixture_t, super_vga_modes)
{
    auto vga = make(3);
    auto& bytes = vga->memory.video_memory;
    vga->svga_width = 4;
    vga->svga_height = 2;
    vga->svga_line_length = 4;

    vga->svga_bpp = 16;
    // Pixels are little-endian words with 5, 6 and 5 bits. 0020h has just the lowest green bit
    // set, which the 15-bit frame has no room for.
    bytes[0] = 0xFF, bytes[1] = 0xFF, bytes[2] = 0x20, bytes[3] = 0x00;
    vga->render(frame);
    EXPECT_EQ(frame.format_bpp, 15);
    // The pitch counts pixels, not bytes, so the cast comes before the offset is added.
    const uint16_t* row16 = reinterpret_cast<const uint16_t*>(frame.pixels.data()) + 8 * frame.pitch + 8;
    EXPECT_EQ(row16[0], 0x7FFF);
    EXPECT_EQ(row16[1], 0x0000) << "the lowest green bit is dropped";

    vga->svga_bpp = 24;
    bytes[0] = 0x11, bytes[1] = 0x22, bytes[2] = 0x33;
    vga->render(frame);
    ASSERT_EQ(frame.bpp, 32);
    const uint32_t* row32 = reinterpret_cast<const uint32_t*>(frame.pixels.data()) + 8 * frame.pitch + 8;
    EXPECT_EQ(row32[0], 0x00112233u) << "red first";

    // A row that starts 4 bytes before the end of the 4 MiB wraps to 0.
    vga->crtc.registers[0x69].value = 0x3F;
    // The three registers join to 3FFFFCh, taken as a byte address in these modes. Pixel 0 uses
    // the bytes AA, BB, CC; pixel 1 takes DD from the last byte and 11, 22 from bytes 0 and 1.
    vga->crtc.registers[0x0C].value = 0xFF;
    vga->crtc.registers[0x0D].value = 0xFC;
    bytes[0x3FFFFC] = 0xAA, bytes[0x3FFFFD] = 0xBB, bytes[0x3FFFFE] = 0xCC, bytes[0x3FFFFF] = 0xDD;
    vga->render(frame);
    EXPECT_EQ(row32[0], 0x00AABBCCu);
    EXPECT_EQ(row32[1], 0x00DD1122u) << "the pixel that spans the end";
    // The line length is still 4, so at one byte per pixel row 0 ends on the last byte of memory
    // and row 1 begins at byte 0.
    vga->svga_bpp = 8;
    vga->render(frame);
    EXPECT_EQ(pixel(3, 0), 0xDD);
    EXPECT_EQ(pixel(0, 1), 0x11) << "the second row starts past the end";
}

TEST_F(vga_renderers_fixture_t, status_ports_and_access_path_choice)
{
    auto ega = make(0);
    EXPECT_EQ(ega->memory.mapped, vga_memory_t::odd_even) << "all sequencer registers zero";
    // The first byte to 3C0h is an index and flips the port to expect data.
    cpu->port_write<8>(0x3C0, 0x05);
    EXPECT_TRUE(ega->attribute.flip_flop);
    EXPECT_EQ(cpu->port_read<8>(0x3BA), 0x00u);
    EXPECT_FALSE(ega->attribute.flip_flop) << "a status read makes the next 3C0h byte an index";
    // Leaves the state of a retrace that began and ended between two status reads: the level is
    // low again but the edge is still recorded, and the read has to report it.
    video.in_retrace = true, video.retrace_edge = true, video.in_retrace = false;
    EXPECT_EQ(cpu->port_read<16>(0x3DA), 0x0009u) << "a missed pulse once";
    EXPECT_EQ(cpu->port_read<8>(0x3C2), 0x00u);
    EXPECT_EQ(cpu->port_read<8>(0x3C8), 0xFFu) << "no DAC on the EGA";
    cpu->port_write<16>(0x3C4, 0x0804);
    EXPECT_EQ(ega->memory.mapped, vga_memory_t::odd_even) << "chain 4 needs a VGA";

    auto svga = make(3);
    cpu->port_write<16>(0x3C4, 0x0804);
    EXPECT_EQ(svga->memory.mapped, vga_memory_t::chain4);
    // A marker that the mode set must wipe, since its last argument asks for the memory to be
    // cleared.
    svga->memory.video_memory[5] = 0x66;
    svga->set_svga_mode(640, 480, 8, true);
    EXPECT_EQ(svga->memory.mapped, vga_memory_t::svga);
    EXPECT_EQ(svga->svga_line_length, 640u);
    EXPECT_EQ(svga->memory.video_memory[5], 0);
    cpu->port_write<16>(0x3C4, 0x0404);
    EXPECT_EQ(svga->memory.mapped, vga_memory_t::sequential) << "an SR04 change maps a planar path";
    svga->set_svga_mode(0, 0, 0, false);
    EXPECT_EQ(svga->memory.mapped, vga_memory_t::sequential);
}

TEST_F(vga_renderers_fixture_t, palettes)
{
    auto ega = make(0);
    // Bit 2 is red, bit 1 green and bit 4 intensity. 06h would be dark yellow but is shown as
    // brown, AA5500h; 14h is red with intensity, FF5555h.
    for (auto [i, v] : {std::pair{0, 0x06}, {1, 0x14}, {2, 0x3F}})
        ega->attribute.write(uint8_t(i), uint8_t(v));
    ega->update_palette(frame, 16);
    EXPECT_EQ(frame.palette[0], 0xAA5500u);
    EXPECT_EQ(frame.palette[1], 0xFF5555u);
    EXPECT_EQ(frame.palette[2], 0xFFFFFFu);

    auto vga = make(1);
    // With AR10 bit 7 set, AR14 replaces the upper four bits of the attribute value: 33h and 0Fh
    // give entry F3h. With it clear, AR14 bits 2-3 go on top of the six bits: 33h + 40h = 73h.
    vga->attribute.write(3, 0x33);
    vga->attribute.write(0x10, 0x80);
    vga->attribute.write(0x14, 0x0F);
    vga->dac.set_colour(0xF3, 0x123456);
    vga->update_palette(frame, 16);
    EXPECT_EQ(frame.palette[3], vga->dac.colour(0xF3));
    vga->attribute.write(0x10, 0x00);
    vga->attribute.write(0x14, 0x04);
    vga->dac.set_colour(0x73, 0xFFFFFF);
    vga->update_palette(frame, 16);
    EXPECT_EQ(frame.palette[3], 0xFFFFFFu) << "AR14 bits 2-3 give DAC bits 6-7";
}

// The BIOS's mode registers, a picture written as a program draws it, and
// every pixel read back from where that mode keeps it.
TEST_F(vga_renderers_fixture_t, bios_graphics_modes_pixel_by_pixel)
{
    // CGA-style banks: line y at (y mod 2) * 2000h + (y div 2) * 80.
    auto cga_byte = [](unsigned x, unsigned y, unsigned pixels_per_byte) {
        // For x = 5, y = 3 at four pixels per byte this is 2000h + 80 + 1 = 2051h.
        return pattern((y % 2) * 0x2000 + (y / 2) * 80 + x / pixels_per_byte);
    };
    auto fill_cga_window = [&] {
        for (uint32_t a = 0; a < 0x4000; a++)
            cpu->memory_write<0u, 8>(0xB8000 + a, pattern(a));
    };
    // Each row pairs a way to draw with a function that computes the pixel from the same pattern
    // without using the adapter. The draw functions write through the cpu, so they run after the
    // adapter is made and programmed.
    struct {
        const char* name;
        const register_set_t& set;
        unsigned width, height, bpp;
        std::function<void()> draw;
        std::function<unsigned(unsigned, unsigned)> expected;
        unsigned dac_entries[4];  // frame palette 0-3 come from these
    } modes[] = {
        {"04h, cga4", mode_04h, 320, 200, 2,
         fill_cga_window,
         [&](unsigned x, unsigned y) { return (cga_byte(x, y, 4) >> (6 - 2 * (x % 4))) & 3u; }, {0x00, 0x13, 0x15, 0x17}},
        {"06h, cga2", mode_06h, 640, 200, 1,
         fill_cga_window,
         [&](unsigned x, unsigned y) { return (cga_byte(x, y, 8) >> (7 - x % 8)) & 1u; }, {0x00, 0x17}},
        {"0Dh, planar", mode_0dh, 320, 200, 4,
         [&] {
             for (unsigned plane = 0; plane < 4; plane++) {
                 cpu->port_write<16>(0x3C4, 0x02 | 0x100 << plane);
                 // One plane holds 320 * 200 / 8 = 8000 bytes. Shifting the pattern by 8000 per
                 // plane gives the planes different data, so swapped planes would show.
                 for (uint32_t a = 0; a < 8000; a++)
                     cpu->memory_write<0u, 8>(0xA0000 + a, pattern(a + 8000 * plane));
             }
         },
         [&](unsigned x, unsigned y) {
             unsigned value = 0;
             for (unsigned plane = 0; plane < 4; plane++)
                 value |= ((pattern(y * 40 + x / 8 + 8000 * plane) >> (7 - x % 8)) & 1u) << plane;
             return value;
         },
         {0x00, 0x01, 0x02, 0x03}},
    };
    for (const auto& m : modes) {
        SCOPED_TRACE(m.name);
        auto vga = make(1);
        program(m.set);
        // For mode 06h the last two table entries are zero, so DAC entry 0 is written again. The
        // check below reads the DAC back and therefore still compares with the final colour.
        for (unsigned i = 0; i < 4; i++)
            set_dac(uint8_t(m.dac_entries[i]), uint8_t(0x3F - 9 * i), uint8_t(0x10 + i), 0x20);
        m.draw();
        ASSERT_TRUE(vga->render(frame));
        ASSERT_EQ(frame.width, m.width);
        ASSERT_EQ(frame.height, m.height);
        ASSERT_EQ(frame.bpp, m.bpp);
        for (unsigned i = 0; i < std::min(4u, 1u << m.bpp); i++)
            EXPECT_EQ(frame.palette[i], vga->dac.colour(uint8_t(m.dac_entries[i]))) << i;
        for (unsigned y = 0; y < m.height; y++)
            for (unsigned x = 0; x < m.width; x++)
                ASSERT_EQ(pixel(x, y), m.expected(x, y)) << x << "," << y;
    }

    SCOPED_TRACE("EGA 10h");
    auto ega = make(0);
    program(ega_mode_10h);
    cpu->port_write<16>(0x3C0, 0x0601);
    cpu->port_write<16>(0x3C0, 0x1405);
    cpu->memory_write<0u, 16>(0xA0000, 0x80FF);  // planes 0 and 2, then 1 and 3
    ega->render(frame);
    ASSERT_EQ(frame.width, 640);
    ASSERT_EQ(frame.height, 350);
    ASSERT_EQ(frame.bpp, 4);
    EXPECT_EQ(frame.palette[1], 0xAA5500u);
    EXPECT_EQ(frame.palette[5], 0xFF5555u) << "bit 4 is the intensity";
    EXPECT_EQ(pixel(0, 0), 15);
    // FFh sets all eight pixels in planes 0 and 2, value 1 + 4 = 5; 80h adds planes 1 and 3 to the
    // first pixel alone, making it 15.
    for (unsigned x = 1; x < 8; x++)
        EXPECT_EQ(pixel(x, 0), 5);
}

TEST_F(vga_renderers_fixture_t, super_vga_through_the_windows)
{
    auto vga = make(3);
    vga->set_svga_mode(640, 480, 8, true);
    vga->memory.svga_window[1] = 0x10000;  // B0000h shows the second 64 KiB
    // Cleared after the mode set, so that the flag found below comes from the two memory writes.
    video.frame.redraw_requested = false;
    cpu->memory_write<0u, 8>(0xA0000 + 639, 0x12);
    cpu->memory_write<0u, 8>(0xB0000 + 640 * 103 - 0x10000, 0x34);
    EXPECT_TRUE(video.frame.redraw_requested.load());
    vga->render(frame);
    ASSERT_EQ(frame.width, 640);
    ASSERT_EQ(frame.height, 480);
    ASSERT_EQ(frame.bpp, 8);
    EXPECT_EQ(pixel(639, 0), 0x12);
    EXPECT_EQ(pixel(0, 103), 0x34);

    vga->set_svga_mode(320, 200, 15, true);
    EXPECT_EQ(pixel(639, 0), 0x12) << "the frame changes at the next render";
    cpu->memory_write<0u, 16>(0xA0000 + 2 * 321, 0x7C1F);
    vga->render(frame);
    ASSERT_EQ(frame.format_bpp, 15);
    const uint16_t* row = reinterpret_cast<const uint16_t*>(frame.pixels.data()) + 9 * frame.pitch + 8;
    EXPECT_EQ(row[1], 0x7C1F);
    EXPECT_EQ(row[0], 0x0000) << "the mode set cleared the memory";
}

} // namespace
