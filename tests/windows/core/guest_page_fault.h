#pragma once

// The guest's page fault that a host call raises.

#include "cpu/exception.h"
#include "cpu/i386.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace windows_test {

// CR2 of the #PF that `call` raises on `cpu`; 0, and a failure, when it
// raises none.
template <typename call_t>
uint32_t page_fault_address(const i386::i386_t& cpu, call_t&& call)
{
    try {
        call();
    } catch (const i386::i386_exception_t& fault) {
        EXPECT_EQ(fault.vector, 14);
        return cpu.cr[2];
    }
    ADD_FAILURE() << "no fault";
    return 0;
}

} // namespace windows_test
