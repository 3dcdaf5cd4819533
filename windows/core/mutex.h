#pragma once

#include "windows/core/syncobj.h"

#include <utility>

namespace windows {

// A Win32 mutex, also the lock behind a critical section. The owner is the
// handle value of the thread's live handle that acquired it.
class mutex_t : public syncobj_t {
public:
    static constexpr uint8_t handle_type = 5;

    // A non-zero initial owner holds the mutex once.
    mutex_t(handle_table_t& table, uint32_t initial_owner)
        : syncobj_t(table, handle_type, kernel), owner(initial_owner), recursion_count(initial_owner ? 1 : 0)
    {
    }

    zul::string_t<char> describe(uint32_t handle_value) const override;
    bool is_signaled() const override { return owner == 0; }
    bool acquire(const live_handle_t<thread_t>& waiter) override;

    // The first waiter's handle value when the mutex has just become free,
    // else 0; a thread that does not own it changes nothing.
    uint32_t release(uint32_t thread_handle);
    // Gives up the mutex of an owner that finished without releasing it:
    // the next acquire learns that it was abandoned.
    void abandon();
    // True once after an acquire that took an abandoned mutex.
    bool take_abandoned() { return std::exchange(abandoned, uint8_t(0)) != 0; }

    uint32_t owner;
    // 64 bits: its owner's waits raise it without end, and a count that
    // wrapped would give the mutex up while it is held.
    uint64_t recursion_count;
    uint8_t abandoned = 0;
};

} // namespace windows
