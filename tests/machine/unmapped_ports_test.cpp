// A real-mode program that reads ports no device claims for ever
// (programs/unmapped_port_flood.asm) runs until the test asks it to stop.
// Each of the four byte ports of its 32-bit IN has its own line; after the
// first few, the repeats are counted and written once a second of the
// host's clock, and every read is accounted for.

#include "tests/machine/machine_fixture.h"

#include "programs/unmapped_port_flood.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace machine_test {
namespace {

class unmapped_ports_test : public machine_fixture_t {};

TEST_F(unmapped_ports_test, a_guest_reading_an_unclaimed_port_for_ever_is_summarised)
{
    boot(osenv_t::bios, programs::unmapped_port_flood);
    system_t& machine = *this->machine;
    std::vector<std::string> lines;
    machine.diagnostics.output = [&lines](std::string_view line) { lines.emplace_back(line); };
    const auto stop = machine.timers.add_timer("stop", [&machine](timers_t::id_t, uint64_t) { machine.request_stop(2); });
    machine.timers.set_timer(stop, host.time + fake_host_t::tps * 3 / 2, 0);
    machine.run();
    EXPECT_EQ(machine.state.load(), 2u);
    machine.diagnostics.flush();

    uint32_t reads;
    std::memcpy(&reads, machine.cpu->ram + 0x500, 4);
    ASSERT_GT(reads, 100000u);
    std::map<unsigned, uint64_t> seen;  // lines accounted for, by port
    size_t summaries = 0;
    for (const std::string& line : lines) {
        unsigned port = 0;
        unsigned long long repeats = 0;
        if (std::sscanf(line.c_str(), "Unmapped in from %Xh repeated %llu times", &port, &repeats) == 2) {
            ++summaries;
            seen[port] += repeats;
        } else if (std::sscanf(line.c_str(), "Unmapped in from %Xh", &port) == 1) {
            seen[port] += 1;
        } else {
            ADD_FAILURE() << line;
        }
    }
    // Three lines of each port as they came; then a second and a half holds
    // one summary each and the flush another.
    EXPECT_EQ(lines.size(), 4u * 3 + summaries);
    EXPECT_LE(summaries, 8u);
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen.begin()->first, 0x3E0u);
    for (const auto& [port, count] : seen) {
        SCOPED_TRACE(port);
        // The run may stop between the IN and the count.
        EXPECT_GE(count, reads);
        EXPECT_LE(count, reads + 1u);
    }
}

} // namespace
} // namespace machine_test
