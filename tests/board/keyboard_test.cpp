#include "tests/machine/devices_fixture.h"

#include "audio/devices/speaker.h"

#include <vector>

namespace machine_test {
namespace {

constexpr uint64_t tps = fake_host_t::tps;

class keyboard_test : public devices_fixture_t {
protected:
    // For tests that need bytes to reach the latch. Those that look at the queue alone use boot()
    // and leave delivery unstarted.
    system_t& boot_running()
    {
        system_t& m = boot();
        m.keyboard->reschedule(true);
        return m;
    }
    std::vector<uint8_t> queued() const { return {machine->keyboard->queue.begin(), machine->keyboard->queue.end()}; }
    // Line 1 edges seen since the last call, taken like the BIOS would.
    int line_1_edges()
    {
        int edges = 0;
        while (machine->pic->acknowledge() == 0x09) {
            ++edges;
            // Without this the line would stay in service and block the next acknowledge, so the
            // count could not pass one.
            machine->pic->end_of_interrupt(1);
        }
        return edges;
    }
};

TEST_F(keyboard_test, PortsAtPowerOn)
{
    boot();
    EXPECT_EQ(in(0x60), 0xFF);
    EXPECT_EQ(in(0x61), 0x00);
    EXPECT_EQ(in(0x64), 0x00);
    EXPECT_EQ(in16(0x64), 0x0000);
    // Controller commands (output port write, pulsed reset) do nothing.
    out(0x64, 0xD1);
    out(0x64, 0xFE);
    EXPECT_EQ(in(0x64), 0x00);
    EXPECT_EQ(in(0x60), 0xFF);
    EXPECT_TRUE(fatal_message().empty());
}

TEST_F(keyboard_test, PortBReachesTheSpeakerAndKeepsItsBits)
{
    system_t& m = boot();
    out(0x61, 0x03);
    EXPECT_EQ(m.speaker->control, 3);
    out(0x61, 0x00);
    EXPECT_EQ(m.speaker->control, 0);
    EXPECT_EQ(m.pit->channels[2].gate, 0);
    out(0x61, 0x5C);
    EXPECT_EQ(in(0x61), 0x5C);
    // The low byte 01h goes out first and 02h second, so 02h is what stays in port B.
    out16(0x61, 0x0201);  // two writes of the one port
    EXPECT_EQ(m.ppi->port_b, 0x02);
}

TEST_F(keyboard_test, ExtendedKeysGoOutWithTheirPrefix)
{
    system_t& m = boot();
    m.keyboard->key_down(0x9D);
    m.keyboard->key_up(0x9D);
    m.keyboard->key_down(0x1E);
    m.keyboard->key_up(0x1E);
    m.keyboard->key_down(0x00);
    // Codes from 80h up are extended keys: 9Dh goes out as E0h and 1Dh, and its release as E0h and
    // 9Dh. A plain release sets bit 7, so 1Eh becomes 9Eh. Code 00h is queued like any other.
    EXPECT_EQ(queued(), (std::vector<uint8_t>{0xE0, 0x1D, 0xE0, 0x9D, 0x1E, 0x9E, 0x00}));
    EXPECT_TRUE(m.keyboard->scan_code_waiting);
}

TEST_F(keyboard_test, DeliveryIsPacedByTheGuestsReads)
{
    system_t& m = boot_running();
    m.keyboard->key_down(0x1E);
    m.keyboard->key_up(0x1E);
    advance(tps / 60);
    EXPECT_EQ(in(0x60), 0x1E);
    // A second read still finds the byte, since the latch is emptied by a later timer step and not
    // by the read itself.
    EXPECT_EQ(in(0x60), 0x1E);
    EXPECT_EQ(line_1_edges(), 1);

    // One step empties the latch, the next one fills it.
    advance(tps / 240);
    // Looks at port_a directly, because in(0x60) would count as a guest read and start another
    // step.
    EXPECT_EQ(m.ppi->port_a, 0xFF);
    advance(tps / 240);
    EXPECT_EQ(m.ppi->port_a, 0x9E);
    EXPECT_EQ(line_1_edges(), 1);
    EXPECT_FALSE(m.keyboard->scan_code_waiting);

    // A byte the guest never reads holds the rest up.
    m.keyboard->key_down(0x1F);
    advance(tps);
    EXPECT_EQ(m.ppi->port_a, 0x9E);
    EXPECT_EQ(queued(), (std::vector<uint8_t>{0x1F}));
}

// A read starts the step to the next byte; further reads do not put it off.
TEST_F(keyboard_test, APollingGuestStillReceivesTheNextByte)
{
    boot_running();
    machine->keyboard->key_down(0x1E);
    machine->keyboard->key_up(0x1E);
    advance(tps / 60);
    ASSERT_EQ(in(0x60), 0x1E);
    std::vector<uint8_t> seen;
    // Twelve polls cover 12 ms, and the two steps that empty and refill the latch take 2/240 s,
    // about 8.3 ms. If each poll restarted the step, the list would stop at 1Eh.
    for (int poll = 0; poll < 12; ++poll) {
        advance(tps / 1000);
        const uint8_t byte = in(0x60);
        if (seen.empty() || seen.back() != byte)
            seen.push_back(byte);
    }
    EXPECT_EQ(seen, (std::vector<uint8_t>{0x1E, 0xFF, 0x9E}));
}

TEST_F(keyboard_test, AcknowledgeEmptiesTheLatchOnTheRisingEdge)
{
    system_t& m = boot_running();
    m.keyboard->key_down(0x1E);
    m.keyboard->key_down(0x30);
    advance(tps / 60);
    EXPECT_EQ(m.ppi->port_a, 0x1E);
    // Setting bit 7 of port 61h empties the latch at once, without waiting for a step.
    out(0x61, 0x80);
    EXPECT_EQ(in(0x60), 0xFF);
    advance(tps / 240);
    EXPECT_EQ(m.ppi->port_a, 0x30);
    out(0x61, 0x80);  // no edge
    EXPECT_EQ(m.ppi->port_a, 0x30);

    // take_data returns the byte and empties the latch in the same call, so the second call gets
    // FFh.
    EXPECT_EQ(m.keyboard->take_data(), 0x30);
    EXPECT_EQ(m.ppi->port_a, 0xFF);
    EXPECT_EQ(m.keyboard->take_data(), 0xFF);
}

TEST_F(keyboard_test, DelayMarkerHoldsDeliveryForATenth)
{
    system_t& m = boot_running();
    m.keyboard->insert_delay();
    m.keyboard->key_down(0x1E);
    // The key sits behind the marker in the queue, so it does not count as waiting until the tenth
    // of a second is over.
    EXPECT_FALSE(m.keyboard->scan_code_waiting);
    advance(tps / 10 - 1);
    EXPECT_EQ(m.ppi->port_a, 0xFF);
    advance(1);
    EXPECT_TRUE(m.keyboard->scan_code_waiting);
    advance(tps / 60);
    EXPECT_EQ(m.ppi->port_a, 0x1E);
}

TEST_F(keyboard_test, ReleaseAllQueuesBreaksInCodeOrder)
{
    system_t& m = boot();
    m.keyboard->release_all();
    EXPECT_TRUE(queued().empty());
    m.keyboard->key_down(0x9D);
    m.keyboard->key_down(0x1E);
    // Drops the make codes, leaving just the breaks to compare. The keys stay down in key_state,
    // which release_all works from.
    m.keyboard->queue.clear();
    m.keyboard->release_all();
    // 1Eh comes before 9Dh although it was pressed later.
    EXPECT_EQ(queued(), (std::vector<uint8_t>{0x9E, 0xE0, 0x9D}));
    EXPECT_EQ(m.keyboard->key_state[0x1E], 0);
    EXPECT_EQ(m.keyboard->key_state[0x9D], 0);
}

TEST_F(keyboard_test, ListenerTakesTheEventsInsteadOfTheQueue)
{
    system_t& m = boot_running();
    std::vector<std::pair<unsigned char, bool>> heard;
    m.keyboard->key_listener = [&](unsigned char code, bool down) { heard.emplace_back(code, down); };
    m.keyboard->key_down(0x1E);
    // key_state is kept up even with a listener, so release_all still knows what to release.
    EXPECT_EQ(m.keyboard->key_state[0x1E], 1);
    m.keyboard->release_all();
    advance(tps);
    EXPECT_EQ(heard, (std::vector<std::pair<unsigned char, bool>>{{0x1E, true}, {0x1E, false}}));
    EXPECT_TRUE(queued().empty());
    EXPECT_EQ(line_1_edges(), 0);
    EXPECT_EQ(m.keyboard->key_state[0x1E], 0);
}

TEST_F(keyboard_test, BiosKeyWords)
{
    // Column 2 turns the letter into 41h but leaves the digit at 31h, and column 5 gives the small
    // letter again. The high byte is not always the scan code: 58h in column 4 gives 8C00h.
    const struct {
        uint8_t code, column;
        uint16_t word;
    } cases[] = {
        {0x1E, 0, 0x1E61}, {0x1E, 1, 0x1E41}, {0x1E, 2, 0x1E41}, {0x1E, 3, 0x1E01}, {0x1E, 4, 0x1E00},
        {0x1E, 5, 0x1E61}, {0x02, 2, 0x0231}, {0x1D, 0, 0x0000}, {0x58, 4, 0x8C00}, {0x59, 1, 0x5900},
        {0xC8, 0, 0xC800},
    };
    for (const auto& c : cases)
        EXPECT_EQ(scancode_to_bios_key(c.code, c.column), c.word) << int(c.code) << " " << int(c.column);
}

} // namespace
} // namespace machine_test
