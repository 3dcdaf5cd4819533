/*
 * Exercises the INT 10h calls for colours, palette registers, the DAC, font information and
 * adapter information. A test boots an adapter, usually sets a mode so that the registers start
 * from known values, makes the call and looks at the hardware, the data area or the CPU's
 * registers. Several tests check the opposite, that a call the adapter kind does not have leaves
 * the registers as they were passed.
 */
#include "tests/video/video_bios_fixture.h"

#include "video/cga.h"

#include <vector>

namespace {

using namespace video_bios_test;

class video_bios_palette_t : public video_bios_fixture_t {
protected:
    // Guest bytes at 2000:0100, where ES:DX points.
    void buffer(std::initializer_list<uint8_t> bytes)
    {
        // Real-mode segment 2000h has base 20000h, so DX=0100h reaches the bytes written at
        // 20100h.
        cpu().seg[i386::ES].load_real(0x2000);
        write(0x20100, bytes);
    }
};

TEST_F(video_bios_palette_t, cga_colour_select_keeps_the_other_field)
{
    boot(cga);
    call({.ax = 0x0004});
    ASSERT_EQ(bda8(0x66), 0x30);
    // BH=0 replaces the low five bits and BH=1 sets bit 5 from BL. From 30h, BL=01h gives 21h;
    // BH=1 with BL=0 gives 01h and with BL=1 gives 21h again; BL=3Fh then puts 1Fh in the low bits
    // for 3Fh.
    const struct {
        uint16_t bx;
        uint8_t value;
    } steps[] = {{0x0001, 0x21}, {0x0100, 0x01}, {0x0101, 0x21}, {0x003F, 0x3F}};
    for (const auto& step : steps) {
        call({.ax = 0x0B00, .bx = step.bx});
        EXPECT_EQ(bda8(0x66), step.value) << std::hex << step.bx;
        EXPECT_EQ(machine->cga->color_select, step.value);
    }
}

TEST_F(video_bios_palette_t, palette_registers_and_border)
{
    boot(vga);
    call({.ax = 0x0012});
    // BL selects the palette register and BH is the value.
    call({.ax = 0x1000, .bx = 0x3F0F});
    EXPECT_EQ(hardware->attribute.read(0x0F), 0x3F);
    call({.ax = 0x1000, .bx = 0x2A10});
    EXPECT_EQ(hardware->attribute.read(0x10), 0x01) << "BL above 0Fh does nothing";
    call({.ax = 0x1001, .bx = 0x0500});
    EXPECT_EQ(hardware->attribute.read(0x11), 0x05);

    // Sixteen palette values, then 09h for the border. The 77h behind them would show up in
    // register 12h if the call read too far.
    buffer({0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1A, 0x1B, 0x1C, 0x1D, 0x1E, 0x1F, 0x09, 0x77});
    call({.ax = 0x1002, .dx = 0x0100});
    for (uint8_t i = 0; i < 16; ++i)
        EXPECT_EQ(hardware->attribute.read(i), 0x10 + i);
    EXPECT_EQ(hardware->attribute.read(0x11), 0x09);
    EXPECT_EQ(hardware->attribute.read(0x12), 0x0F) << "the 18th byte is not read";

    // BL=1 sets bit 3 of the mode control and BL=0 clears it: 01h becomes 09h and then 01h again.
    call({.ax = 0x1003, .bx = 0x0001});
    EXPECT_EQ(hardware->attribute.read(0x10), 0x09);
    call({.ax = 0x1003, .bx = 0x0000});
    EXPECT_EQ(hardware->attribute.read(0x10), 0x01);
}

// The EGA's registers cannot be read back and its attribute port takes index
// and data through one flip-flop: blink or intensity starts from the mode's
// own mode-control value and leaves the flip-flop where it found it.
TEST_F(video_bios_palette_t, ega_blink_toggle_keeps_the_mode_and_the_flip_flop)
{
    boot(ega);
    call({.ax = 0x0003});
    call({.ax = 0x1003, .bx = 0x0000});
    EXPECT_EQ(hardware->attribute.read(0x10), 0x00);
    call({.ax = 0x1003, .bx = 0x0001});
    EXPECT_EQ(hardware->attribute.read(0x10), 0x08);
    // Proves the flip-flop state: if the port were waiting for data, the index 05h would be taken
    // as a value and 2Ah would not reach register 05h.
    call({.ax = 0x1000, .bx = 0x2A05});
    EXPECT_EQ(hardware->attribute.read(0x05), 0x2A);
    EXPECT_EQ(hardware->attribute.read(0x10), 0x08);
}

TEST_F(video_bios_palette_t, dac_registers)
{
    boot(vga);
    call({.ax = 0x0013});
    // Red comes from DH, green from CH and blue from CL. Values are cut to six bits, so FFh is
    // stored as 3Fh.
    call({.ax = 0x1010, .bx = 0x0040, .cx = 0x2211, .dx = 0xFF00});
    EXPECT_EQ(dac(0x40), (std::vector<uint8_t>{0x3F, 0x22, 0x11}));

    buffer({0x01, 0x02, 0x03, 0x04, 0x05, 0x46});
    // BX is the first entry and CX the number of entries. The second one wraps from FFh to 00h,
    // and its last byte 46h is cut to 06h.
    call({.ax = 0x1012, .bx = 0x00FF, .cx = 2, .dx = 0x0100});
    EXPECT_EQ(dac(0xFF), (std::vector<uint8_t>{0x01, 0x02, 0x03}));
    EXPECT_EQ(dac(0x00), (std::vector<uint8_t>{0x04, 0x05, 0x06}));
    // A count of zero writes nothing, so entry 1 keeps the colour the mode set loaded.
    call({.ax = 0x1012, .bx = 0x0001, .cx = 0, .dx = 0x0100});
    EXPECT_EQ(dac(0x01), (std::vector<uint8_t>{0x00, 0x00, 0x2A}));

    call({.ax = 0x1015, .bx = 0x0040});
    EXPECT_EQ(dx() >> 8, 0x3F);
    EXPECT_EQ(cx(), 0x2211);
}

TEST_F(video_bios_palette_t, functions_below_their_kind_leave_the_registers)
{
    boot(ega);
    call({.ax = 0x0010});
    call({.ax = 0x1010, .bx = 0x0040, .cx = 0x2211, .dx = 0x1100});
    // The write was ignored: had it been taken, the entry would hold 11h, 22h, 11h.
    EXPECT_EQ(dac(0x40), (std::vector<uint8_t>{0, 0, 0}));
    call({.ax = 0x1A00, .bx = 0x1234});
    EXPECT_EQ(ax(), 0x1A00);
    EXPECT_EQ(bx(), 0x1234);
}

TEST_F(video_bios_palette_t, font_information_points_at_the_rom)
{
    boot(vga);
    call({.ax = 0x0003});
    // The call returns a 16-bit offset in BP; the upper half is filled to show that it stays:
    // 12345678h becomes 12340000h.
    cpu().regs[i386::EBP] = 0x12345678;
    call({.ax = 0x1130, .bx = 0x0000});
    EXPECT_EQ(cx(), 0x0008);
    EXPECT_EQ(dx() & 0xFF, 0x18);
    EXPECT_EQ(cpu().seg[i386::ES].selector, 0xC000);
    EXPECT_EQ(cpu().seg[i386::ES].base, 0xC0000u);
    EXPECT_EQ(cpu().regs[i386::EBP], 0x12340000u);
    // Reads the byte at the returned address, C000:0000.
    EXPECT_EQ(peek(0xC0000), 0xFF);

    for (uint16_t ax : {0x1100, 0x1112, 0x1123}) {
        call({.ax = ax, .bx = 0x5555});
        // The loop variable hides the fixture's ax, so the member needs this->.
        EXPECT_EQ(this->ax(), ax);
        EXPECT_EQ(bx(), 0x5555);
    }
}

TEST_F(video_bios_palette_t, ega_information)
{
    boot(vga);
    call({.ax = 0x1200, .bx = 0x0010});
    // BL=3 reports 256 KiB of video memory and BH=0 a colour setup.
    EXPECT_EQ(bx(), 0x0003);
    EXPECT_EQ(cx(), 0x0002);
    call({.ax = 0x1200, .bx = 0x0020, .cx = 0x7777});
    EXPECT_EQ(bx(), 0x0020);
    EXPECT_EQ(cx(), 0x7777);
}

TEST_F(video_bios_palette_t, cga_has_no_ega_information)
{
    boot(cga);
    call({.ax = 0x1200, .bx = 0x0010, .cx = 0x7777});
    EXPECT_EQ(bx(), 0x0010);
    EXPECT_EQ(cx(), 0x7777);
}

// The expected registers after AX=1A00h. An AL of 1Ah says that the function exists and BL then
// names the adapter; ega keeps AL=00h and the BX it was given.
struct combination_t {
    const adapter_kind_t* adapter;
    uint16_t ax, bx;
};

class video_bios_display_combination_t : public video_bios_fixture_t,
                                         public testing::WithParamInterface<combination_t> {};

TEST_P(video_bios_display_combination_t, reports_the_configured_adapter)
{
    boot(*GetParam().adapter);
    // BX goes in as FFFFh so that an answer can be told from an untouched register.
    call({.ax = 0x1A00, .bx = 0xFFFF});
    EXPECT_EQ(ax(), GetParam().ax);
    EXPECT_EQ(bx(), GetParam().bx);
}

INSTANTIATE_TEST_SUITE_P(kinds, video_bios_display_combination_t,
                         testing::Values(combination_t{&vga, 0x1A1A, 0x0008}, combination_t{&mcga, 0x1A1A, 0x000C},
                                         combination_t{&svga, 0x1A1A, 0x0008}, combination_t{&ega, 0x1A00, 0xFFFF}),
                         [](const auto& info) { return std::string(info.param.adapter->name); });

} // namespace
