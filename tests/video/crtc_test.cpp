/*
 * Exercises the indexed register file behind the CRTC, both by direct calls and through the index
 * and data ports. A write merges the byte under the register's write mask, stores it, and calls
 * on_write if a bit in the notify mask changed; a hooked read passes the stored value through
 * on_read. Wide port accesses are split into bytes that share the current index, so a notification
 * that moves the index or throws affects the bytes after it. The probe class makes these steps
 * visible, and the real CRTC is checked for its size, its redraw requests and its port behaviour.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "tests/video/video_fixture.h"
#include "video/crtc.h"

namespace {


// A register file that records its notifications and can be told to move
// the index or throw from them.
struct probe_registers_t : indexed_registers_t {
    std::vector<std::pair<uint8_t, uint8_t>> writes;  // (index, value after the write)
    // Negative leaves the index alone.
    int move_index_to = -1;
    bool throw_on_write = false;

    probe_registers_t(video_system_t& video, zul::logger_t* logger) : indexed_registers_t(video, 4, "probe", logger)
    {
        // With a full notify mask, a change in any bit reaches on_write.
        for (indexed_register_t& r : registers)
            r.notify_mask = 0xFF;
        registers[3].read_hook = 1;
    }
    // Runs after the value is stored and records it before throwing, so a refused write still
    // shows in both the list and the register.
    void on_write(uint8_t i) override
    {
        writes.push_back({i, registers[i].value});
        if (throw_on_write)
            throw std::runtime_error("refused");
        if (move_index_to >= 0)
            index = uint8_t(move_index_to);
    }
    uint8_t on_read(uint8_t i, uint8_t value) override { return uint8_t(value + i); }
};

using crtc_fixture_t = video_test::video_fixture_t;

TEST_F(crtc_fixture_t, masked_merge_and_notification)
{
    probe_registers_t file(video, &channel);
    file.registers[1].value = 0xA5;
    file.registers[1].write_mask = 0x0F;
    file.registers[1].notify_mask = 0xF0;
    // The mask keeps the high A and takes the low C, giving ACh. The changed bits are A5h ^ ACh =
    // 09h, outside the notify mask F0h.
    file.write(1, 0x3C);
    EXPECT_EQ(file.registers[1].value, 0xAC);
    EXPECT_TRUE(file.writes.empty()) << "only unnotified bits changed";

    file.registers[1].notify_mask = 0x0F;
    file.write(1, 0x3C);
    EXPECT_TRUE(file.writes.empty()) << "the same value again changes nothing";
    file.write(1, 0x00);
    ASSERT_EQ(file.writes.size(), 1u);
    EXPECT_EQ(file.writes[0], std::make_pair(uint8_t(1), uint8_t(0xA0)));

    file.registers[3].value = 0x10;
    EXPECT_EQ(file.read(3), 0x13) << "a hooked read is computed";
    EXPECT_EQ(file.registers[3].value, 0x10) << "and not stored";
}

TEST_F(crtc_fixture_t, crtc_ports)
{
    m6845_crtc_t crtc(video, &channel);
    crtc.install_io(*cpu, 0x3D4, 0x3D5);
    ASSERT_EQ(crtc.registers.size(), 17u);

    cpu->port_write<16>(0x3D4, 0x0E0F);
    EXPECT_EQ(crtc.index, 0x0F);
    EXPECT_EQ(crtc.read(15), 0x0E);
    EXPECT_TRUE(redraw()) << "every CRTC change is a redraw";

    cpu->port_write<8>(0x3D4, 0x0F);
    cpu->port_write<8>(0x3D5, 0x0E);
    EXPECT_FALSE(redraw()) << "rewriting the value is no change";

    cpu->port_write<8>(0x3D4, 0x0C);
    // Both bytes go to register 12, first 34h and then 12h, so the last one remains.
    cpu->port_write<16>(0x3D5, 0x1234);
    EXPECT_EQ(crtc.read(12), 0x12);
    cpu->port_write<8>(0x3D5, 0x5A);
    EXPECT_EQ(cpu->port_read<16>(0x3D5), 0x5A5Au);
    EXPECT_EQ(cpu->port_read<32>(0x3D5), 0x5A5A5A5Au);

    EXPECT_EQ(cpu->port_read<8>(0x3D4), 0xFFu) << "the index port is write-only";
    EXPECT_EQ(cpu->port_read<16>(0x3D4), 0xFFFFu);

    // The 16-bit write above sent its high byte to the data port; this wider one ends with its top
    // byte in the index.
    cpu->port_write<32>(0x3D4, 0x11223344);
    EXPECT_EQ(crtc.index, 0x11) << "a wide index write leaves its last byte";

    cpu->port_write<8>(0x3D4, 0x20);
    cpu->port_write<8>(0x3D5, 0x77);
    EXPECT_EQ(crtc.index, 0x20) << "an index past the file is stored anyway";
    EXPECT_EQ(cpu->port_read<8>(0x3D5), 0xFFu);
    // Shows that the data written at index 20h was dropped and not wrapped onto one of the 17
    // registers.
    for (uint8_t i = 0; i < 17; i++)
        EXPECT_NE(crtc.read(i), 0x77) << int(i);
}

TEST_F(crtc_fixture_t, index_port_apart_from_data_port)
{
    probe_registers_t file(video, &channel);
    // The data port is not the index port plus one here, so a word written to the index port must
    // not spill into data.
    file.install_io(*cpu, 0x3C4, 0x3C8);
    cpu->port_write<16>(0x3C4, 0x0201);
    EXPECT_EQ(file.index, 0x02) << "both bytes go to the index";
    EXPECT_TRUE(file.writes.empty());
}

TEST_F(crtc_fixture_t, split_accesses_follow_the_index)
{
    probe_registers_t file(video, &channel);
    file.install_io(*cpu, 0x3D4, 0x3D5);
    file.move_index_to = 2;
    cpu->port_write<8>(0x3D4, 0x00);
    cpu->port_write<16>(0x3D5, 0x2211);
    EXPECT_EQ(file.registers[0].value, 0x11);
    EXPECT_EQ(file.registers[2].value, 0x22) << "the second byte went where on_write moved the index";

    file.move_index_to = -1;
    file.registers[3].value = 0x40;
    cpu->port_write<8>(0x3D4, 0x03);
    // Each byte is 40h + 3. Had the hooked value been stored back, a second pass would have added
    // 3 again.
    EXPECT_EQ(cpu->port_read<16>(0x3D5), 0x4343u);
}

TEST_F(crtc_fixture_t, a_throwing_notification_ends_the_access)
{
    probe_registers_t file(video, &channel);
    file.install_io(*cpu, 0x3D4, 0x3D5);
    file.throw_on_write = true;
    cpu->port_write<8>(0x3D4, 0x00);
    // The exception does not escape from the port write, or the test would fail here; byte 11h was
    // stored before the notification threw.
    cpu->port_write<32>(0x3D5, 0x44332211);
    EXPECT_EQ(file.writes.size(), 1u) << "the bytes after the fault are dropped";
    EXPECT_EQ(file.registers[0].value, 0x11);
}

} // namespace
