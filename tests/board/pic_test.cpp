/*
 * Checks the pair of interrupt controllers through their ports and through set_irq, acknowledge,
 * end_of_interrupt and tick. An edge on a line becomes a request; acknowledge turns it into a
 * vector and marks the line in service, and the end of interrupt lets the next one through. Edges
 * that arrive while a request stands are queued, and tick feeds them back. The tests follow this
 * in intr_line, the returned vectors and the controllers' registers.
 */
#include "tests/machine/devices_fixture.h"

namespace machine_test {
namespace {

class pic_test : public devices_fixture_t {
protected:
    // The line is low again before anything is acknowledged, so a request has to survive the
    // falling edge.
    void pulse(uint8_t line)
    {
        machine->pic->set_irq(line, 1);
        machine->pic->set_irq(line, 0);
    }
};

TEST_F(pic_test, HighestLineWinsAndAnyInServiceLineBlocksAll)
{
    system_t& m = boot();
    pulse(3);
    pulse(5);
    EXPECT_EQ(m.cpu->intr_line, 0xFF);
    EXPECT_EQ(m.pic->acknowledge(), 0x0D);
    EXPECT_EQ(m.cpu->intr_line, 0);
    EXPECT_EQ(m.pic->acknowledge(), 0);
    pulse(7);
    EXPECT_EQ(m.cpu->intr_line, 0);
    out(0x20, 0x20);
    EXPECT_EQ(m.pic->acknowledge(), 0x0F);
    out(0x20, 0x67);
    EXPECT_EQ(m.pic->acknowledge(), 0x0B);
}

TEST_F(pic_test, MaskingWithholdsAndUnmaskingRaisesAtOnce)
{
    system_t& m = boot();
    m.cpu->flags_sys |= 0x200;
    out(0x21, 0x01);
    pulse(0);
    EXPECT_EQ(m.cpu->intr_line, 0);
    EXPECT_EQ(m.pic->acknowledge(), 0);
    EXPECT_EQ(in(0x21), 0x01);
    m.cpu->keep_running = 1;
    out(0x21, 0x00);
    EXPECT_EQ(m.cpu->intr_line, 0xFF);
    // Clearing keep_running makes the CPU leave its loop, so the newly unmasked interrupt is
    // noticed.
    EXPECT_EQ(m.cpu->keep_running, 0);
    EXPECT_EQ(m.pic->acknowledge(), 0x08);
}

TEST_F(pic_test, QueuedEdgesReplayUpToTheLimit)
{
    system_t& m = boot();
    pulse(0);
    pulse(0);
    EXPECT_EQ(m.pic->master.queued[0], 1);
    EXPECT_EQ(m.pic->acknowledge(), 0x08);
    EXPECT_TRUE(m.pic->tick());
    EXPECT_TRUE(m.pic->is_requested(0));
    EXPECT_EQ(m.pic->master.queued[0], 0);
    EXPECT_FALSE(m.pic->tick());
    EXPECT_EQ(m.pic->acknowledge(), 0);  // the replayed edge waits for the EOI
    m.pic->end_of_interrupt(0);

    EXPECT_EQ(m.pic->acknowledge(), 0x08);
    for (int i = 0; i < 9; ++i)
        pulse(0);
    EXPECT_EQ(m.pic->master.queued[0], 8);  // the first edge became the request
    // One edge too many costs the whole queue: the standing request is still served, but the later
    // tick has nothing to replay.
    pulse(0);
    m.pic->end_of_interrupt(0);
    EXPECT_EQ(m.pic->acknowledge(), 0x08);
    m.pic->end_of_interrupt(0);
    EXPECT_FALSE(m.pic->tick());
    EXPECT_EQ(m.pic->master.queued[0], 0);
    EXPECT_FALSE(m.pic->is_requested(0));
}

TEST_F(pic_test, FallingBehindDropsEveryQueuedEdge)
{
    system_t& m = boot();
    pulse(0);
    pulse(0);
    m.pic->acknowledge();
    m.pic->end_of_interrupt(0);
    m.timers.fell_behind = 1;
    EXPECT_FALSE(m.pic->tick());
    // The flag is used up by the tick that drops the edges.
    EXPECT_EQ(m.timers.fell_behind, 0);
    EXPECT_EQ(m.pic->master.queued[0], 0);
    EXPECT_FALSE(m.pic->is_requested(0));
}

TEST_F(pic_test, SlaveLinesGoThroughTheCascade)
{
    system_t& m = boot();
    pulse(10);
    EXPECT_EQ(m.pic->acknowledge(), 0x72);
    EXPECT_EQ(m.pic->master.isr, 0x04);
    EXPECT_EQ(m.pic->slave.isr, 0x04);
    m.pic->end_of_interrupt(10);
    EXPECT_EQ(m.pic->master.isr, 0);
    EXPECT_EQ(m.pic->slave.isr, 0);

    // Masked after it reached the master: the master's own vector of line 2.
    pulse(9);
    out(0xA1, 0x02);
    EXPECT_EQ(m.pic->acknowledge(), 0x0A);
    EXPECT_EQ(m.pic->master.isr, 0x04);
    EXPECT_EQ(m.pic->slave.isr, 0);
}

TEST_F(pic_test, CommandPortSelectsTheReadRegisterAndEndsInterrupts)
{
    system_t& m = boot();
    pulse(1);
    pulse(3);
    m.pic->acknowledge();  // line 3 in service, line 1 requested
    // 0Bh selects the in-service register for later reads and 0Ah the requests; 08h leaves the
    // selection as it was.
    out(0x20, 0x0B);
    EXPECT_EQ(in(0x20), 0x08);
    EXPECT_EQ(in16(0x20), 0x0808);  // the wide read repeats the command port's member
    out(0x20, 0x08);
    EXPECT_EQ(in(0x20), 0x08);
    out(0x20, 0x0A);
    EXPECT_EQ(in(0x20), 0x02);
    out(0x20, 0xC0);
    EXPECT_EQ(m.pic->master.isr, 0x08);
    out(0x20, 0x61);
    EXPECT_EQ(m.pic->master.isr, 0x08);
    out(0x20, 0x63);
    EXPECT_EQ(m.pic->master.isr, 0);
    m.pic->acknowledge();
    out(0x20, 0x20);
    EXPECT_EQ(m.pic->master.isr, 0);
    EXPECT_TRUE(fatal_message().empty());
}

TEST_F(pic_test, UnsupportedCommandsAreFatal)
{
    const struct {
        uint8_t value;
        const char* message;
    } cases[] = {
        {0x11, "Unsupported PIC initialization command write to 20h = 11h\n"},
        {0x00, "Unsupported PIC command write to 20h = 0h\n"},
        {0x40, "Unsupported PIC command write to 20h = 40h\n"},
        {0x80, "Unsupported PIC command write to 20h = 80h\n"},
        {0xA0, "Unsupported PIC command write to 20h = A0h\n"},
        {0xE0, "Unsupported PIC command write to 20h = E0h\n"},
        {0x48, "Unsupported PIC attempt to set special mask mode 20h = 48h\n"},
        {0x0C, "Unsupported PIC poll command 20h = Ch\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        system_t& m = boot();
        out(0x20, c.value);
        EXPECT_EQ(fatal_message(), c.message);
        EXPECT_NE(m.cpu->error_text.c_str(), std::string());
    }
}

TEST_F(pic_test, TownsLayoutAndLevelLines)
{
    system_t& m = boot(osenv_t::fmtowns);
    m.pic->slave.level_mask = 0x20;
    out(0x12, 0xFF);
    EXPECT_EQ(m.pic->slave.imr, 0xFF);
    out(0x12, 0x00);
    pulse(11);
    EXPECT_EQ(m.pic->acknowledge(), 0x4B);
    EXPECT_EQ(m.pic->master.isr, 0x80);
    m.pic->end_of_interrupt(11);

    m.pic->set_irq(13, 1);
    EXPECT_TRUE(m.pic->is_requested(13));
    m.pic->set_irq(13, 0);
    // A level line's request follows the line and goes away with it.
    EXPECT_FALSE(m.pic->is_requested(13));
    pulse(12);
    EXPECT_TRUE(m.pic->is_requested(12));  // a falling edge never withdraws
}

} // namespace
} // namespace machine_test
