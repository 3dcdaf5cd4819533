// Every display choice of a started machine comes up in 80 x 25 text through
// its own BIOS, and the guest's INT 10h reaches that BIOS.

#include "tests/machine/machine_fixture.h"
#include "tests/video/video_bios_fixture.h"

#include "board/bios.h"
#include "video/video_device.h"
#include "video/video_system.h"

namespace {

using video_bios_test::adapter_kind_t;

class video_startup_t : public machine_test::machine_fixture_t, public testing::WithParamInterface<adapter_kind_t> {
protected:
    system_t& boot()
    {
        config.videohw = GetParam().videohw;
        config.tandy = GetParam().tandy;
        return start(osenv_t::dos);
    }
    // INT 10h as the guest's hook stub hands it on.
    void int10(uint16_t ax)
    {
        machine->cpu->regs[i386::EAX] = ax;
        machine->custom_op(0x0010);
    }
};

TEST_P(video_startup_t, starts_in_80_by_25_text)
{
    system_t& m = boot();
    bios_t& bios = *m.bios;
    const bool hercules = GetParam().videohw == system_config_t::video_hercules;
    if (!hercules) {
        EXPECT_EQ(bios.bda_read8(0x49), 0x03);
        EXPECT_EQ(bios.bda_read16(0x4A), 80);
        EXPECT_EQ(bios.bda_read16(0x4C), 0x1000);
        EXPECT_EQ(bios.bda_read16(0x63), 0x3D4);
        for (uint32_t at : {0xB8000u, 0xB8F9Eu})
            EXPECT_EQ((m.cpu->memory_read<0, 16>(at)), 0x0720u) << std::hex << at;
    }
    if (hercules)
        int10(0x0000);
    int10(0x0F00);
    EXPECT_EQ(uint16_t(m.cpu->regs[i386::EAX]), hercules ? 0x5007 : 0x5003) << "the guest's INT 10h reaches the BIOS";
}

INSTANTIATE_TEST_SUITE_P(videohw, video_startup_t,
                         testing::Values(video_bios_test::hercules, video_bios_test::cga, video_bios_test::tandy,
                                         video_bios_test::ega, video_bios_test::vga, video_bios_test::mcga,
                                         video_bios_test::svga),
                         [](const auto& info) { return std::string(info.param.name); });

class video_startup_frame_t : public machine_test::machine_fixture_t {};

TEST_F(video_startup_frame_t, a_vga_machine_shows_the_cleared_text_screen)
{
    config.videohw = system_config_t::video_vga;
    system_t& m = start(osenv_t::dos);
    m.video->update(true);
    const video_frame_t& frame = m.video->frame;
    ASSERT_EQ(frame.width, 640);
    ASSERT_EQ(frame.height, 350);
    // Spaces in attribute 07h: the background colour everywhere below the
    // first character row, where the cursor may show.
    const uint8_t background = frame.pixels[(20 + 8) * frame.pitch + 8];
    EXPECT_EQ(frame.palette[background] & 0xFFFFFF, 0u);
    for (uint32_t y = 14; y < frame.height; ++y)
        for (uint32_t x = 0; x < frame.width; ++x)
            ASSERT_EQ(frame.pixels[(y + 8) * frame.pitch + x + 8], background) << x << "," << y;
}

} // namespace
