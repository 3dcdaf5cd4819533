#pragma once

// What the natives' tests share: a flat CPU with its guest bytes, the state
// a call starts from, and a native's page fault as the guest gets it.

#include "tests/cpu/flat_fixture.h"

#include "cpu/exception.h"
#include "cpu/i386.h"
#include "windows/core/code_patch.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

namespace windows_test {

class native_test_t : public ::testing::Test {
protected:
    uint8_t* at(uint32_t address) { return cpu.guest_space() + address; }
    uint32_t get32(uint32_t address)
    {
        uint32_t value;
        std::memcpy(&value, at(address), 4);
        return value;
    }
    void put32(uint32_t address, uint32_t value) { std::memcpy(at(address), &value, 4); }

    i386::testing::flat_cpu_t flat;
    i386::i386_t& cpu = *flat.cpu;
};

// Random general registers and MMX state in use, which the natives leave
// alone, with ESP at `esp` over the return address 401234h.
inline void scramble_registers(i386::i386_t& cpu, std::mt19937& random, uint32_t esp)
{
    for (uint32_t& r : cpu.regs)
        r = uint32_t(random());
    for (double& slot : cpu.fpu_st)
        slot = double(random());
    cpu.fpu_valid = 0xFF;
    cpu.fpu_top = uint8_t(random() % 8);
    cpu.regs[i386::ESP] = esp;
    i386::store_host<32>(cpu.guest_space() + esp, 0x401234);
}

// Runs the native, which must raise #PF with CR2 `address` (a write fault
// when `write`) and leave the registers and EIP as they were.
inline void expect_page_fault(i386::i386_t& cpu, windows::code_patch_t::routine_t native, uint32_t address,
                              bool write)
{
    const i386::i386_registers_t before = cpu;
    try {
        native(cpu, nullptr, cpu.guest_space());
        ADD_FAILURE() << "no fault";
    } catch (const i386::i386_exception_t& fault) {
        EXPECT_EQ(fault.vector, 14u);
        EXPECT_EQ(fault.error_code, write ? 2u : 0u);
    }
    EXPECT_EQ(cpu.cr[2], address);
    EXPECT_EQ(std::memcmp(cpu.regs, before.regs, sizeof cpu.regs), 0);
    EXPECT_EQ(cpu.eip, before.eip);
}

} // namespace windows_test
