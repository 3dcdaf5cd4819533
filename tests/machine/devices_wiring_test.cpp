/*
 * Checks how a machine is put together: which devices each environment gets, which service answers
 * each hook operand, and how interrupt acknowledge and return work with the PIC. The hook tests
 * run no guest program; they set registers, memory or controller state, call custom_op directly
 * and read the answer from the same places.
 */
#include "tests/machine/devices_fixture.h"

#include <functional>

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
        // A device that the environment lacks is a null pointer, so code shared by the
        // environments has to test pit, dma and bios before use.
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
    // Mouse function 0, the reset, answers FFFFh for an installed driver and the number of buttons
    // in BX.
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

// Each BIOS vector's operand reaches its service, which answers in the
// registers and in the FLAGS word of a real-mode frame at SS:SP.
TEST_F(devices_wiring_test, BiosOperandsReachTheirServices)
{
    using i386::EAX;
    using i386::EBX;
    using i386::ECX;
    using i386::EDX;
    // 30000h + FFF0h is the frame's start; IP and CS take two bytes each, which puts FLAGS 4 bytes
    // up.
    constexpr uint32_t frame_flags = 0x3FFF4;  // SS 3000h, SP FFF0h
    const struct {
        const char* name;
        uint16_t operand;
        std::function<void(system_t&)> set_up;
        std::function<void(system_t&)> check;
    } cases[] = {
        {"tick", 0x08, [](system_t& m) { m.cpu->memory_write<0, 16>(0x46C, 0x0041); },
         [](system_t& m) { EXPECT_EQ((m.cpu->memory_read<0, 16>(0x46C)), 0x0042u); }},
        {"keyboard", 0x09, [](system_t& m) { m.ppi->port_a = 0x1E; },
         [](system_t& m) { EXPECT_EQ(m.bios->key_read(false), 0x1E61); }},
        {"configuration", 0x15, [](system_t& m) { m.cpu->regs[EAX] = 0xC000; },
         [&](system_t& m) {
             EXPECT_EQ(m.cpu->regs[EBX], 0xF000u);
             EXPECT_EQ((m.cpu->memory_read<0, 16>(frame_flags)), 0x0202u);
         }},
        {"check key", 0x16, [](system_t& m) { m.cpu->regs[EAX] = 0x0100; },
         [&](system_t& m) { EXPECT_EQ((m.cpu->memory_read<0, 16>(frame_flags)), 0x0243u); }},
        {"time of day", 0x1A,
         [](system_t& m) {
             m.cpu->regs[EAX] = 0x0000;
             m.cpu->memory_write<0, 16>(0x46C, 0x1234);
         },
         [](system_t& m) { EXPECT_EQ(m.cpu->regs[EDX], 0x1234u); }},
        {"absent drive", 0x25, [](system_t& m) { m.cpu->regs[EAX] = 0x0005; },
         [](system_t& m) {
             EXPECT_EQ(m.cpu->regs[EAX], 0x8002u);
             EXPECT_EQ(m.cpu->flags_arith & 1, 1);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        system_t& m = boot(osenv_t::bios);
        // The offset is 16 bytes per operand plus 4: 08h gives 0084h, 1Ah gives 01A4h.
        place(0xF000, uint16_t(c.operand * 0x10 + 4));
        m.cpu->regs[i386::ESP] = 0xFFF0;
        // Carry starts set, so a service that clears it shows: the configuration call turns 0203h
        // into 0202h. The key check adds only the zero flag, 40h, for no key waiting: 0243h.
        m.cpu->memory_write<0, 16>(frame_flags, 0x0203);
        // The absent drive reports through the CPU's own carry, not the frame's; cleared here, it
        // can only be set by what follows.
        m.cpu->flags_arith &= ~1;
        m.cpu->regs[ECX] = 0;
        // Runs after the common values, so that a case can replace them.
        c.set_up(m);
        m.custom_op(c.operand);
        c.check(m);
        EXPECT_TRUE(fatal_message().empty());
    }

    // The mouse interrupt's stub ends line 4 before anything else.
    system_t& m = boot(osenv_t::dos);
    m.pic->master.isr = 0x10;
    m.custom_op(0x0C);
    EXPECT_EQ(m.pic->master.isr, 0);
}

TEST_F(devices_wiring_test, AcknowledgeAndReturnFollowTheControllers)
{
    system_t& m = boot(osenv_t::bios);
    // With nothing requested the acknowledge gives 0 and leaves the depth alone, so no return is
    // owed for it.
    EXPECT_EQ(m.interrupt_acknowledge(), 0);
    EXPECT_EQ(m.irq_depth, 0);
    // Two edges before any acknowledge: the first becomes the request, the second has to wait in
    // the queue until the interrupt returns.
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
    // Vector 0Ch lies at 30h, its segment word at 32h; F000h means that it still points into the
    // BIOS ROM.
    EXPECT_EQ((m.cpu->memory_read<0, 16>(0x32)), 0xF000u);  // no mouse driver without DOS
}

} // namespace
} // namespace machine_test
