#pragma once

// The fake host with the host's own reservation behind the flat space, so
// that pages not committed are holes, and the resource drives a test gives.

#include "tests/machine/fake_host.h"

#include "cpu/host_memory.h"

namespace windows_test {

struct reserving_host_t : machine_test::fake_host_t {
    i386::i386_memory_interface_t* create_memory_interface(uint64_t size) override
    {
        return i386::create_host_memory_interface(size);
    }
    filesystem_collection_t* resource_files() override { return resources; }

    filesystem_collection_t* resources = nullptr;
};

} // namespace windows_test
