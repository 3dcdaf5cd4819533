/*
 * Keeps an object's waiter list in step with each attempt to acquire it: a refused thread joins
 * the back, one let through leaves.
 */
#include "windows/core/syncobj.h"

#include <algorithm>

namespace windows {

syncobj_t::~syncobj_t()
{
    while (!waiters.empty())
        waiters.pop_back();
}

zul::string_t<char> syncobj_t::describe(uint32_t handle_value) const
{
    return zul::string_t<char>().format("%Xh[Sync]", handle_value);
}

bool syncobj_t::try_acquire(const live_handle_t<thread_t>& waiter)
{
    const bool acquired = acquire(waiter);
    if (acquired)
        remove_waiter(waiter);
    else
        add_waiter(waiter);
    return acquired;
}

void syncobj_t::add_waiter(const live_handle_t<thread_t>& waiter)
{
    // A waiting thread is polled again and again; joining once keeps its place in the order.
    const bool listed = std::any_of(waiters.begin(), waiters.end(), [&waiter](const live_handle_t<thread_t>& entry) {
        return entry.base() == waiter.base();
    });
    if (!listed)
        waiters.push_back(waiter);
}

bool syncobj_t::remove_waiter(const live_handle_t<thread_t>& waiter)
{
    auto entry = std::find_if(waiters.begin(), waiters.end(), [&waiter](const live_handle_t<thread_t>& listed) {
        return listed.base() == waiter.base();
    });
    // Not an error: a thread let through at its first attempt was never listed.
    if (entry == waiters.end())
        return false;
    waiters.erase(entry);
    return true;
}

} // namespace windows
