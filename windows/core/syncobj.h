#pragma once

#include "windows/core/handle_base.h"

#include <vector>

namespace windows {

class thread_t;

// Base of the objects an emulated thread can wait on: processes, threads,
// files, mutexes, events and file mappings. Every one is in the kernel
// category, which the waits rely on when they resolve a handle.
//
// An object keeps the threads it refused, in the order of their first
// refusal. A wake-up only raises the first one's priority; its wait ends
// when the scheduler next polls it and `try_acquire` lets it through.
class syncobj_t : public handle_base_t {
public:
    syncobj_t(handle_table_t& owner, uint8_t handle_type, uint8_t handle_category)
        : handle_base_t(owner, handle_type, uint8_t(handle_category | kernel))
    {
    }
    ~syncobj_t() override;

    zul::string_t<char> describe(uint32_t handle_value) const override;
    virtual bool is_signaled() const = 0;
    // A wait's attempt: true when the object lets the thread through, which
    // may change the object (an auto-reset event gives its signal away).
    virtual bool acquire(const live_handle_t<thread_t>& waiter) = 0;

    // The only way a wait touches an object: `acquire`, then the thread
    // leaves or joins the waiters.
    bool try_acquire(const live_handle_t<thread_t>& waiter);
    // Threads are told apart by their object, never by the handle value.
    void add_waiter(const live_handle_t<thread_t>& waiter);
    bool remove_waiter(const live_handle_t<thread_t>& waiter);
    // The first waiter's handle value, 0 without one.
    uint32_t first_waiter() const { return waiters.empty() ? 0 : waiters.front().handle(); }

    std::vector<live_handle_t<thread_t>> waiters;
};

} // namespace windows
