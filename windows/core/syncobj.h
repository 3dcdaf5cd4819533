#pragma once

#include "windows/core/handle_base.h"

namespace windows {

class thread_t;

// Base of the objects an emulated thread can wait on: processes, threads,
// files, mutexes, events and file mappings. Every one is in the kernel
// category, which the waits rely on when they resolve a handle.
class syncobj_t : public handle_base_t {
public:
    syncobj_t(handle_table_t& owner, uint8_t handle_type, uint8_t handle_category)
        : handle_base_t(owner, handle_type, uint8_t(handle_category | kernel))
    {
    }

    zul::string_t<char> describe(uint32_t handle_value) const override;
    virtual bool is_signaled() const = 0;
    // A wait's attempt: true when the object lets the thread through, which
    // may change the object (an auto-reset event gives its signal away).
    virtual bool acquire(const live_handle_t<thread_t>& waiter) = 0;
};

} // namespace windows
