// Real-mode programs drive the video BIOS through INT 10h. On a VGA machine
// one sets mode 13h and draws the default palette as a bar
// (programs/palette_bar.asm); the frame the adapter renders then shows the
// bar in the palette's colours. On a Super VGA machine one prints a line
// feed on the last row of VESA mode 103h (programs/vesa_line_feed.asm),
// which scrolls the picture in the adapter's memory and nothing else; one
// writes and reads pixels of the same mode far past its first 64 KiB
// (programs/vesa_pixels.asm), which lie in the adapter's memory too.

#include "tests/cpu/missing_families.h"
#include "tests/machine/machine_fixture.h"

#include "programs/palette_bar.h"
#include "programs/vesa_line_feed.h"
#include "programs/vesa_pixels.h"
#include "video/video_system.h"

#include <algorithm>
#include <array>
#include <vector>

namespace {

// The VGA BIOS's mode 13h palette as the frame holds it: the sixteen EGA
// colours, a grey ramp, then three intensities by three saturations of a
// 24-step walk round the hue circle, from blue.
constexpr std::array<uint32_t, 248> mode_13h_palette = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
    0x000000, 0x141414, 0x202020, 0x2C2C2C, 0x383838, 0x454545, 0x515151, 0x616161,
    0x717171, 0x828282, 0x929292, 0xA2A2A2, 0xB6B6B6, 0xCBCBCB, 0xE3E3E3, 0xFFFFFF,
    0x0000FF, 0x4100FF, 0x7D00FF, 0xBE00FF, 0xFF00FF, 0xFF00BE, 0xFF007D, 0xFF0041,
    0xFF0000, 0xFF4100, 0xFF7D00, 0xFFBE00, 0xFFFF00, 0xBEFF00, 0x7DFF00, 0x41FF00,
    0x00FF00, 0x00FF41, 0x00FF7D, 0x00FFBE, 0x00FFFF, 0x00BEFF, 0x007DFF, 0x0041FF,
    0x7D7DFF, 0x9E7DFF, 0xBE7DFF, 0xDF7DFF, 0xFF7DFF, 0xFF7DDF, 0xFF7DBE, 0xFF7D9E,
    0xFF7D7D, 0xFF9E7D, 0xFFBE7D, 0xFFDF7D, 0xFFFF7D, 0xDFFF7D, 0xBEFF7D, 0x9EFF7D,
    0x7DFF7D, 0x7DFF9E, 0x7DFFBE, 0x7DFFDF, 0x7DFFFF, 0x7DDFFF, 0x7DBEFF, 0x7D9EFF,
    0xB6B6FF, 0xC7B6FF, 0xDBB6FF, 0xEBB6FF, 0xFFB6FF, 0xFFB6EB, 0xFFB6DB, 0xFFB6C7,
    0xFFB6B6, 0xFFC7B6, 0xFFDBB6, 0xFFEBB6, 0xFFFFB6, 0xEBFFB6, 0xDBFFB6, 0xC7FFB6,
    0xB6FFB6, 0xB6FFC7, 0xB6FFDB, 0xB6FFEB, 0xB6FFFF, 0xB6EBFF, 0xB6DBFF, 0xB6C7FF,
    0x000071, 0x1C0071, 0x380071, 0x550071, 0x710071, 0x710055, 0x710038, 0x71001C,
    0x710000, 0x711C00, 0x713800, 0x715500, 0x717100, 0x557100, 0x387100, 0x1C7100,
    0x007100, 0x00711C, 0x007138, 0x007155, 0x007171, 0x005571, 0x003871, 0x001C71,
    0x383871, 0x453871, 0x553871, 0x613871, 0x713871, 0x713861, 0x713855, 0x713845,
    0x713838, 0x714538, 0x715538, 0x716138, 0x717138, 0x617138, 0x557138, 0x457138,
    0x387138, 0x387145, 0x387155, 0x387161, 0x387171, 0x386171, 0x385571, 0x384571,
    0x515171, 0x595171, 0x615171, 0x695171, 0x715171, 0x715169, 0x715161, 0x715159,
    0x715151, 0x715951, 0x716151, 0x716951, 0x717151, 0x697151, 0x617151, 0x597151,
    0x517151, 0x517159, 0x517161, 0x517169, 0x517171, 0x516971, 0x516171, 0x515971,
    0x000041, 0x100041, 0x200041, 0x300041, 0x410041, 0x410030, 0x410020, 0x410010,
    0x410000, 0x411000, 0x412000, 0x413000, 0x414100, 0x304100, 0x204100, 0x104100,
    0x004100, 0x004110, 0x004120, 0x004130, 0x004141, 0x003041, 0x002041, 0x001041,
    0x202041, 0x282041, 0x302041, 0x382041, 0x412041, 0x412038, 0x412030, 0x412028,
    0x412020, 0x412820, 0x413020, 0x413820, 0x414120, 0x384120, 0x304120, 0x284120,
    0x204120, 0x204128, 0x204130, 0x204138, 0x204141, 0x203841, 0x203041, 0x202841,
    0x2C2C41, 0x302C41, 0x342C41, 0x3C2C41, 0x412C41, 0x412C3C, 0x412C34, 0x412C30,
    0x412C2C, 0x41302C, 0x41342C, 0x413C2C, 0x41412C, 0x3C412C, 0x34412C, 0x30412C,
    0x2C412C, 0x2C4130, 0x2C4134, 0x2C413C, 0x2C4141, 0x2C3C41, 0x2C3441, 0x2C3041
};

