/*
 * Checks the Hercules emulation on two levels. The first group calls render_hercules directly on a
 * 64 KiB memory image, reads back pixels and palette entries, and tests the sync timing as plain
 * arithmetic. The second group starts a whole machine with the card configured and works through
 * CPU memory and port accesses, which brings in address mirroring, redraw requests, status reads
 * and the stored monitor setting. Redraw requests are taken with exchange(false), which also
 * clears them for the next check.
 */
#include <gtest/gtest.h>

#include <vector>

#include "tests/video/video_fixture.h"
#include "video/crtc.h"
#include "video/hercules_renderer.h"
#include "video/video_rom_font.h"

namespace {

struct hercules_fixture_t : video_test::video_fixture_t {
    m6845_crtc_t crtc{video, &channel};
    std::vector<uint8_t> memory = std::vector<uint8_t>(0x10000);
};

TEST_F(hercules_fixture_t, text_attributes)
{
    // Attribute 88h is blank like 00h, since neither has a bit of 77h set. F0h appears twice: mode
    // bit 5 turns the bright background 3 into the normal 2.
    struct {
        uint8_t attribute, display_mode;
        uint8_t fg, bg;
    } cases[] = {
        {0x07, 0x08, 2, 0}, {0x0F, 0x08, 3, 0}, {0x70, 0x08, 0, 2}, {0x78, 0x08, 1, 2},
        {0xF0, 0x08, 0, 3}, {0xF0, 0x28, 0, 2}, {0x00, 0x08, 0, 0}, {0x88, 0x08, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << int(c.attribute) << " mode " << int(c.display_mode));
        // Two bytes a cell and 80 cells a row put offset 160 at the start of text row 1, hence the
        // 14 added to the line below.
        memory[160] = 'A';
        memory[161] = c.attribute;
        render_hercules(frame, crtc, c.display_mode, 0, 0, memory.data());
        ASSERT_EQ(frame.width, 720);
        ASSERT_EQ(frame.height, 352);
        ASSERT_EQ(frame.bpp, 2);
        const bool blank = !(c.attribute & 0x77);
        for (unsigned l = 0; l < 14; l++)
            for (unsigned x = 0; x < 9; x++) {
                // Bit 7 of a font byte is the leftmost pixel. The ninth column has no font bit and
                // stays background for a letter.
                const bool on = !blank && x < 8 && (video_rom_font_8x14[0x41 * 14 + l] & (0x80 >> x));
                ASSERT_EQ(pixel(x, 14 + l), on ? c.fg : c.bg) << x << "," << l;
            }
    }
    EXPECT_EQ(frame.palette[2], 0x21CD38u);

    memory[0] = 0xDB;
    memory[1] = 0x07;
    render_hercules(frame, crtc, 0x08, 0, 1, memory.data());
    EXPECT_EQ(frame.palette[3], 0xFFB000u) << "amber";
    for (unsigned x = 0; x < 9; x++)
        EXPECT_EQ(pixel(x, 5), 2) << "the full block fills the ninth column";
}

TEST_F(hercules_fixture_t, graphics_and_blank)
{
    memory[0] = 0x80;
    memory[0x2000] = 0x40;
    memory[0x6000 + 87 * 90 + 89] = 0x01;
    // Taken as text, the 80h at offset 0 is a character whose attribute byte is 0, so its cell
    // stays dark.
    render_hercules(frame, crtc, 0x0A, 0x00, 2, memory.data());
    EXPECT_EQ(pixel(0, 0), 0) << "no graphics without switch bit 0: text of blank cells";
    render_hercules(frame, crtc, 0x0A, 0x01, 2, memory.data());
    EXPECT_EQ(frame.palette[1], 0xE0FFFFu);
    EXPECT_EQ(pixel(0, 0), 1);
    EXPECT_EQ(pixel(1, 1), 1) << "line 1 from the second bank";
    EXPECT_EQ(pixel(719, 351), 1);
    EXPECT_EQ(pixel(1, 0), 0);

    render_hercules(frame, crtc, 0x00, 0x01, 2, memory.data());
    EXPECT_EQ(pixel(0, 0), 0);
    EXPECT_EQ(pixel(719, 351), 0);
}

TEST(hercules_timing, status_bits)
{
    const hercules_timing_t timing(1000000);
    EXPECT_EQ(timing.line_period, 54u);
    EXPECT_EQ(timing.hsync_length, 8u);
    EXPECT_EQ(timing.frame_period, 20073u);
    EXPECT_EQ(timing.vsync_length, 325u);
    const uint64_t frame = 5 * timing.frame_period;
    EXPECT_EQ(timing.status(3 * 54 + 7), 0x01) << "hsync_length - 1, inside vertical sync";
    EXPECT_EQ(timing.status(3 * 54 + 8), 0x00);
    EXPECT_EQ(timing.status(frame + 324) & 0x80, 0x00);
    EXPECT_EQ(timing.status(frame + 325) & 0x80, 0x80);
    // 1080001 is 16132 into its frame, past the 325 of vertical sync, and 1 into its line, within
    // the 8 of horizontal sync.
    EXPECT_EQ(timing.status(20000 * 54 + 1), 0x81) << "the phases are independent";
}

} // namespace

