#pragma once

// CPUs for run-core tests: real mode and a directly set-up 32-bit
// protected mode on the paged configuration, code written into RAM.

#include <gtest/gtest.h>

#include <initializer_list>

#include "cpu/run_core.h"
#include "tests/cpu/test_machine.h"

namespace i386::testing {

class run_fixture_t : public ::testing::Test {
protected:
    test_machine_t machine;
    cpu_ptr_t cpu;

    explicit run_fixture_t(uint32_t ram_size = 16u << 20) : cpu(make_paged_cpu(machine, ram_size))
    {
        real_mode(0x1000, 0);
    }

    // CS:IP for real mode; SS:SP 2000h:1000h.
    void real_mode(uint16_t cs, uint32_t ip)
    {
        cpu->seg[CS].load_real(cs);
        cpu->seg[SS].load_real(0x2000);
        cpu->regs[ESP] = 0x1000;
        cpu->eip = ip;
        cpu->select_handler_table();
    }

    // Flat 4 GiB code and stack segments with D and B set: block A.
    void protected_32(uint32_t eip)
    {
        cpu->cr[0] |= 1;
        cpu->seg[CS].load_descriptor(0x08, 0x0000FFFF, 0x00CF9A00);
        cpu->seg[SS].load_descriptor(0x10, 0x0000FFFF, 0x00CF9200);
        cpu->seg[DS].load_descriptor(0x10, 0x0000FFFF, 0x00CF9200);
        cpu->regs[ESP] = 0x30000;
        cpu->eip = eip;
        cpu->select_handler_table();
    }

    void write(uint32_t linear, std::initializer_list<uint8_t> bytes)
    {
        for (uint8_t b : bytes)
            cpu->ram[linear++] = b;
    }

    // Machine HLT that stops the run with EIP past the F4h byte.
    void stop_on_hlt()
    {
        machine.on_hlt = [this] {
            cpu->eip++;
            cpu->keep_running = 0;
        };
    }

    uint64_t units(uint32_t budget)
    {
        const uint64_t before = cpu->instruction_count;
        cpu->run(budget);
        return cpu->instruction_count - before;
    }
};

} // namespace i386::testing