class video_bios_end_to_end_t : public machine_test::machine_fixture_t {
protected:
    static constexpr uint32_t mark_port = 0xEA;

    void load(uint32_t videohw, std::span<const uint8_t> program)
    {
        config.videohw = videohw;
        boot(osenv_t::bios, program);
        map_test_port(mark_port, [this](uint8_t) {
            finished = true;
            machine->request_stop(2);
        });
    }

    // Runs a program in VESA mode 103h on a Super VGA machine to its end:
    // everything above the 640 KiB of conventional memory (the video ROM,
    // the BIOS with its hook stubs, and extended memory) is as it was, and
    // the frame is the mode's.
    void run_in_mode_103h(std::span<const uint8_t> program)
    {
        config.ramkb = 2048;
        load(system_config_t::video_svga, program);
        const uint8_t* ram = machine->cpu->ram;
        const std::vector<uint8_t> upper(ram + 0xC0000, ram + machine->cpu->ram_size);
        machine->run();
        ASSERT_EQ(host.fatal, "");
        ASSERT_TRUE(finished);
        EXPECT_TRUE(std::equal(upper.begin(), upper.end(), ram + 0xC0000));
        machine->video->update(true);
        ASSERT_EQ(machine->video->frame.width, 800);
        ASSERT_EQ(machine->video->frame.height, 600);
    }

    bool finished = false;
};

TEST_F(video_bios_end_to_end_t, mode_13h_palette_bar)
{
    const std::string missing = cpu_test::missing_families<i386::block_d>({
        {"MOV", {{0xB8, 0x13}, {0x8E, 0xC0}, {0xBF, 0x20}, {0xBA, 0x08}, {0xB9, 0x00}, {0xB0, 0xFF}}},
        {"XOR/ADD/INC/DEC", {{0x30, 0xC0}, {0x83, 0xC7}, {0xFE, 0xC0}, {0x4A}}},
        {"STOS", {{0xAA}}},
        {"Jcc/JMP/LOOP", {{0x75, 0xF0}, {0xEB, 0xFE}, {0xE2, 0xFB}}},
        {"INT/IRET", {{0xCD, 0x10}, {0xCF}}},
        {"OUT", {{0xE6, 0xEA}}},
        {"the hook 0F 0B", {{0x0F, 0x0B}}},
    });
    if (!missing.empty())
        GTEST_SKIP() << "needs the real-mode families: " << missing;

    load(system_config_t::video_vga, programs::palette_bar);
    machine->run();
    ASSERT_EQ(host.fatal, "");
    ASSERT_TRUE(finished);

    video_system_t& video = *machine->video;
    video.update(true);
    const video_frame_t& frame = video.frame;
    ASSERT_EQ(frame.width, 320);
    ASSERT_EQ(frame.height, 200);
    for (uint32_t y = 99; y <= 108; ++y) {
        for (uint32_t x = 0; x < 320; ++x) {
            const bool in_bar = y >= 100 && y < 108 && x >= 32 && x < 288;
            const uint8_t index = frame.pixels[(y + 8) * frame.pitch + x + 8];
            ASSERT_EQ(index, in_bar ? x - 32 : 0) << x << "," << y;
        }
    }
    for (uint32_t i = 0; i < mode_13h_palette.size(); ++i)
        EXPECT_EQ(frame.palette[i], mode_13h_palette[i]) << i;
}

TEST_F(video_bios_end_to_end_t, vesa_line_feed_on_the_last_row_scrolls_the_adapter_memory_only)
{
    ASSERT_NO_FATAL_FAILURE(run_in_mode_103h(programs::vesa_line_feed));
    const video_frame_t& frame = machine->video->frame;
    // Each line of the picture held the number of its byte's bank; one text
    // row of 24 lines moved up and the last row cleared.
    for (uint32_t y = 0; y < 600; ++y) {
        for (uint32_t x = 0; x < 800; ++x) {
            const uint32_t from = (y + 24) * 800 + x;
            const uint8_t expected = y < 576 ? uint8_t((from >> 16) + 1) : 0;
            ASSERT_EQ(frame.pixels[(y + 8) * frame.pitch + x + 8], expected) << x << "," << y;
        }
    }
}

TEST_F(video_bios_end_to_end_t, vesa_pixels_past_the_window_lie_in_the_adapter_memory)
{
    ASSERT_NO_FATAL_FAILURE(run_in_mode_103h(programs::vesa_pixels));
    EXPECT_EQ(machine->cpu->ram[0x500], 5);
    const video_frame_t& frame = machine->video->frame;
    EXPECT_EQ(frame.pixels[8 * frame.pitch + 8], 7);
    EXPECT_EQ(frame.pixels[(599 + 8) * frame.pitch + 799 + 8], 5);
}

} // namespace
