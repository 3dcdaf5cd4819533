/*
 * Checks the state of a freshly created CPU and the contract between it and its machine interface.
 * The base interface gives harmless defaults, and its fatal_error returns, while the one in the
 * test machine records the message and throws. The CPU therefore has to throw by itself when the
 * machine returns from a fatal error.
 */
#include <gtest/gtest.h>

#include "tests/cpu/test_machine.h"

namespace i386 {
namespace {

using testing::test_machine_t;

TEST(i386, construction_state)
{
    test_machine_t machine;
    auto cpu = testing::make_paged_cpu(machine, 1u << 20);
    EXPECT_EQ(static_cast<void*>(&cpu->registers()), static_cast<void*>(cpu.get()));
    // The object is aligned to 16 KB, and the registers lie at its very start.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(cpu.get()) % 16384, 0u);
    EXPECT_EQ(cpu->get_eflags(), 2u);
    // Execution begins 16 bytes below 1 MB.
    EXPECT_EQ(cpu->seg[CS].base + cpu->eip, 0xFFFF0u);
    EXPECT_EQ(cpu->eip_mask, 0xFFFFu);
    EXPECT_EQ(cpu->stack_mask, 0xFFFFu);
    EXPECT_FALSE(cpu->flat);
    EXPECT_EQ(cpu->ram_size, 1u << 20);
    EXPECT_EQ(cpu->iface, &machine);
    EXPECT_EQ(machine.calls, (std::vector<std::string>{"logger cpu", "logger cpupage"}));
    EXPECT_EQ(cpu->port_map[0x1234], record_unmapped_port);
    EXPECT_EQ(cpu->phys_map[0xFFFFF], page_unmapped);
    EXPECT_EQ(cpu->tlb[0xFFFFF], tlb_empty);
    EXPECT_EQ(cpu->linear_blocks.size(), 1u);
    EXPECT_EQ(cpu->ram, cpu->linear_blocks.at(0).host.get());
}

TEST(i386, interface_base_behaviours)
{
    i386_interface_t base;
    EXPECT_EQ(base.create_memory_interface(1), nullptr);
    EXPECT_EQ(base.interrupt_acknowledge(), 0);
    EXPECT_EQ(base.idle_trap(0x12F1), 0x12F1);
    // The default hands the value it was given back unchanged.
    EXPECT_EQ(base.divide_overflow(true, 16, 0x12345), 0x12345u);
    EXPECT_EQ(base.logger("cpu"), base.logger("anything"));
    EXPECT_NO_THROW(base.fatal_error("returns %d", 1));

    // The defaults of the optional services end in the fatal error.
    test_machine_t machine;
    EXPECT_THROW(machine.hlt(), zul::string_exception_t);
    EXPECT_EQ(machine.calls.back(), "fatal_error Unimplemented: HLT");
    EXPECT_THROW(machine.custom_op(0x1234), zul::string_exception_t);
    EXPECT_EQ(machine.calls.back(), "fatal_error Unimplemented: custom 1234h\n");
}

TEST(i386, fatal_throws_when_the_machine_returns)
{
    i386_interface_t quiet;  // its fatal_error returns
    testing::cpu_ptr_t cpu(i386_t::create(&quiet, 0x10000, false));
    // This uses up the 250 records that can be allocated, so the next request is the fatal one.
    for (int i = 0; i < 250; i++)
        cpu->alloc_handler()->owner = cpu.get();
    try {
        cpu->alloc_handler();
        FAIL() << "record handed out";
    } catch (const zul::string_exception_t& error) {
        // The exception carries the message text without the prefix that the test machine adds to
        // its log.
        EXPECT_STREQ(error.what(), "Out of handlers!");
    }
}

} // namespace
} // namespace i386
