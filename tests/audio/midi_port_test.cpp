// The MPU-401 through the CPU's port map of a started machine.

#include "audio/devices/midi.h"

#include "tests/machine/devices_fixture.h"

namespace machine_test {
namespace {

class midi_port_test : public devices_fixture_t {
protected:
    midi_port_test()
    {
        config.audiohw = system_config_t::audio_gmidi;
        boot();
    }
    // The level the device drives, not the latched request.
    bool irq2() const { return machine->pic->master.line_levels & 0x04; }
    uint32_t in32(uint32_t port) { return machine->cpu->port_read<32>(port); }
    std::deque<audio_event_t>& events() { return machine->midi->generator.events; }
};

TEST_F(midi_port_test, reset_and_uart_commands_are_acknowledged)
{
    EXPECT_EQ(in(0x331), 0x80);
    EXPECT_EQ(in(0x330), 0xFE);
    EXPECT_FALSE(irq2());

    out(0x331, 0xFF);
    EXPECT_EQ(in(0x331), 0x00);
    EXPECT_TRUE(irq2());
    EXPECT_EQ(in(0x330), 0xFE);
    EXPECT_FALSE(irq2());
    EXPECT_EQ(in(0x331), 0x80);

    // Two acknowledges hold the line until both are read.
    out(0x331, 0xFF);
    out(0x331, 0x3F);
    EXPECT_EQ(machine->midi->replies.size(), 2u);
    EXPECT_EQ(in(0x330), 0xFE);
    EXPECT_TRUE(irq2());
    EXPECT_EQ(in(0x330), 0xFE);
    EXPECT_FALSE(irq2());

    // Any other command is ignored.
    for (uint8_t command : {0xD0, 0x00, 0x3E, 0xFE}) {
        out(0x331, command);
        EXPECT_EQ(in(0x331), 0x80) << int(command);
        EXPECT_FALSE(irq2());
    }
}

TEST_F(midi_port_test, wide_accesses_are_bytes_in_order)
{
    // One acknowledge, then the empty queue's FEh.
    out(0x331, 0x3F);
    EXPECT_EQ(in16(0x330), 0xFEFE);
    EXPECT_EQ(in16(0x330), 0xFEFE);
    EXPECT_EQ(in32(0x331), 0x80808080u);
    out(0x331, 0xFF);
    EXPECT_EQ(in32(0x331), 0u);

    // 90h then 3Ch, then the velocity completes the note-on.
    out16(0x330, 0x3C90);
    EXPECT_TRUE(events().empty());
    out(0x330, 0x40);
    ASSERT_EQ(events().size(), 1u);
    EXPECT_EQ(events().back().word, 0x403C90u);
    // Running status carries across writes.
    out16(0x330, 0x403E);
    ASSERT_EQ(events().size(), 2u);
    EXPECT_EQ(events().back().word, 0x403E90u);
}

} // namespace
} // namespace machine_test
