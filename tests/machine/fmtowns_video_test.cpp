// The FM Towns display: the graphics BIOS, the video memory window, the CRTC
// ports and the two layers as they land in the frame.

#include "tests/machine/fmtowns_fixture.h"

#include "board/pic.h"
#include "video/video_system.h"

namespace machine_test {
namespace {

// Drives the FM Towns display through a fixture machine, mostly by graphics BIOS calls, and reads
// the result back from the rendered frame. A test sets modes and visible pages with gfx, writes
// palettes and video memory directly, then calls render and compares pixel. Other tests check the
// display's state after BIOS calls, window accesses and port writes, where the frame's redraw flag
// links a change to the next retrace.
class fmtowns_video_test : public fmtowns_fixture_t {
protected:
    fmtowns_video_t& display() { return towns().display; }
    video_frame_t& frame() { return machine->video->frame; }
    std::vector<uint8_t>& vram() { return display().vram; }

    // Packs the function into AH and al into AL. The text returned is empty for a served call and
    // holds the complaint for an unserved one, so callers compare it with "".
    std::string gfx(uint8_t function, uint8_t al = 0, uint16_t dx = 0)
    {
        return call(0x0F01, uint32_t(function) << 8 | al, dx);
    }
    // The page goes in AL and the mode in DX. A failed ASSERT leaves only this helper, so the
    // calling test still runs on.
    void set_mode(unsigned page, uint8_t mode) { ASSERT_EQ(gfx(0x01, uint8_t(page), mode), ""); }
    // `enabled` is a mask, bit 0 for page 0 and bit 1 for page 1; `front` names the page on top.
    void show(unsigned front, unsigned enabled) { ASSERT_EQ(gfx(0x06, uint8_t(front), uint16_t(enabled)), ""); }
    // Stores the low byte first, straight into the vector: nothing wraps and no redraw is
    // requested, so offset + 1 must lie inside video memory.
    void put_word(uint32_t offset, uint16_t value)
    {
        vram()[offset] = uint8_t(value);
        vram()[offset + 1] = uint8_t(value >> 8);
    }
    void render() { ASSERT_TRUE(towns().render(frame())); }
    uint16_t pixel(unsigned x, unsigned y)
    {
        // The picture starts 8 pixels in and 8 rows down in the buffer. The pitch counts pixels,
        // hence the doubling for two-byte pixels below.
        const size_t at = (size_t(y) + 8) * frame().pitch + x + 8;
        return uint16_t(frame().pixels[2 * at] | frame().pixels[2 * at + 1] << 8);
    }
};

TEST_F(fmtowns_video_test, a_four_bit_page_alone_shows_its_nibbles_left_first)
{
    set_mode(0, 3);
    show(0, 1);
    display().pages[0].palette[1] = 0xFF0000;
    display().pages[0].palette[2] = 0x0000FF;
    // The low nibble is the left pixel: 0x21 gives colour 1 at x = 0 and colour 2 at x = 1.
    vram()[512] = 0x21;  // row 1
    render();
    EXPECT_EQ(frame().width, 640);
    EXPECT_EQ(frame().height, 480);
    EXPECT_EQ(frame().format_bpp, 15);
    EXPECT_EQ(pixel(0, 1), 0x7C00);
    EXPECT_EQ(pixel(1, 1), 0x001F);
    EXPECT_EQ(pixel(2, 1), 0x0000);
    EXPECT_EQ(pixel(0, 0), 0x0000);
}

TEST_F(fmtowns_video_test, a_sixteen_bit_top_layer_doubles_and_lets_the_bottom_through)
{
    set_mode(0, 3);
    set_mode(1, 10);
    show(1, 3);
    display().pages[0].palette[3] = 0x00FF00;
    // Both nibbles of each byte are 3, so the bottom layer is the same green wherever the top one
    // lets it through.
    std::fill(vram().begin(), vram().begin() + fmtowns_video_t::page_size, 0x33);
    const uint32_t page1 = fmtowns_video_t::page_size;
    put_word(page1 + 0, 0x83E0);          // shown: red in bits 5-9
    put_word(page1 + 2, 0x03E0);          // bit 15 clear: transparent
    put_word(page1 + 1024 + 0, 0x801F);   // row 1, blue
    render();
    EXPECT_EQ(frame().width, 640);
    EXPECT_EQ(frame().height, 480);
    // Page 0 makes the frame 640 by 480, so one pixel of the 320 by 240 page covers a 2 by 2
    // block: source pixel 0 fills x 0-1, and the transparent pixel 1 fills x 2-3.
    for (unsigned y : {0u, 1u}) {
        EXPECT_EQ(pixel(0, y), 0x7C00) << y;
        EXPECT_EQ(pixel(1, y), 0x7C00) << y;
        EXPECT_EQ(pixel(2, y), 0x03E0) << y;  // page 0's colour 3
        EXPECT_EQ(pixel(3, y), 0x03E0) << y;
    }
    // Source row 1 lands on frame rows 2 and 3.
    EXPECT_EQ(pixel(0, 2), 0x001F);
    EXPECT_EQ(pixel(1, 3), 0x001F);
}

TEST_F(fmtowns_video_test, the_frame_is_at_least_320_by_240_and_black_with_no_page_shown)
{
    struct row_t {
        uint8_t mode0, mode1, enabled;
        uint16_t width, height;
    } rows[] = {{10, 10, 3, 320, 240}, {0, 0, 0, 320, 240}, {14, 0, 0, 720, 480}, {2, 7, 1, 640, 240}};
    // A hidden page still sizes the frame: mode 14 with nothing enabled gives 720 by 480, all of
    // it black.
    for (const row_t& row : rows) {
        SCOPED_TRACE(row.mode0);
        // Drops the sizes set by the row before; a mode of 0 in the table then leaves the page in
        // this state.
        display().pages = {};
        if (row.mode0)
            set_mode(0, row.mode0);
        if (row.mode1)
            set_mode(1, row.mode1);
        show(0, row.enabled);
        // Leftover non-zero bytes make sure the black found below was written by this render.
        std::fill(frame().pixels.begin(), frame().pixels.end(), 0x77);
        render();
        EXPECT_EQ(frame().width, row.width);
        EXPECT_EQ(frame().height, row.height);
        if (row.enabled == 0)
            EXPECT_EQ(pixel(row.width - 1, row.height - 1), 0);
    }
}

TEST_F(fmtowns_video_test, index_0_is_transparent_only_on_the_top_layer)
{
    set_mode(0, 12);
    set_mode(1, 12);
    for (fmtowns_video_t::page_t& page : display().pages) {
        // Colour 0 is a visible blue on both pages, so a drawn index 0 can be told from black and
        // from the red of index 5.
        page.palette[0] = 0x0000F8;
        page.palette[5] = 0xF80000;
    }
    vram()[0] = 5;  // page 0, pixel 0; page 0's pixel 1 stays 0
    show(1, 3);
    render();
    // Page 1 holds index 0 here and lets page 0's red through. At the next pixel both pages hold
    // 0, and the bottom one is drawn.
    EXPECT_EQ(pixel(0, 0), 0x7C00);
    EXPECT_EQ(pixel(1, 0), 0x001F);
    // Page 0 alone is the bottom layer, even when it is the front page.
    show(0, 1);
    render();
    EXPECT_EQ(pixel(1, 0), 0x001F);
}

TEST_F(fmtowns_video_test, colour_conversions)
{
    // Video memory keeps green in bits 10-14 and red in bits 5-9; the frame has them the other way
    // round. Blue stays in place and bit 15 is dropped.
    EXPECT_EQ(fmtowns_video_t::pixel_colour(0x03E0), 0x7C00);
    EXPECT_EQ(fmtowns_video_t::pixel_colour(0x7C00), 0x03E0);
    EXPECT_EQ(fmtowns_video_t::pixel_colour(0x801F), 0x001F);
    // Each channel keeps its top five bits: red 20h becomes 4, green 30h becomes 6 and blue 10h
    // becomes 2, so 4 << 10 | 6 << 5 | 2 = 0x10C2.
    EXPECT_EQ(fmtowns_video_t::palette_colour(0x00203010), 0x10C2);
}

TEST_F(fmtowns_video_test, palette_records_set_the_write_page_and_skip_large_indices)
{
    const uint32_t table = data_segment * 16u + 0x400;
    const uint8_t records[] = {3,   0, 0, 0,                          // count
                               3,   0, 0, 0, 0x10, 0x20, 0x30, 0x00,  // index 3: blue, red, green
                               0,   1, 0, 0, 0xFF, 0xFF, 0xFF, 0x00,  // index 256: skipped
                               255, 0, 0, 0, 0x01, 0x02, 0x03, 0x00};
    std::memcpy(ram() + table, records, sizeof records);
    cpu().regs[i386::ESI] = 0x400;
    // Function 04h has no page argument and loads the palette of the write page, so the page is
    // chosen first.
    ASSERT_EQ(gfx(0x05, 1), "");
    ASSERT_EQ(gfx(0x04), "");
    EXPECT_EQ(ah(), 0);
    EXPECT_EQ(display().pages[1].palette[3], 0x00203010u);
    // The skipped record does not end the table: the one after it is still loaded.
    EXPECT_EQ(display().pages[1].palette[255], 0x00020301u);
    // Index 256 cut to eight bits would have landed here.
    EXPECT_EQ(display().pages[1].palette[0], 0u);
    EXPECT_EQ(display().pages[0].palette[3], 0u);
    EXPECT_EQ(fmtowns_video_t::palette_colour(display().pages[1].palette[3]), 0x10C2);
}

TEST_F(fmtowns_video_test, a_row_wraps_within_itself_from_the_start_address)
{
    set_mode(0, 7);  // 256 pixels of 16 bits fill the 512-byte line
    show(0, 1);
    // The start register counts units of four bytes: 10h × 4 = 64.
    display().crtc[0x11] = 0x0010;  // 64 bytes in
    const uint32_t row = 2 * 512;
    put_word(row + 64, 0x801F);
    put_word(row + 510, 0x83E0);
    put_word(row + 0, 0xFC00);
    render();
    EXPECT_EQ(pixel(0, 2), 0x001F);
    // Byte 510 is (510 - 64) / 2 = 223 pixels from the start.
    EXPECT_EQ(pixel(223, 2), 0x7C00);
    EXPECT_EQ(pixel(224, 2), 0x03E0);  // the row's own beginning follows its end
    EXPECT_EQ(pixel(0, 3), 0x0000);
}

// Mode 1's rows are 320 bytes, not a power of two: a start 64 bytes in must
// not fold back to the row's beginning.
TEST_F(fmtowns_video_test, mode_1_rows_wrap_at_their_own_length)
{
    set_mode(0, 1);
    show(0, 1);
    display().pages[0].palette[1] = 0xF80000;
    display().pages[0].palette[2] = 0x00F800;
    ASSERT_EQ(gfx(0x02, 1, 0x0020), "");  // start register 10h: 64 bytes
    EXPECT_EQ(display().crtc[0x11], 0x0010);
    const uint32_t row = 3 * 320;
    // Masking the offset with 319 would turn 64 into 0 and put byte 0's colour 2 at the left edge
    // instead of this colour 1.
    vram()[row + 64] = 0x01;
    vram()[row + 0] = 0x02;
    vram()[row + 319] = 0x10;
    render();
    EXPECT_EQ(pixel(0, 3), 0x7C00);
    EXPECT_EQ(pixel(2 * 255 + 1, 3), 0x7C00);  // byte 319
    EXPECT_EQ(pixel(2 * 256, 3), 0x03E0);      // byte 0 follows it
}

// Page 1's lower rows in the 1,024-byte modes lie past the end of video
// memory and continue at its start.
TEST_F(fmtowns_video_test, page_1_past_the_end_of_video_memory_wraps)
{
    set_mode(1, 14);
    show(1, 2);
    display().pages[1].palette[9] = 0x0000F8;
    // The sum is 753,359, which is 229,071 after the wrap at 524,288 and so lies within page 0's
    // half.
    vram()[(fmtowns_video_t::page_size + 479 * 1024 + 719) % fmtowns_video_t::vram_size] = 9;
    display().crtc[0x15] = 0xFFFF;
    render();
    EXPECT_EQ(frame().width, 720);
    EXPECT_EQ(pixel(719, 479), 0x0000);  // the start moved the byte
    // With the start at zero the same byte is found again, so the black above came from the start
    // register alone.
    display().crtc[0x15] = 0;
    render();
    EXPECT_EQ(pixel(719, 479), 0x001F);
}

TEST_F(fmtowns_video_test, the_window_wraps_at_512_kib_and_marks_the_display)
{
    frame().redraw_requested = false;
    cpu().memory_write<0, 32>(0x80000100, 0x11223344);
    EXPECT_TRUE(frame().redraw_requested);
    EXPECT_EQ(vram()[0x100], 0x44);
    EXPECT_EQ(vram()[0x103], 0x11);
    // The extra parentheses keep the macro from splitting the template arguments at their comma.
    EXPECT_EQ((cpu().memory_read<0, 16>(0x80000102)), 0x1122u);
    // The four bytes go low first to 7FFFEh, 7FFFFh, 0 and 1, so the write straddles the end of
    // the window.
    display().write_vram32(0x8007FFFE, 0xAABBCCDD);
    EXPECT_EQ(vram()[0x7FFFF], 0xCC);
    EXPECT_EQ(vram()[0x00000], 0xBB);
    EXPECT_EQ(display().read_vram16(0x8007FFFF), 0xBBCC);
}

TEST_F(fmtowns_video_test, crtc_registers_through_the_ports)
{
    // Of a word written to the index port, the high byte is what remains selected.
    cpu().port_write<16>(0x0440, 0x1234);
    EXPECT_EQ(display().crtc_index, 0x12);
    EXPECT_EQ(cpu().port_read<8>(0x0440), 0x12u);
    frame().redraw_requested = false;
    cpu().port_write<16>(0x0442, 0xBEEF);
    EXPECT_TRUE(frame().redraw_requested);
    EXPECT_EQ(display().crtc[0x12], 0xBEEF);
    EXPECT_EQ(cpu().port_read<16>(0x0442), 0xBEEFu);
    cpu().port_write<8>(0x0440, 0x31);  // index 11h
    // Port 0443h is the high half of the selected register; the low half keeps its zero.
    cpu().port_write<8>(0x0443, 0x01);
    EXPECT_EQ(display().crtc[0x11], 0x0100);
    EXPECT_EQ(cpu().port_read<8>(0x0442), 0x00u);
}

TEST_F(fmtowns_video_test, clearing_fills_the_write_page_by_its_depth)
{
    // The colour is repeated to fill a word: nibble 5 becomes 55h, an 8-bit page takes only the
    // low byte A7h, and a 16-bit page stores 23h, then 81h.
    const struct {
        uint8_t mode;
        uint16_t colour;
        uint8_t low, high;
    } rows[] = {{3, 0x0005, 0x55, 0x55}, {12, 0x01A7, 0xA7, 0xA7}, {10, 0x8123, 0x23, 0x81}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.mode);
        std::fill(vram().begin(), vram().end(), 0xEE);
        set_mode(1, row.mode);
        ASSERT_EQ(gfx(0x05, 1), "");
        ASSERT_EQ(gfx(0x07, 1, row.colour), "");
        ASSERT_EQ(gfx(0x20), "");
        // The last byte of page 0 must survive; the fill covers 40000h to 7FFFFh.
        EXPECT_EQ(vram()[0x3FFFF], 0xEE);
        EXPECT_EQ(vram()[0x40000], row.low);
        EXPECT_EQ(vram()[0x40001], row.high);
        EXPECT_EQ(vram()[0x7FFFE], row.low);
        EXPECT_EQ(vram()[0x7FFFF], row.high);
    }
}

TEST_F(fmtowns_video_test, bios_registers_and_unserved_functions)
{
    set_mode(1, 9);
    EXPECT_EQ(display().pages[1].width, 360);
    EXPECT_EQ(display().pages[1].line_bytes, 1024);
    EXPECT_EQ(gfx(0x01, 1, 0x40 | 19), "");  // mode 19: only the number changes
    EXPECT_EQ(display().pages[1].mode, 19);
    EXPECT_EQ(display().pages[1].width, 360);
    EXPECT_EQ(display().pages[1].bpp, 16);

    ASSERT_EQ(gfx(0x05, 1), "");
    // With page 1 as write page the start goes to register 15h, at half the value given: 0202h
    // becomes 0101h.
    EXPECT_EQ(gfx(0x02, 1, 0x0202), "");
    EXPECT_EQ(gfx(0x02, 2, 0x0400), "");  // only AL & 3 = 1 moves the start
    EXPECT_EQ(display().crtc[0x15], 0x0101);
    EXPECT_EQ(display().crtc[0x11], 0x0000);
    // Only the low bit of the page and the low two bits of the mask count: 3 becomes 1, and 7
    // becomes 3.
    EXPECT_EQ(gfx(0x06, 3, 0x0007), "");
    EXPECT_EQ(display().front_page, 1);
    EXPECT_EQ(display().page_enable, 3);
    // The slot is AL & 3, so 6 selects slot 2.
    EXPECT_EQ(gfx(0x07, 6, 0x1234), "");
    EXPECT_EQ(display().colours[2], 0x1234);
    EXPECT_EQ(ah(), 0);

    for (uint8_t function : {0x03, 0x08, 0x1F, 0x21, 0xFF}) {
        char text[64];
        std::snprintf(text, sizeof text, "Unimplemented gfx BIOS call: AH=%02X\n", function);
        EXPECT_EQ(gfx(function), text);
    }
}

TEST_F(fmtowns_video_test, a_retrace_renders_only_after_a_change)
{
    towns().vsync(1);
    towns().vsync(1);  // a first frame may change the format and ask again
    frame().frame_ready = false;
    towns().vsync(1);
    EXPECT_FALSE(frame().frame_ready);
    // The interrupt request stands although this retrace rendered nothing.
    EXPECT_TRUE(machine->pic->is_requested(11));
    cpu().memory_write<0, 8>(0x80000000, 0x01);
    // The call with 0 does not render and must leave the change pending for the next call with 1.
    towns().vsync(0);
    EXPECT_FALSE(frame().frame_ready);
    towns().vsync(1);
    EXPECT_TRUE(frame().frame_ready);
}

} // namespace
} // namespace machine_test
