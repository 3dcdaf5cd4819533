// A real-mode program on a VGA machine sets mode 13h through INT 10h and
// draws the default palette as a bar (programs/palette_bar.asm); the frame
// the adapter renders then shows the bar in the palette's colours.

#include "tests/cpu/missing_families.h"
#include "tests/machine/machine_fixture.h"

#include "programs/palette_bar.h"
#include "video/video_bios_dac.h"
#include "video/video_system.h"


namespace {

class video_bios_end_to_end_t : public machine_test::machine_fixture_t {
protected:
    static constexpr uint32_t mark_port = 0xEA;

    void load()
    {
        config.videohw = system_config_t::video_vga;
        boot(osenv_t::bios, programs::palette_bar);
        map_test_port(mark_port, [this](uint8_t) {
            finished = true;
            machine->request_stop(2);
        });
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

    load();
    machine->run();
    ASSERT_EQ(host.fatal, "");
    ASSERT_TRUE(finished);

    video_system_t& video = *machine->video;
    video.update(true);
    const video_frame_t& frame = video.frame;
    ASSERT_EQ(frame.width, 320);
    ASSERT_EQ(frame.height, 200);
    const default_dac_t dac = default_dac(0x13, 0);
    const auto channel = [](uint8_t v) { return uint32_t(v << 2 | v >> 4); };
    for (uint32_t y = 99; y <= 108; ++y) {
        for (uint32_t x = 0; x < 320; ++x) {
            const bool in_bar = y >= 100 && y < 108 && x >= 32 && x < 288;
            const uint8_t index = frame.pixels[(y + 8) * frame.pitch + x + 8];
            ASSERT_EQ(index, in_bar ? x - 32 : 0) << x << "," << y;
        }
    }
    for (uint32_t i = 0; i < dac.count; ++i) {
        const dac_colour_t& c = dac.colours[i];
        EXPECT_EQ(frame.palette[i], channel(c.red) << 16 | channel(c.green) << 8 | channel(c.blue)) << i;
    }
}

} // namespace
