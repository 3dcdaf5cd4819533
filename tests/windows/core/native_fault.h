#pragma once

// A native's page fault as the guest gets it.

#include "cpu/exception.h"
#include "cpu/i386.h"
#include "windows/core/code_patch.h"

#include <gtest/gtest.h>

#include <cstring>

namespace windows_test {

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
