#include "tests/video/video_bios_fixture.h"

#include <cstring>
#include <vector>

namespace {

using namespace video_bios_test;

class video_bios_vesa_t : public video_bios_fixture_t {
protected:
    static constexpr uint32_t buffer = 0x20100; // ES:DI = 2000:0100

    void call_with_buffer(registers_t r)
    {
        std::memset(cpu().ram + buffer, 0xEE, 0x101);
        cpu().seg[i386::ES].load_real(0x2000);
        cpu().regs[i386::EDI] = 0x0100;
        call(r);
    }
    uint16_t buffer16(unsigned offset) { return uint16_t(cpu().ram[buffer + offset] | cpu().ram[buffer + offset + 1] << 8); }
};

TEST_F(video_bios_vesa_t, other_kinds_have_no_extension)
{
    boot(vga);
    call_with_buffer({.ax = 0x4F00});
    EXPECT_EQ(ax(), 0x4F00);
    EXPECT_EQ(cpu().ram[buffer], 0xEE);
}

TEST_F(video_bios_vesa_t, controller_information_block)
{
    boot(svga);
    call_with_buffer({.ax = 0x4F00});
    EXPECT_EQ(ax(), 0x004F);
    const std::vector<uint8_t> head = {'V', 'E', 'S', 'A', 0x00, 0x02, 0x00, 0x40, 0x00, 0xC0,
                                       0x01, 0x00, 0x00, 0x00, 0x10, 0x40, 0x00, 0xC0, 0x40, 0x00};
    EXPECT_EQ(std::vector<uint8_t>(cpu().ram + buffer, cpu().ram + buffer + 20), head);
    for (unsigned i = 0x14; i < 0x100; ++i)
        ASSERT_EQ(cpu().ram[buffer + i], 0x00) << i;
    EXPECT_EQ(cpu().ram[buffer + 0x100], 0xEE) << "the block is 256 bytes";
}

struct mode_info_row_t {
    uint16_t mode;
    uint16_t ax;
    uint16_t bytes_per_line, width, height;
    uint8_t bits, pages_minus_one;
};

TEST_F(video_bios_vesa_t, mode_information_blocks)
{
    boot(svga);
    const mode_info_row_t rows[] = {
        {0x0101, 0x004F, 640, 640, 480, 8, 12},  {0x0110, 0x004F, 1280, 640, 480, 16, 5},
        {0x011B, 0x004F, 3840, 1280, 1024, 24, 0}, {0x0102, 0x004F, 400, 800, 600, 4, 16},
        {0x011C, 0x014F, 0, 0, 0, 0, 0},           {0x0108, 0x014F, 0, 0, 0, 0, 0},
        {0x00FF, 0x014F, 0, 0, 0, 0, 0},           {0x8101, 0x014F, 0, 0, 0, 0, 0},
    };
    for (const mode_info_row_t& row : rows) {
        SCOPED_TRACE(testing::Message() << std::hex << row.mode);
        call_with_buffer({.ax = 0x4F01, .cx = row.mode});
        EXPECT_EQ(ax(), row.ax);
        if (row.ax != 0x004F) {
            EXPECT_EQ(cpu().ram[buffer], 0xEE) << "a refused mode writes nothing";
            continue;
        }
        EXPECT_EQ(buffer16(0x00), 0x00BB);
        EXPECT_EQ(buffer16(0x10), row.bytes_per_line);
        EXPECT_EQ(buffer16(0x12), row.width);
        EXPECT_EQ(buffer16(0x14), row.height);
        EXPECT_EQ(cpu().ram[buffer + 0x19], row.bits);
        EXPECT_EQ(cpu().ram[buffer + 0x1D], row.pages_minus_one);
        EXPECT_EQ(cpu().ram[buffer + 0xFF], 0x00);
    }
}

TEST_F(video_bios_vesa_t, mode_set_enters_the_adapter_mode_without_programming_ports)
{
    boot(svga);
    call({.ax = 0x0003});
    const uint8_t cr01 = indexed(0x3D4, 0x01);
    hardware->dac.palette[3 * 40] = 0x11;

    call({.ax = 0x4F02, .bx = 0x4101});
    EXPECT_EQ(ax(), 0x014F);
    EXPECT_EQ(hardware->svga_width, 0);
    call({.ax = 0x4F02, .bx = 0x010C});
    EXPECT_EQ(ax(), 0x014F);

    call({.ax = 0x4F02, .bx = 0x0105});
    EXPECT_EQ(ax(), 0x004F);
    EXPECT_EQ(hardware->svga_width, 1024);
    EXPECT_EQ(hardware->svga_height, 768);
    EXPECT_EQ(hardware->svga_bpp, 8);
    EXPECT_EQ(bda8(0x49), 0x25);
    EXPECT_EQ(bda16(0x4A), 80);
    EXPECT_EQ(bda16(0x4C), 0xFFFF);
    EXPECT_EQ(bda16(0x60), 0x0607);
    EXPECT_EQ(indexed(0x3D4, 0x01), cr01);
    EXPECT_EQ(hardware->dac.palette[3 * 40], 0x11) << "no palette is loaded";

    call({.ax = 0x4F03, .bx = 0});
    EXPECT_EQ(bx(), 0x0105);
    EXPECT_EQ(ax(), 0x004F);

    // Pixels address the window linearly from A0000h.
    call({.ax = 0x0C2A, .cx = 5, .dx = 1});
    EXPECT_EQ(hardware->memory.video_memory[1024 + 5], 0x2A);

    call({.ax = 0x0003});
    EXPECT_EQ(hardware->svga_width, 0);
    call({.ax = 0x4F03});
    EXPECT_EQ(bx(), 0x0003);
}

TEST_F(video_bios_vesa_t, standard_mode_numbers_from_20h_select_vesa_modes)
{
    boot(svga);
    call({.ax = 0x0021});
    EXPECT_EQ(ax(), 0x004F);
    EXPECT_EQ(bx(), 0x0101);
    EXPECT_EQ(bda8(0x49), 0x21);
    EXPECT_EQ(hardware->svga_width, 640);

    call({.ax = 0x0014});
    EXPECT_EQ(bda8(0x49), 0x00);
    call({.ax = 0x003C});
    EXPECT_EQ(ax(), 0x014F);
    EXPECT_EQ(bda8(0x49), 0x00);
}

TEST_F(video_bios_vesa_t, window_control)
{
    boot(svga);
    call({.ax = 0x4F02, .bx = 0x0101});
    call({.ax = 0x4F05, .bx = 0x0000, .dx = 0x0003});
    EXPECT_EQ(ax(), 0x004F);
    EXPECT_EQ(hardware->memory.svga_window[0], 0x30000u);
    call({.ax = 0x4F05, .bx = 0x0100, .dx = 0});
    EXPECT_EQ(dx(), 0x0003);
    call({.ax = 0x4F05, .bx = 0x0001, .dx = 0x0007});
    EXPECT_EQ(hardware->memory.svga_window[1], 0x70000u);

    call({.ax = 0x4F05, .bx = 0x0002, .dx = 0x0009});
    EXPECT_EQ(ax(), 0x014F);
    EXPECT_EQ(hardware->memory.svga_window[0], 0x30000u);
    EXPECT_EQ(hardware->memory.svga_window[1], 0x70000u);
}

TEST_F(video_bios_vesa_t, scan_line_length)
{
    boot(svga);
    call({.ax = 0x4F02, .bx = 0x0101});
    call({.ax = 0x4F06, .bx = 0x0000, .cx = 1024});
    EXPECT_EQ(ax(), 0x004F);
    EXPECT_EQ(bx(), 1024);
    EXPECT_EQ(cx(), 1024);
    EXPECT_EQ(dx(), 4096);
    call({.ax = 0x4F06, .bx = 0x0000, .cx = 5000});
    EXPECT_EQ(ax(), 0x0002);
    EXPECT_EQ(hardware->svga_line_length, 1024u);
    call({.ax = 0x4F06, .bx = 0x0001});
    EXPECT_EQ(cx(), 1024);

    call({.ax = 0x4F02, .bx = 0x0111});
    call({.ax = 0x4F06, .bx = 0x0002, .cx = 2048});
    EXPECT_EQ(ax(), 0x004F);
    EXPECT_EQ(cx(), 1024);
    EXPECT_EQ(bx(), 2048);

    // A standard mode leaves a line length of 0: no division by it.
    call({.ax = 0x0003});
    call({.ax = 0x4F06, .bx = 0x0001, .cx = 0x1111, .dx = 0x2222});
    EXPECT_EQ(ax(), 0x004F);
    EXPECT_EQ(bx(), 0);
    EXPECT_EQ(cx(), 0);
    EXPECT_EQ(dx(), 0);
}

} // namespace
