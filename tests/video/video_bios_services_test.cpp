#include "tests/video/video_bios_fixture.h"

#include "video/cga.h"

namespace {

using namespace video_bios_test;

class video_bios_services_t : public video_bios_fixture_t {
protected:
    uint32_t cell(unsigned row, unsigned column) { return 0xB8000 + 2 * (row * 80 + column); }
    uint16_t cursor_register()
    {
        return uint16_t(indexed(0x3D4, 0x0E) << 8 | indexed(0x3D4, 0x0F));
    }
    // Fills the 80 x 25 screen with row-numbered characters.
    void fill_rows()
    {
        for (unsigned row = 0; row < 25; ++row)
            for (unsigned column = 0; column < 80; ++column)
                poke16(cell(row, column), uint16_t(0x1E00 | ('A' + row)));
    }
};

TEST_F(video_bios_services_t, cursor_position_of_another_page_changes_only_its_data_area_word)
{
    boot(vga);
    call({.ax = 0x0003});
    call({.ax = 0x0200, .bx = 0x0000, .dx = 0x0510});
    EXPECT_EQ(bda16(0x50), 0x0510);
    EXPECT_EQ(cursor_register(), 5 * 80 + 0x10);

    call({.ax = 0x0200, .bx = 0x0100, .dx = 0x0A20});
    EXPECT_EQ(bda16(0x52), 0x0A20);
    EXPECT_EQ(bda16(0x50), 0x0510);
    EXPECT_EQ(cursor_register(), 5 * 80 + 0x10);

    call({.ax = 0x0300, .bx = 0x0100});
    EXPECT_EQ(dx(), 0x0A20);
    EXPECT_EQ(cx(), 0x0B0C);

    call({.ax = 0x0100, .cx = 0x0607});
    EXPECT_EQ(bda16(0x60), 0x0607);
    EXPECT_EQ(indexed(0x3D4, 0x0A), 0x06);
    EXPECT_EQ(indexed(0x3D4, 0x0B), 0x07);
}

TEST_F(video_bios_services_t, active_page_moves_the_start_address)
{
    boot(cga);
    call({.ax = 0x0003});
    call({.ax = 0x0581});
    EXPECT_EQ(bda8(0x62), 1);
    EXPECT_EQ(bda16(0x4E), 0x1000);
    EXPECT_EQ(machine->cga->crtc.read(0x0C), 0x08);
    EXPECT_EQ(machine->cga->crtc.read(0x0D), 0x00);
    // Services on any page address cells from the active page's start.
    call({.ax = 0x0200, .bx = 0x0000, .dx = 0x0001});
    call({.ax = 0x0941, .bx = 0x0017, .cx = 1});
    EXPECT_EQ(peek16(0xB9002), 0x1741);
    EXPECT_EQ(machine->cga->crtc.read(0x0F), 0x00) << "page 0's cursor is not the active one";

    call({.ax = 0x0004});
    call({.ax = 0x0502});
    EXPECT_EQ(bda8(0x62), 0) << "graphics modes have one page";
}

TEST_F(video_bios_services_t, scroll_window_of_the_last_row_clears_it_with_the_attribute)
{
    boot(vga);
    call({.ax = 0x0003});
    fill_rows();
    call({.ax = 0x0600, .bx = 0x4F00, .cx = 0x1800, .dx = 0x184F});
    EXPECT_EQ(peek16(cell(24, 0)), 0x4F20);
    EXPECT_EQ(peek16(cell(24, 79)), 0x4F20);
    EXPECT_EQ(peek16(cell(23, 79)), 0x1E00 | 'X');
}

TEST_F(video_bios_services_t, scroll_moves_the_window_and_clips_it_to_the_screen)
{
    boot(vga);
    call({.ax = 0x0003});
    fill_rows();
    // Up two lines in rows 2-30 (clipped to 24), columns 10-200 (clipped to 79).
    call({.ax = 0x0602, .bx = 0x0700, .cx = 0x020A, .dx = 0x1EC8});
    EXPECT_EQ(peek16(cell(2, 10)), 0x1E00 | 'E');
    EXPECT_EQ(peek16(cell(22, 79)), 0x1E00 | 'Y');
    EXPECT_EQ(peek16(cell(23, 10)), 0x0720);
    EXPECT_EQ(peek16(cell(24, 79)), 0x0720);
    EXPECT_EQ(peek16(cell(2, 9)), 0x1E00 | 'C');
    EXPECT_EQ(peek16(cell(1, 10)), 0x1E00 | 'B');

    fill_rows();
    call({.ax = 0x0701, .bx = 0x0700, .cx = 0x0000, .dx = 0x184F});
    EXPECT_EQ(peek16(cell(0, 0)), 0x0720);
    EXPECT_EQ(peek16(cell(1, 0)), 0x1E00 | 'A');
    EXPECT_EQ(peek16(cell(24, 79)), 0x1E00 | 'X');

    fill_rows();
    call({.ax = 0x0601, .bx = 0x0700, .cx = 0x0A05, .dx = 0x0904});
    EXPECT_EQ(peek16(cell(10, 5)), 0x1E00 | 'K') << "an inverted window does nothing";
}

TEST_F(video_bios_services_t, characters_repeat_along_rows_and_stop_after_the_last)
{
    boot(vga);
    call({.ax = 0x0003});
    call({.ax = 0x0200, .dx = 0x0000});
    call({.ax = 0x0941, .bx = 0x001F, .cx = 0});
    EXPECT_EQ(peek16(cell(0, 0)), 0x1F41);
    EXPECT_EQ(peek16(cell(0, 1)), 0x0720);

    call({.ax = 0x0200, .dx = 0x0000 | 78});
    call({.ax = 0x0A42, .bx = 0x001F, .cx = 3});
    EXPECT_EQ(peek16(cell(0, 78)), 0x0742);
    EXPECT_EQ(peek16(cell(0, 79)), 0x0742);
    EXPECT_EQ(peek16(cell(1, 0)), 0x0742);
    EXPECT_EQ(peek16(cell(1, 1)), 0x0720);
    EXPECT_EQ(bda16(0x50), 78) << "the cursor does not move";

    poke16(0xBAFA0, 0x5555);
    call({.ax = 0x0200, .dx = 0x184F});
    call({.ax = 0x0943, .bx = 0x0070, .cx = 2000});
    EXPECT_EQ(peek16(cell(24, 79)), 0x7043);
    EXPECT_EQ(peek16(0xB8000 + 4000), 0x0720) << "nothing beyond the last row";
    EXPECT_EQ(peek16(cell(0, 0)), 0x1F41) << "no wrap to the top";

    call({.ax = 0x0800});
    EXPECT_EQ(ax(), 0x7043);
}

TEST_F(video_bios_services_t, teletype_wraps_and_scrolls_at_the_bottom)
{
    boot(vga);
    call({.ax = 0x0003});
    fill_rows();
    call({.ax = 0x0200, .dx = 0x1805});
    call({.ax = 0x0E0A});
    EXPECT_EQ(bda16(0x50), 0x1805);
    EXPECT_EQ(peek16(cell(23, 0)), 0x1E00 | 'Y');
    EXPECT_EQ(peek16(cell(24, 0)), 0x0720);

    call({.ax = 0x0200, .dx = 0x184F});
    call({.ax = 0x0E41, .bx = 0x00FF});
    EXPECT_EQ(peek16(cell(23, 79)), 0x0741);
    EXPECT_EQ(peek16(cell(24, 79)), 0x0720);
    EXPECT_EQ(bda16(0x50), 0x1800);
    EXPECT_EQ(cursor_register(), 24 * 80);

    const struct {
        uint8_t character;
        uint16_t before, after;
    } controls[] = {{0x08, 0x0300, 0x0300}, {0x08, 0x0305, 0x0304}, {0x0D, 0x0305, 0x0300}, {0x0A, 0x0305, 0x0405},
                    {0x07, 0x0305, 0x0305}, {0x09, 0x0305, 0x0306}};
    for (const auto& c : controls) {
        call({.ax = 0x0200, .dx = c.before});
        call({.ax = uint16_t(0x0E00 | c.character)});
        EXPECT_EQ(bda16(0x50), c.after) << std::hex << int(c.character);
    }
    EXPECT_EQ(peek16(cell(3, 5)), 0x0709);
}

TEST_F(video_bios_services_t, interleaved_pixels_in_mode_04h)
{
    boot(cga);
    call({.ax = 0x0004});
    poke(0xBA051, 0x10);
    call({.ax = 0x0C83, .cx = 5, .dx = 3});
    EXPECT_EQ(peek(0xBA051), 0x20);
    call({.ax = 0x0C02, .cx = 5, .dx = 3});
    EXPECT_EQ(peek(0xBA051), 0x20);
    call({.ax = 0x0D00, .cx = 5, .dx = 3});
    EXPECT_EQ(ax() & 0xFF, 0x02);
    call({.ax = 0x0C03, .cx = 319, .dx = 198});
    EXPECT_EQ(peek(0xB8000 + 99 * 80 + 79), 0x03);

    call({.ax = 0x0800});
    EXPECT_EQ(ax() & 0xFF, 0x00);
}

TEST_F(video_bios_services_t, planar_pixels_in_mode_12h_go_through_the_graphics_controller)
{
    boot(vga);
    call({.ax = 0x0012});
    call({.ax = 0x0C0B, .cx = 10, .dx = 2});
    const uint32_t cell = 2 * 80 + 1;
    const uint8_t bit = 0x80 >> 2;
    for (unsigned plane = 0; plane < 4; ++plane)
        EXPECT_EQ(hardware->memory.video_memory[4 * cell + plane], (0x0B >> plane & 1) ? bit : 0) << plane;
    call({.ax = 0x0D00, .cx = 10, .dx = 2});
    EXPECT_EQ(ax() & 0xFF, 0x0B);
    EXPECT_EQ(indexed(0x3CE, 0x04), 0x00);
    call({.ax = 0x0D00, .cx = 11, .dx = 2});
    EXPECT_EQ(ax() & 0xFF, 0x00);

    call({.ax = 0x0C8F, .cx = 10, .dx = 2});
    call({.ax = 0x0D00, .cx = 10, .dx = 2});
    EXPECT_EQ(ax() & 0xFF, 0x04) << "bit 7 XORs";

    call({.ax = 0x0003});
    call({.ax = 0x0D55, .cx = 0, .dx = 0});
    EXPECT_EQ(ax() & 0xFF, 0x55) << "text modes read no pixel";
}

TEST_F(video_bios_services_t, planar_scroll_moves_all_four_planes)
{
    boot(vga);
    call({.ax = 0x0012});
    // A different colour in each character row's first pixel.
    for (uint16_t row = 0; row < 30; ++row)
        call({.ax = uint16_t(0x0C00 | (row & 15)), .cx = 0, .dx = uint16_t(row * 16)});
    call({.ax = 0x0C0F, .cx = 639, .dx = 479});
    call({.ax = 0x0601, .cx = 0x0000, .dx = 0x1D4F});
    for (uint16_t row = 0; row < 29; ++row) {
        call({.ax = 0x0D00, .cx = 0, .dx = uint16_t(row * 16)});
        EXPECT_EQ(ax() & 0xFF, (row + 1) & 15) << row;
    }
    call({.ax = 0x0D00, .cx = 639, .dx = 463});
    EXPECT_EQ(ax() & 0xFF, 0x0F);
    call({.ax = 0x0D00, .cx = 639, .dx = 479});
    EXPECT_EQ(ax() & 0xFF, 0x00) << "the vacated row is cleared in every plane";
    call({.ax = 0x0D00, .cx = 0, .dx = 464});
    EXPECT_EQ(ax() & 0xFF, 0x00);

    call({.ax = 0x0701, .cx = 0x0000, .dx = 0x1D4F});
    call({.ax = 0x0D00, .cx = 0, .dx = 16});
    EXPECT_EQ(ax() & 0xFF, 0x01);
    call({.ax = 0x0D00, .cx = 0, .dx = 0});
    EXPECT_EQ(ax() & 0xFF, 0x00);
}

TEST_F(video_bios_services_t, packed_scroll_in_mode_13h_and_interleaved_in_mode_04h)
{
    boot(vga);
    call({.ax = 0x0013});
    call({.ax = 0x0C2A, .cx = 8, .dx = 8});
    call({.ax = 0x0601, .cx = 0x0000, .dx = 0x1827});
    call({.ax = 0x0D00, .cx = 8, .dx = 0});
    EXPECT_EQ(ax() & 0xFF, 0x2A);
    call({.ax = 0x0D00, .cx = 8, .dx = 8});
    EXPECT_EQ(ax() & 0xFF, 0x00);

    call({.ax = 0x0004});
    call({.ax = 0x0C03, .cx = 17, .dx = 9});
    call({.ax = 0x0601, .cx = 0x0000, .dx = 0x1827});
    call({.ax = 0x0D00, .cx = 17, .dx = 1});
    EXPECT_EQ(ax() & 0xFF, 0x03);
    call({.ax = 0x0D00, .cx = 17, .dx = 9});
    EXPECT_EQ(ax() & 0xFF, 0x00);
}

TEST_F(video_bios_services_t, video_state_and_the_no_operation_functions)
{
    boot(vga);
    call({.ax = 0x0012});
    call({.ax = 0x0F00, .bx = 0x5555});
    EXPECT_EQ(ax(), 0x5012);
    EXPECT_EQ(bx(), 0x0055);
    for (uint16_t ah : {0x13, 0x5F, 0x6F, 0x70}) {
        call({.ax = uint16_t(ah << 8 | 0x12), .bx = 0x1234, .cx = 0x5678, .dx = 0x9ABC});
        EXPECT_EQ(ax(), ah << 8 | 0x12);
        EXPECT_EQ(bx(), 0x1234);
    }
    call({.ax = 0x0412});
    EXPECT_EQ(ax(), 0x0012);
}

} // namespace