#include "cpu/i386.h"
#include "game/system_config.h"
#include "lib/config_file.h"
#include "tests/machine/machine_fixture.h"
#include "video/hercules.h"

namespace {

struct hercules_adapter_fixture_t : machine_test::machine_fixture_t {
    hercules_adapter_fixture_t() { config.videohw = system_config_t::video_hercules; }
};

TEST_F(hercules_adapter_fixture_t, window_ports_and_status)
{
    system_t& m = start();
    ASSERT_NE(m.hercules, nullptr);
    hercules_t& card = *m.hercules;
    i386::i386_t& cpu = *m.cpu;
    EXPECT_EQ(card.display_mode, 0x08);

    // B8123h is B0123h + 8000h, so both addresses meet the same byte until bit 1 of port 3BFh
    // opens the upper half.
    cpu.memory_write<0u, 8>(0xB8123, 0x42);
    EXPECT_EQ((cpu.memory_read<0u, 8>(0xB0123)), 0x42u) << "upper half off: one 32 KiB";
    cpu.port_write<8>(0x3BF, 0x02);
    cpu.memory_write<0u, 8>(0xB8123, 0x43);
    EXPECT_EQ((cpu.memory_read<0u, 8>(0xB0123)), 0x42u);
    EXPECT_EQ((cpu.memory_read<0u, 8>(0xB8123)), 0x43u);

    m.video->frame.redraw_requested = false;
    cpu.port_write<8>(0x3BF, 0x00);
    EXPECT_FALSE(m.video->frame.redraw_requested.exchange(false)) << "bit 1 alone draws nothing";
    cpu.port_write<8>(0x3B8, 0x0A);
    EXPECT_TRUE(m.video->frame.redraw_requested.exchange(false));
    cpu.port_write<8>(0x3B8, 0x0A);
    EXPECT_FALSE(m.video->frame.redraw_requested.load());
    EXPECT_EQ(cpu.port_read<8>(0x3D5), 0xFFu);

    const hercules_timing_t& t = card.timing;
    host.time = 100 * t.frame_period + t.vsync_length;  // past vertical sync
    // Moves to the next line start and then to the last tick of horizontal sync. With the periods
    // of the timing test above, 2007625 goes to 2007666 and then to 2007673.
    host.time += t.line_period - host.time % t.line_period + t.hsync_length - 1;
    cpu.budget = 1000;
    const uint64_t cycles = cpu.instruction_count;
    EXPECT_EQ(cpu.port_read<8>(0x3BA), 0x81u);
    EXPECT_EQ(cpu.budget, 0u) << "a status read ends the slice";
    EXPECT_EQ(cpu.instruction_count - cycles, 25u);
    // One tick later horizontal sync is over and bit 0 drops. The two byte reads cost 25 each on
    // top of the first 25.
    host.time += 1;
    EXPECT_EQ(cpu.port_read<16>(0x3BA), 0x8080u) << "two status reads";
    EXPECT_EQ(cpu.instruction_count - cycles, 75u);
}

TEST_F(hercules_adapter_fixture_t, monitor_setting)
{
    config_file_t settings;
    config.settings = &settings;
    config.definition.configid = "herc";
    const struct {
        const char* stored;
        uint8_t monitor;
    } values[] = {{nullptr, 0}, {"amber", 1}, {"cyan", 2}, {"Cyan", 0}, {"white", 0}};
    // A stored string stays in settings for the following rounds, so the entry that stores nothing
    // has to come first.
    for (const auto& value : values) {
        SCOPED_TRACE(value.stored ? value.stored : "none");
        if (value.stored)
            config_section_t(settings, "herc").set_string("hercmonitor", value.stored);
        EXPECT_EQ(make().hercules->monitor.load(), value.monitor);
    }

    hercules_t& card = *make().hercules;
    EXPECT_EQ(card.monitor.load(), 0);
    machine->video->frame.redraw_requested = false;
    card.set_monitor(1);
    EXPECT_EQ(card.monitor.load(), 1);
    EXPECT_STREQ(settings.get_string("config/herc", "hercmonitor", ""), "amber");
    EXPECT_TRUE(machine->video->frame.redraw_requested.exchange(false));

    // Changed without telling the card: if set_monitor stored anything for the unchanged 1 or the
    // refused 3, "cyan" would be lost.
    config_section_t(settings, "herc").set_string("hercmonitor", "cyan");
    card.set_monitor(1);
    card.set_monitor(3);
    EXPECT_EQ(card.monitor.load(), 1);
    EXPECT_STREQ(settings.get_string("config/herc", "hercmonitor", ""), "cyan") << "no choice made, nothing stored";
    EXPECT_FALSE(machine->video->frame.redraw_requested.load());
}

} // namespace
