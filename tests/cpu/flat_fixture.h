#pragma once

// Flat CPUs on the host reservation, for the host-fault tests.

#include <gtest/gtest.h>

#include "cpu/host_memory.h"
#include "tests/cpu/test_machine.h"

namespace i386::testing {

class host_machine_t : public test_machine_t {
public:
    i386_memory_interface_t* create_memory_interface(uint64_t size) override
    {
        calls.push_back("create_memory_interface");
        return create_host_memory_interface(size);
    }
};

struct flat_cpu_t {
    host_machine_t machine;
    cpu_ptr_t cpu{i386_t::create(&machine, 0, true)};
};

// A flat space with each kind of page around 10000h: 10000h-11FFFh
// read-write, 12000h read-only, 13000h freed again.
inline ::testing::AssertionResult map_pages_with_holes(i386_t& cpu)
{
    if (!cpu.allocate_linear_memory(0x10000, 0x4000) || !cpu.free_linear_memory(0x13000, 0x1000) ||
        !cpu.mem_iface->commit(i386_t::object_part_size() + 0x12000, 0x1000, true))
        return ::testing::AssertionFailure() << "the pages around 10000h could not be set up";
    return ::testing::AssertionSuccess();
}

} // namespace i386::testing
