/*
 * Checks how CPU accesses reach VGA memory, which is stored as cells of four bytes with plane n in
 * byte n. Sequencer register 2 selects the planes written, the graphics registers supply the write
 * and read modes and the address window, and a sequential read loads the latch that later writes
 * combine with. The first two tests call the access functions directly, the last goes through the
 * CPU after map(). A bare redraw() call clears a pending request before a check.
 */
#include <gtest/gtest.h>

#include "tests/video/video_fixture.h"
#include "video/vga_memory.h"
#include "video/vga_registers.h"

namespace {

struct vga_memory_fixture_t : video_test::video_fixture_t {
    vga_sequencer_t sequencer{video, &channel, 3};
    vga_graphics_t graphics{video, &channel, 3};
    // Declared last because it is constructed from the two register blocks above.
    vga_memory_t memory{video, sequencer, graphics, 0x400000};
};

TEST_F(vga_memory_fixture_t, sequential_write_and_read_modes)
{
    // Cells read plane 3 first. In the set/reset row planes 0 and 1 come from GR00 (bits 1 and 0,
    // so FFh and 00h), planes 2 and 3 from the byte. In the AND row 81h rotated right by 3 is 30h;
    // GR08 lets its upper half through and the latch FFh supplies the lower, giving 3Fh. In the
    // mode 2 row bits 1 and 2 of 06h fill their planes: 3Ch | (11h & C3h) = 3Dh.
    struct {
        const char* name;
        uint8_t gr[9];  // GR00-GR08
        uint8_t map_mask;
        uint32_t latch;
        uint8_t byte;
        uint32_t cell;
    } cases[] = {
        {"mode 0 replace", {0, 0, 0, 0, 0, 0, 0, 0, 0xFF}, 0x0F, 0, 0x5A, 0x5A5A5A5A},
        {"mode 0 map mask", {0, 0, 0, 0, 0, 0, 0, 0, 0xFF}, 0x05, 0, 0x5A, 0x005A005A},
        {"mode 0 bit mask keeps latch", {0, 0, 0, 0, 0, 0, 0, 0, 0x0F}, 0x0F, 0x11223344, 0xFF, 0x1F2F3F4F},
        {"mode 0 set/reset", {0x05, 0x03, 0, 0, 0, 0, 0, 0, 0xFF}, 0x0F, 0, 0x5A, 0x5A5A00FF},
        {"mode 0 rotate 3, AND", {0, 0, 0, 0x0B, 0, 0, 0, 0, 0xF0}, 0x0F, 0xFFFFFF0F, 0x81, 0x3F3F3F0F},
        {"mode 0 OR", {0, 0, 0, 0x10, 0, 0, 0, 0, 0xFF}, 0x0F, 0x01020304, 0x80, 0x81828384},
        {"mode 0 XOR", {0, 0, 0, 0x18, 0, 0, 0, 0, 0xFF}, 0x0F, 0xFF00FF00, 0x0F, 0xF00FF00F},
        {"mode 1 copies the latch", {0, 0, 0, 0x18, 0, 1, 0, 0, 0x00}, 0x07, 0x11223344, 0xAB, 0x00223344},
        {"mode 2 expands the colour", {0, 0, 0, 0, 0, 2, 0, 0, 0x3C}, 0x0F, 0x11111111, 0x06, 0x013D3D01},
        {"mode 3 set/reset under the byte", {0x0F, 0, 0, 0, 0, 3, 0, 0, 0xFF}, 0x0F, 0xA0A0A0A0, 0x0F, 0xAFAFAFAF},
        {"mode 3 rotates the mask", {0x01, 0, 0, 0x04, 0, 3, 0, 0, 0xFF}, 0x0F, 0, 0x01, 0x00000010},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (uint8_t i = 0; i < 9; i++)
            graphics.write(i, c.gr[i]);
        sequencer.write(2, c.map_mask);
        // Zeroed so that planes outside the map mask show as 00h in the expected cell.
        std::fill(memory.video_memory.begin(), memory.video_memory.begin() + 0x40000, 0);
        memory.latch = c.latch;
        memory.sequential_write(0xA0010, c.byte);
        EXPECT_EQ(memory.cell(0x10), c.cell);
        EXPECT_TRUE(redraw());
    }

    for (uint8_t i = 0; i < 9; i++)
        graphics.write(i, 0);
    memory.video_memory[4 * 0x20 + 2] = 0x77;
    graphics.write(4, 6);
    EXPECT_EQ(memory.sequential_read(0xA0020), 0x77) << "read map select takes bits 0-1";
    EXPECT_FALSE(redraw());
    graphics.write(5, 0x08);
    EXPECT_EQ(memory.sequential_read(0xA0020), 0xFF) << "no plane cares";
    // Only plane 2 is compared, and with 1, so the result equals that plane's byte.
    graphics.write(7, 0x04);
    graphics.write(2, 0x04);
    EXPECT_EQ(memory.sequential_read(0xA0020), 0x77) << "bits where plane 2 is set";

    memory.video_memory[4 * 0x31] = 0x99;
    graphics.write(5, 0);
    graphics.write(4, 0);
    memory.sequential_read(0xA0030);
    memory.sequential_read(0xA0031);
    EXPECT_EQ(memory.latch, 0x00000099u) << "each byte loads the latch";
    // B0031h is offset 10031h, which wraps at 64 KiB to cell 31h.
    EXPECT_EQ(memory.sequential_read(0xB0031), 0x99) << "map 0: offset 10000h wraps to cell 0";
}

TEST_F(vga_memory_fixture_t, chain4_odd_even_and_windows)
{
    sequencer.write(2, 0x0F);
    // Address bits 0-1 pick the plane and the others the cell: offset 5 is plane 1 of cell 4, byte
    // 4 * 4 + 1 = 11h.
    memory.chain4_write(0xA0005, 0x7F);
    EXPECT_EQ(memory.video_memory[0x11], 0x7F);
    EXPECT_EQ(memory.chain4_read(0xA0005), 0x7F);
    sequencer.write(2, 0x01);
    redraw();
    memory.chain4_write(0xA0001, 0x55);
    EXPECT_TRUE(redraw()) << "a masked write still redraws";
    EXPECT_EQ(memory.video_memory[1], 0);
    EXPECT_EQ(memory.chain4_read(0xA0005), 0x00) << "a disabled plane reads 0";

    sequencer.write(2, 0x0F);
    memory.odd_even_write(0xA0002, 0x3C);
    EXPECT_EQ(memory.cell(1), 0x003C003Cu) << "planes 0 and 2 of cell 1";
    // An odd address reads planes 1 and 3 together: 01h | 80h = 81h.
    memory.video_memory[4 * 1 + 1] = 0x01;
    memory.video_memory[4 * 1 + 3] = 0x80;
    EXPECT_EQ(memory.odd_even_read(0xA0003), 0x81);

    // Window 2 is B0000h-B7FFFh, so B8000h lies outside it: reads give FFh, and writes neither
    // store nor ask for a redraw.
    graphics.write(6, 2 << 2);
    redraw();
    EXPECT_EQ(memory.chain4_read(0xB8000), 0xFF);
    EXPECT_EQ(memory.odd_even_read(0xB8000), 0xFF);
    EXPECT_EQ(memory.sequential_read(0xB8000), 0xFF);
    memory.sequential_write(0xB8000, 0x12);
    memory.chain4_write(0xB8000, 0x12);
    EXPECT_FALSE(redraw());
    EXPECT_EQ(memory.cell(0), 0u);
    memory.odd_even_write(0xB0000, 0x12);
    EXPECT_EQ(memory.cell(0), 0x00120012u) << "map 2 starts at B0000h";
}

TEST_F(vga_memory_fixture_t, guest_accesses_through_the_records)
{
    memory.install_io(*cpu);
    memory.map(*cpu, vga_memory_t::svga);
    memory.svga_window[0] = 0x3F0000;
    memory.svga_window[1] = 0x010000;
    // The low byte goes to 3F0000h + FFFFh, the last byte of the 4 MiB.
    cpu->memory_write<0u, 16>(0xAFFFF, 0xBBAA);
    EXPECT_EQ(memory.video_memory[0x3FFFFF], 0xAA);
    EXPECT_EQ(memory.video_memory[0x010000], 0xBB) << "the high byte spills into window B";
    EXPECT_EQ((cpu->memory_read<0u, 8>(0xB0000)), 0xBBu);
    memory.svga_window[0] = 0x3FFFF0;
    cpu->memory_write<0u, 8>(0xA0010, 0xCC);
    EXPECT_EQ(memory.video_memory[0], 0xCC) << "offsets wrap at 4 MiB";

    memory.map(*cpu, vga_memory_t::chain4);
    sequencer.write(2, 0x0F);
    cpu->memory_write<0u, 32>(0xA0100, 0x44332211);
    EXPECT_EQ(memory.cell(0x100), 0x44332211u);
    EXPECT_EQ((cpu->memory_read<0u, 32>(0xA0100)), 0x44332211u);
}

} // namespace
