/*
 * Reads the video ROM window as guest code would and checks that writes of 8, 16 and 32 bits
 * change nothing. A final pass compares the whole window with video_rom_byte.
 */
#include "tests/video/video_bios_fixture.h"

#include "video/video_rom_font.h"
#include "video/video_rom_window.h"

namespace {

using namespace video_bios_test;

TEST_F(video_bios_fixture_t, the_rom_window_answers_guest_reads_and_ignores_writes)
{
    boot(cga);
    // Offset 41h into the 8 x 8 font at C1000h is character 8, row 1.
    EXPECT_EQ(peek(0xC1041), video_rom_font_8x8[8 * 8 + 1]);
    // A word across the font's start: FFh from the byte before it, then the first font byte.
    EXPECT_EQ(peek16(0xC0FFF), 0xFFu | uint32_t{video_rom_font_8x8[0]} << 8);
    EXPECT_EQ(peek(0xC4000), 0x56);
    EXPECT_EQ(peek16(0xC4010), 0x0100);
    EXPECT_EQ((cpu().memory_read<0, 32>(0xC403C)), 0xFFFF011Bu);

    for (uint32_t address : {0xC0000u, 0xC1041u, 0xC4000u, 0xCFFFEu}) {
        // Aligned down so that one doubleword covers the written bytes: CFFFEh is read at CFFFCh.
        const uint32_t before = cpu().memory_read<0, 32>(address & ~3u);
        poke(address, 0x12);
        poke16(address, 0x3456);
        cpu().memory_write<0, 32>(address & ~3u, 0x789ABCDE);
        EXPECT_EQ((cpu().memory_read<0, 32>(address & ~3u)), before) << std::hex << address;
    }
    for (uint32_t at = 0; at < video_rom_size; ++at)
        ASSERT_EQ(peek(video_rom_base + at), video_rom_byte(at)) << std::hex << at;
}

} // namespace
