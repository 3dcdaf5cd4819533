#pragma once

#include "windows/core/process.h"
#include "windows/core/syncobj.h"

#include <cstdint>
#include <vector>

namespace windows {

class call_record_t;

// An emulated thread, as far as the API call path needs one: its process,
// its last error and the API calls it has in progress. Scheduling, waits,
// the guest stack and the thread information block come with the threads
// themselves.
class thread_t : public syncobj_t {
public:
    static constexpr uint8_t handle_type = 3;

    thread_t(handle_table_t& owner, const live_handle_t<process_t>& owning_process)
        : syncobj_t(owner, handle_type, kernel), process(owning_process)
    {
    }

    bool is_signaled() const override { return finished != 0; }
    bool acquire(const live_handle_t<thread_t>&) override { return is_signaled(); }

    live_handle_t<process_t> process;
    uint8_t finished = 0;
    uint32_t last_error = 0;
    // Where the C runtime's strtok goes on for a null string; 0 for none.
    uint32_t strtok_next = 0;
    // The records of the thread's API calls in progress, innermost last.
    std::vector<call_record_t*> call_stack;
};

} // namespace windows
