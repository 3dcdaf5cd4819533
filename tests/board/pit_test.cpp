#include "tests/machine/devices_fixture.h"

#include "audio/devices/speaker.h"

namespace machine_test {
namespace {

constexpr uint64_t tps = fake_host_t::tps;

class pit_test : public devices_fixture_t {
protected:
    uint64_t expiry() { return machine->timers.expiry_of(machine->pit->channels[0].timer_id); }
    // Host time of a timer tick: the machine's own conversion, which
    // TicksAndHostTimeConvertRoundingDown pins to written-out values.
    uint64_t at_tick(uint64_t tick) { return machine->pit->host_time_of(tick); }
    // Runs to each channel-0 expiry until `until`, taking every interrupt.
    int interrupts_until(uint64_t until)
    {
        int taken = 0;
        while (expiry() <= until) {
            advance(expiry() - host.time);
            if (machine->pic->acknowledge() == 0x08) {
                ++taken;
                machine->pic->end_of_interrupt(0);
            }
        }
        return taken;
    }
    // A host time inside the tick, past the rounding of the conversion.
    void advance_to_tick(uint64_t tick) { advance(at_tick(tick) + 1 - host.time); }
    uint16_t latch(uint8_t control, uint32_t port)
    {
        out(0x43, control);
        const uint8_t low = in(port);
        return uint16_t(low | in(port) << 8);
    }
};

// Host times in nanoseconds from the origin, at 1,193,181 ticks a second.
TEST_F(pit_test, TicksAndHostTimeConvertRoundingDown)
{
    system_t& m = boot();
    const std::pair<uint64_t, uint64_t> host_times_of_ticks[] = {
        {1, 838},
        {65536, 54925447},
        {1193181, 1000000000},
        {1193182, 1000000838},
        {uint64_t{1} << 40, 921496091352443},  // the product needs more than 64 bits
    };
    for (const auto& [tick, nanoseconds] : host_times_of_ticks)
        EXPECT_EQ(m.pit->host_time_of(tick), m.pit->origin + nanoseconds) << tick;
    const std::pair<uint64_t, uint64_t> ticks_at_host_times[] = {
        {838, 0},
        {839, 1},
        {54925447, 65535},
        {1000000000, 1193181},
    };
    for (const auto& [nanoseconds, tick] : ticks_at_host_times) {
        host.time = m.pit->origin + nanoseconds;
        EXPECT_EQ(m.pit->current_tick(), tick) << nanoseconds;
    }
}

TEST_F(pit_test, StartsAtEighteenPointTwoHertz)
{
    system_t& m = boot();
    EXPECT_EQ(expiry(), m.pit->origin + 54925447);
    EXPECT_EQ(interrupts_until(m.pit->origin + tps), 18);
    EXPECT_EQ(expiry(), m.pit->origin + 1043583496);
    EXPECT_EQ(m.speaker->divisor, 65536u);
}

TEST_F(pit_test, NewReloadAppliesFromTheNextPeriod)
{
    system_t& m = boot();
    advance_to_tick(1000);
    out(0x43, 0x36);
    out(0x40, 0x9C);
    out(0x40, 0x2E);
    EXPECT_EQ(m.pit->channels[0].reload, 11932);
    EXPECT_EQ(expiry(), at_tick(1000 + 65536));  // the running count is kept
    interrupts_until(expiry());
    EXPECT_EQ(expiry(), at_tick(66536 + 11932));
    EXPECT_EQ(interrupts_until(at_tick(66536 + 101 * 11932)), 101);

    // The same value again changes nothing.
    const uint64_t armed = expiry();
    out(0x40, 0x9C);
    out(0x40, 0x2E);
    EXPECT_EQ(expiry(), armed);
}

// The expiry's host time is its tick rounded down, so the interrupt can be
// taken while the clock still reads the tick before the new start.
TEST_F(pit_test, AtTheExpiryNoTimeHasGoneInTheNewPeriod)
{
    system_t& m = boot();
    out(0x43, 0x36);
    advance(expiry() - host.time);
    ASSERT_EQ(m.pit->channels[0].start, 65536u);
    ASSERT_LT(m.pit->current_tick(), 65536u);
    EXPECT_EQ(latch(0x00, 0x40), 0);  // the full 65536
    // A handler that reprograms the rate keeps the whole running period.
    out(0x40, 0x9C);
    out(0x40, 0x2E);
    EXPECT_EQ(expiry(), at_tick(m.pit->current_tick() + 65536));
}

TEST_F(pit_test, ModeZeroInterruptsOnce)
{
    system_t& m = boot();
    out(0x43, 0x30);
    out(0x40, 0x10);
    out(0x40, 0x00);
    const uint64_t start = m.pit->channels[0].start;
    EXPECT_EQ(expiry(), at_tick(start + 16));
    EXPECT_EQ(interrupts_until(m.pit->origin + tps), 1);
    EXPECT_EQ(expiry(), timers_t::never);
    advance(tps / 1000);
    EXPECT_EQ(latch(0x00, 0x40), 0);
}

TEST_F(pit_test, ReadsReturnTheLatchAlternatingBytes)
{
    system_t& m = boot();
    EXPECT_EQ(in(0x40), 0);
    advance_to_tick(m.pit->channels[0].start + 100);
    out(0x43, 0x00);
    advance(tps / 1000);  // a latch does not follow the count
    // Mode 3 counts down by two per tick: 65536 - 200.
    EXPECT_EQ(in(0x40), 0x38);
    EXPECT_EQ(in(0x40), 0xFF);
    EXPECT_EQ(in(0x40), 0x38);
}

TEST_F(pit_test, OneWriteFlipFlopForAllChannels)
{
    system_t& m = boot();
    out(0x43, 0xB6);
    out(0x42, 0x34);
    out(0x40, 0x12);
    EXPECT_EQ(m.pit->channels[0].reload, 0x1234);
    EXPECT_EQ(m.pit->channels[2].reload, 0);

    out(0x43, 0x76);
    out(0x41, 0x55);
    EXPECT_EQ(m.pit->pending_low, 0x55);
    EXPECT_EQ(m.pit->channels[1].reload, 0);
    EXPECT_EQ(m.pit->channels[1].mode, 3);

    out(0x43, 0xE2);  // read-back reaches only the fourth slot
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(m.pit->channels[i].mode, 3);
        EXPECT_EQ(m.pit->channels[i].access, 3);
    }
    EXPECT_EQ(m.pit->write_flip_flop, 0);

