/*
 * Checks the VGA register blocks one at a time: CRTC write protection and extended-register locks,
 * computed read-backs, the sequencer lock and its change callback, the attribute flip-flop and the
 * DAC. The last constructor argument decides which registers exist, 25 in the CRTC for 1 and 112
 * for 3. The attribute and DAC tests go through CPU ports, because there the meaning of a byte
 * depends on the accesses before it.
 */
#include <gtest/gtest.h>

#include "tests/video/video_fixture.h"
#include "video/vga_registers.h"

namespace {

using vga_registers_fixture_t = video_test::video_fixture_t;

TEST_F(vga_registers_fixture_t, cr11_protects_cr00_to_cr07)
{
    vga_crtc_t crtc(video, &channel, 1);
    ASSERT_EQ(crtc.registers.size(), 25u);
    // Bit 7 guards CR00-CR07. Of the FFh written next only bit 4 of CR07 gets through, so it reads
    // 10h.
    crtc.write(0x11, 0x80);
    crtc.write(7, 0xFF);
    EXPECT_EQ(crtc.read(7), 0x10) << "only line compare bit 8";
    for (uint8_t i = 0; i < 7; i++) {
        crtc.write(i, 0x5A);
        EXPECT_EQ(crtc.read(i), 0) << int(i);
    }
    crtc.write(0x11, 0x00);
    crtc.write(3, 0x5A);
    crtc.write(7, 0xFF);
    EXPECT_EQ(crtc.read(3), 0x5A);
    EXPECT_EQ(crtc.read(7), 0xFF);
    crtc.index = 0x22;
    EXPECT_EQ(crtc.read_data(), 0xFF) << "the VGA has no extended registers";
}

TEST_F(vga_registers_fixture_t, super_vga_locks)
{
    // The rows fit a lock that opens when CR38 & CCh is 48h: 7Bh passes, 4Ch and C8h do not. On
    // top of that A0h in CR39 opens 45h, and A5h opens CR36 as well.
    struct {
        uint8_t cr38, cr39;
        bool open31, open40, open36;
    } cases[] = {
        {0x48, 0x00, true, false, false},  {0x4B, 0x00, true, false, false}, {0x7B, 0x00, true, false, false},
        {0x4C, 0x00, false, false, false}, {0xC8, 0x00, false, false, false}, {0x48, 0xA0, true, true, false},
        {0x48, 0xA5, true, true, true},    {0x00, 0xA5, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << int(c.cr38) << " " << int(c.cr39));
        vga_crtc_t crtc(video, &channel, 3);
        ASSERT_EQ(crtc.registers.size(), 112u);
        EXPECT_EQ(crtc.read(0x2D), 0x88);
        EXPECT_EQ(crtc.read(0x40), 0x30);
        // CR39 is written while CR38 holds 48h, and the row's own CR38 goes in last. The final row
        // thus shows that closing CR38 also shuts what A5h in CR39 had opened.
        crtc.write(0x38, 0x48);
        crtc.write(0x39, c.cr39);
        crtc.write(0x38, c.cr38);
        crtc.write(0x31, 0x77);
        crtc.write(0x45, 0x77);
        crtc.write(0x36, 0xFF);
        crtc.write(0x25, 0x77);
        EXPECT_EQ(crtc.read(0x31), c.open31 ? 0x77 : 0x00);
        EXPECT_EQ(crtc.read(0x45), c.open40 ? 0x77 : 0x00);
        EXPECT_EQ(crtc.read(0x36), c.open36 ? 0xFE : 0x1E) << "bits 0-1 stay read-only";
        // The stored value is examined, because numbers in this range can read back something
        // computed, as 22h, 24h and 26h do below.
        EXPECT_EQ(crtc.registers[0x25].value, 0x00) << "20h-30h never open";
    }
}

TEST_F(vga_registers_fixture_t, super_vga_read_backs)
{
    vga_crtc_t crtc(video, &channel, 3);
    vga_graphics_t graphics(video, &channel, 3);
    vga_attribute_t attribute(video, &channel, 3);
    const uint32_t latch = 0x44332211;
    crtc.latch = &latch;
    crtc.graphics = &graphics;
    crtc.attribute = &attribute;
    graphics.write(4, 2);
    EXPECT_EQ(crtc.read(0x22), 0x33);
    // Both read-backs show the low five bits of 25h, which are 05h; CR24 adds 80h.
    attribute.index = 0x25;
    EXPECT_EQ(crtc.read(0x24), 0x85);
    attribute.flip_flop = true;
    EXPECT_EQ(crtc.read(0x26), 0x05);
}

TEST_F(vga_registers_fixture_t, sequencer_unlock_and_memory_mode)
{
    vga_sequencer_t sequencer(video, &channel, 3);
    redraw();
    int mode_changes = 0;
    sequencer.on_memory_mode_change = [&] { mode_changes++; };
    // The low four bits decide: 16h unlocks like 06h, 07h does not.
    for (auto [sr08, open] : {std::pair{0x06, true}, {0x16, true}, {0x07, false}}) {
        sequencer.write(8, uint8_t(sr08));
        sequencer.write(0x10, 0x5A);
        EXPECT_EQ(sequencer.read(0x10), open ? 0x5A : 0x00) << std::hex << sr08;
        // Unlocks again and clears, or the locked round would read the 5Ah left by the one before.
        sequencer.write(8, 0x06);
        sequencer.write(0x10, 0x00);
    }
    sequencer.write(4, 0x02);
    EXPECT_EQ(mode_changes, 0) << "bit 1 is not an addressing bit";
    sequencer.write(4, 0x0E);
    EXPECT_EQ(mode_changes, 1);
    EXPECT_FALSE(redraw()) << "the sequencer draws nothing itself";
}

TEST_F(vga_registers_fixture_t, ega_attribute_flip_flop)
{
    vga_attribute_t attribute(video, &channel, 0);
    i386::i386_handler_t* record = cpu->alloc_handler();
    record->owner = &attribute;
    record->set_write8_all<vga_attribute_t, &vga_attribute_t::write_ega>();
    cpu->map_io(0x3C0, 1, record);

    // The low byte is index 0 and the high byte its data, so the flip-flop expects an index again
    // afterwards.
    cpu->port_write<16>(0x3C0, 0x3F00);
    EXPECT_EQ(attribute.read(0), 0x3F);
    EXPECT_TRUE(redraw());
    cpu->port_write<8>(0x3C0, 0x20);
    cpu->port_write<8>(0x3C0, 0x3F);
    cpu->port_write<8>(0x3C0, 0x01);
    cpu->port_write<8>(0x3C0, 0x15);
    EXPECT_EQ(attribute.read(1), 0x15) << "index 20h dropped its data byte; the next byte was an index";
    for (uint8_t i = 2; i < 22; i++)
        EXPECT_EQ(attribute.read(i), 0) << int(i);
}

TEST_F(vga_registers_fixture_t, dac_cycle)
{
    vga_dac_t dac(video, &channel);
    dac.install_io(*cpu);

    // Index FFh sets the position to 255 * 3 = 765. Three components end at 767, and the fourth
    // wraps to 0.
    cpu->port_write<8>(0x3C8, 0xFF);
    for (uint8_t v : {0x01, 0x02, 0x03, 0x3F})
        cpu->port_write<8>(0x3C9, v);
    EXPECT_EQ(dac.palette[765], 0x01);
    EXPECT_EQ(dac.palette[767], 0x03);
    EXPECT_EQ(dac.palette[0], 0x3F) << "entry 255's blue is followed by entry 0's red";
    EXPECT_TRUE(redraw());

    // The low byte sets the position to 5 * 3 = 15; the high byte is already data and moves it to
    // 16.
    cpu->port_write<16>(0x3C8, 0x2A05);
    EXPECT_EQ(dac.palette[15], 0x2A);
    EXPECT_EQ(dac.write_position, 16);
    cpu->port_write<8>(0x3C8, 0x05);
    redraw();
    cpu->port_write<8>(0x3C9, 0x2A);
    EXPECT_FALSE(redraw()) << "the same value again";
    EXPECT_EQ(dac.write_position, 16) << "still advances";

    cpu->port_write<32>(0x3C8, 0x07000000);
    EXPECT_EQ(dac.write_position, 21);
    dac.palette[18] = 0x3F;
    // Both bytes are taken as a read index and the last one wins: 5 * 3 = 15. Position 18, set
    // above, is the fourth component read from there.
    cpu->port_write<16>(0x3C7, 0x0503);
    EXPECT_EQ(dac.read_position, 15);
    EXPECT_EQ(cpu->port_read<32>(0x3C9), 0x3F00002Au) << "entry 5, then entry 6's red";
    EXPECT_EQ(cpu->port_read<8>(0x3C7), 0xFFu);
    EXPECT_EQ(cpu->port_read<8>(0x3C8), 0xFFu);

    cpu->port_write<8>(0x3C8, 0x09);
    for (uint8_t v : {0x80, 0x3F, 0x20})
        cpu->port_write<8>(0x3C9, v);
    cpu->port_write<8>(0x3C7, 0x09);
    EXPECT_EQ(cpu->port_read<8>(0x3C9), 0x80u) << "components keep all 8 bits";
    // Only the low six bits count, widened as v << 2 | v >> 4: 80h gives 00h, 3Fh gives FFh, and
    // 20h gives 80h | 02h = 82h.
    EXPECT_EQ(dac.colour(9), 0x0000FF82u);
    EXPECT_EQ(vga_dac_t::channel(0x01), 0x04);

    // The reverse drops the two low bits: FCh >> 2 = 3Fh, 80h >> 2 = 20h and 40h >> 2 = 10h.
    dac.set_colour(3, 0xFC8040);
    EXPECT_EQ(dac.palette[9], 0x3F);
    EXPECT_EQ(dac.palette[10], 0x20);
    EXPECT_EQ(dac.palette[11], 0x10);
}

} // namespace
