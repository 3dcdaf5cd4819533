#include "tests/machine/devices_fixture.h"

namespace machine_test {
namespace {

class devices_wiring_test : public devices_fixture_t {};

TEST_F(devices_wiring_test, EveryEnvironmentGetsItsDevices)
{
    const struct {
        osenv_t osenv;
        bool pit, dma, bios;
    } cases[] = {
        {osenv_t::dos, true, true, true},
        {osenv_t::bios, true, true, true},
        {osenv_t::fmtowns, true, false, true},
        {osenv_t::win32, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(osenv_name(c.osenv));
        system_t& m = make(c.osenv);
        EXPECT_NE(m.pic, nullptr);
        EXPECT_NE(m.ppi, nullptr);
        EXPECT_NE(m.keyboard, nullptr);
        EXPECT_NE(m.mouse, nullptr);
        EXPECT_EQ(m.pit != nullptr, c.pit);
        EXPECT_EQ(m.dma != nullptr, c.dma);
        EXPECT_EQ(m.bios != nullptr, c.bios);
        EXPECT_EQ(m.pic->master.queue_limit[0], 8);
    }
}

TEST_F(devices_wiring_test, HooksReachTheBiosAndTheMouse)
{
    system_t& m = boot(osenv_t::dos);
    place(0x1000, 0x0104);
    m.cpu->regs[i386::EAX] = 0x0000;
    m.custom_op(0x33);
    EXPECT_EQ(m.cpu->regs[i386::EAX] & 0xFFFF, 0xFFFFu);
    EXPECT_EQ(m.cpu->regs[i386::EBX] & 0xFFFF, 0x0002u);
    m.custom_op(0x11);
    EXPECT_EQ(m.cpu->regs[i386::EAX] & 0xFFFF, 0x1029u);

    m.pic->set_irq(9, 1);
    m.pic->slave.imr = 0x02;
    EXPECT_EQ(m.interrupt_acknowledge(), 0x0A);
    m.custom_op(0x0A);
    EXPECT_EQ(m.pic->master.isr, 0);

    EXPECT_THROW(m.custom_op(0x26), std::exception);
    EXPECT_EQ(fatal_message(), "Unimplemented: custom 26h");
}

TEST_F(devices_wiring_test, AcknowledgeAndReturnFollowTheControllers)
{
    system_t& m = boot(osenv_t::bios);
    EXPECT_EQ(m.interrupt_acknowledge(), 0);
    EXPECT_EQ(m.irq_depth, 0);
    m.pic->set_irq(0, 1);
    m.pic->set_irq(0, 0);
    m.pic->set_irq(0, 1);
    m.pic->set_irq(0, 0);
    EXPECT_EQ(m.interrupt_acknowledge(), 0x08);
    EXPECT_EQ(m.irq_depth, 1);
    m.custom_op(0x08);  // the tick ends line 0
    m.interrupt_return();
    EXPECT_EQ(m.irq_depth, 0);
    EXPECT_TRUE(m.pic->is_requested(0));  // the queued edge came back
    EXPECT_EQ((m.cpu->memory_read<0, 16>(0x32)), 0xF000u);  // no mouse driver without DOS
}

} // namespace
} // namespace machine_test
