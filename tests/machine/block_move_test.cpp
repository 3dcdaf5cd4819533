// INT 15h AH=87h from a real-mode program (programs/block_move.asm) on the
// bare BIOS machine with 2 MiB of RAM: a move within the RAM runs and the
// program goes on; a move whose source or destination lies past the RAM
// ends the run with one fatal error, at the first byte out of reach.

#include "tests/machine/machine_fixture.h"

#include "programs/block_move.h"

#include <cstring>
#include <stdexcept>
#include <string>

namespace machine_test {
namespace {

class block_move_test : public machine_fixture_t {
protected:
    static constexpr uint32_t table = 0x0600, size = 0x10000;

    // Boots the program with a move from `source` to `destination` in its
    // descriptor table; its end mark asks the machine to stop.
    void load(uint32_t source, uint32_t destination)
    {
        finished = false;
        config.ramkb = 2048;
        boot(osenv_t::bios, programs::block_move);
        uint8_t* ram = machine->cpu->ram;
        std::memset(ram + table, 0, 0x30);
        const auto descriptor = [&](uint32_t offset, uint32_t base) {
            ram[offset] = ram[offset + 1] = 0xFF;
            ram[offset + 2] = uint8_t(base);
            ram[offset + 3] = uint8_t(base >> 8);
            ram[offset + 4] = uint8_t(base >> 16);
            ram[offset + 5] = 0x93;
        };
        descriptor(table + 0x10, source);
        descriptor(table + 0x18, destination);
        map_test_port(0xEA, [this](uint8_t) {
            finished = true;
            machine->request_stop(2);
        });
    }

    bool finished = false;
};

TEST_F(block_move_test, a_move_within_the_ram_returns)
{
    load(0x20000, 0x140000);
    for (uint32_t i = 0; i < size; ++i)
        machine->cpu->ram[0x20000 + i] = uint8_t(i * 7);
    machine->run();
    EXPECT_EQ(host.fatal, "");
    EXPECT_TRUE(finished);
    EXPECT_EQ(std::memcmp(machine->cpu->ram + 0x140000, machine->cpu->ram + 0x20000, size), 0);
}

TEST_F(block_move_test, a_move_past_the_ram_stops_at_its_first_fatal_error)
{
    static constexpr struct {
        uint32_t source, destination;
        const char* message;
    } cases[] = {
        {0x200000, 0x40000, "Unmapped MMIO read from 200000h"},
        {0x20000, 0x200000, "Unmapped MMIO write to 200000h"},
        {0x1FF800, 0x40000, "Unmapped MMIO read from 200000h"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        host.reports.clear();
        host.console.clear();
        load(c.source, c.destination);
        machine->cpu->ram[0x40000] = 0x5A;
        EXPECT_THROW(machine->run(), std::exception);
        EXPECT_FALSE(finished);
        ASSERT_EQ(host.reports.size(), 1u);
        EXPECT_EQ(host.reports[0], c.message);
        // Nothing of a source that could not be read whole was written.
        if (c.destination == 0x40000)
            EXPECT_EQ(machine->cpu->ram[0x40000], 0x5A);
    }
}

} // namespace
} // namespace machine_test
