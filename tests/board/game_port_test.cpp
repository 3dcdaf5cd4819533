// The game port at 201h, in both timing models.

#include "tests/machine/machine_fixture.h"

namespace machine_test {
namespace {

// Checks port 201h by writing to it to start the axis one-shots, then reading until an axis bit
// drops. By default the reads themselves run the count down; with timedjoystick set the end is a
// host clock time, so that test moves host.time instead. The stick must be placed before the
// write, which fixes the length.
class game_port_test : public machine_fixture_t {
protected:
    uint32_t reads_with_bit(uint8_t bit)
    {
        uint32_t count = 0;
        while (machine->cpu->port_read<8>(0x201) & bit)
            ++count;
        return count;
    }
};

TEST_F(game_port_test, the_counted_one_shot_lasts_a_read_per_microsecond)
{
    system_t& m = start();
    host.stick.axes[0] = -1.0f;  // full left
    m.cpu->port_write<8>(0x201, 0);
    EXPECT_EQ(reads_with_bit(0x01), 24u);
    host.stick.axes[0] = 0.0f;
    m.cpu->port_write<8>(0x201, 0);
    EXPECT_EQ(reads_with_bit(0x02), 574u);  // axis 1, centred, counted alongside
}

TEST_F(game_port_test, buttons_read_inverted_in_the_high_nibble)
{
    system_t& m = start();
    // Nothing has been written yet, so the axis bits are low and four released buttons read high.
    EXPECT_EQ(m.cpu->port_read<8>(0x201), 0xF0u);
    host.stick.buttons = 1;
    m.cpu->port_write<8>(0x201, 0);
    // Pressing button 0 clears bit 4, turning F0h into E0h.
    EXPECT_EQ(m.cpu->port_read<8>(0x201) & 0xF0, 0xE0u);
}

TEST_F(game_port_test, a_16_bit_read_counts_twice)
{
    system_t& m = start();
    m.cpu->port_write<8>(0x201, 0);
    EXPECT_EQ(m.cpu->port_read<16>(0x201), 0xFFFFu & 0xFFFF);
    EXPECT_EQ(m.joy_oneshot[0], 574u - 2);
}

TEST_F(game_port_test, the_timed_one_shot_runs_on_the_host_clock)
{
    desc.timedjoystick = true;
    config.mips = 8;
    system_t& m = start();
    m.cpu->port_write<8>(0x201, 0);
    // The centred axis that lasted 574 reads above lasts 574200 clock units here.
    EXPECT_EQ(m.joy_oneshot[0], host.time + 574200);
    const uint64_t counter = m.cpu->instruction_count;
    m.cpu->keep_running = 1;
    EXPECT_EQ(m.cpu->port_read<8>(0x201) & 0x0F, 0x0Fu);
    EXPECT_EQ(m.cpu->instruction_count - counter, 32u);
    EXPECT_EQ(m.cpu->keep_running.load(), 0);
    host.time += 574200;
    EXPECT_EQ(m.cpu->port_read<8>(0x201) & 0x0F, 0x00u);
}

} // namespace
} // namespace machine_test