    out(0x43, 0x7E);  // mode 7 is mode 3
    EXPECT_EQ(m.pit->channels[1].mode, 3);
    out(0x43, 0x5C);  // mode 6 is mode 2, low byte only
    out(0x41, 0x20);
    EXPECT_EQ(m.pit->channels[1].mode, 2);
    EXPECT_EQ(m.pit->channels[1].reload, 0x20);
}

TEST_F(pit_test, GateTwoFreezesChannelTwo)
{
    system_t& m = boot();
    out(0x43, 0xB6);
    out(0x42, 0x00);
    out(0x42, 0x10);  // 1000h
    EXPECT_EQ(m.speaker->divisor, 4096u);
    out(0x61, 0x03);
    out(0x61, 0x00);
    const uint16_t frozen = latch(0x80, 0x42);
    advance(tps / 100);
    EXPECT_EQ(latch(0x80, 0x42), frozen);
    out(0x61, 0x01);
    advance_to_tick(m.pit->channels[2].start + 5);
    EXPECT_EQ(latch(0x80, 0x42), uint16_t(frozen - 10));
}

TEST_F(pit_test, TownsPortsAreSpacedByTwo)
{
    system_t& m = boot(osenv_t::fmtowns);
    out(0x46, 0x70);  // channel 1, mode 0
    out(0x42, 0x22);
    out(0x43, 0x11);  // the mirror of channel 1
    EXPECT_EQ(m.pit->channels[1].reload, 0x1122);
    EXPECT_EQ(m.pit->channels[2].reload, 0);
}

TEST_F(pit_test, BcdIsFatal)
{
    boot();
    out(0x43, 0x37);
    EXPECT_EQ(fatal_message(), "Unhandled PIT BCD mode");
}

TEST_F(pit_test, StaysExactAfterFiveHours)
{
    system_t& m = boot();
    const uint64_t five_hours = 5ull * 3600 * tps;
    host.time = m.pit->origin + five_hours;
    EXPECT_EQ(m.pit->current_tick(), 5ull * 3600 * pit_t::clock_hz);
    EXPECT_EQ(m.pit->host_time_of(5ull * 3600 * pit_t::clock_hz), host.time);

    // Channel 0 restarted here, as if it had run all along.
    pit_t::channel_t& channel = m.pit->channels[0];
    channel.start = m.pit->current_tick();
    m.pit->reload_channel(channel, 0);
    EXPECT_EQ(expiry(), at_tick(channel.start + 65536));
    EXPECT_EQ(interrupts_until(host.time + tps), 18);
}

} // namespace
} // namespace machine_test
