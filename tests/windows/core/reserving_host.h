#pragma once

// The fake host with the host's own reservation behind the flat space, so
// that pages not committed are holes, and the resource drives a test gives.

#include "tests/machine/fake_host.h"

#include "cpu/host_memory.h"

#include <utility>
#include <vector>

namespace windows_test {

struct reserving_host_t : machine_test::fake_host_t {
    i386::i386_memory_interface_t* create_memory_interface(uint64_t size) override
    {
        return i386::create_host_memory_interface(size);
    }
    filesystem_collection_t* resource_files() override { return resources; }
    // Host jobs call it; the test reads it once the call has ended.
    void mouse_set_position(float x, float y) override { moved_to.emplace_back(x, y); }
    // The host pointer the screen polls: its buttons and place as fractions
    // of the frame, whichever way it is read; the last way is kept.
    void mouse_read(input_state_t* state, bool relative) override
    {
        *state = pointer;
        read_relative = relative;
    }

    filesystem_collection_t* resources = nullptr;
    // Where programs put the host pointer, as fractions of the screen.
    std::vector<std::pair<float, float>> moved_to;
    input_state_t pointer;
    bool read_relative = false;
};

} // namespace windows_test
