#pragma once

// Flat CPUs on the host reservation, for the host-fault tests.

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

} // namespace i386::testing
