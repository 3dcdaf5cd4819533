/*
 * Ownership is a handle value with a depth: acquire() raises the depth for its owner, and
 * release() lowers it and frees the mutex at 0.
 */
#include "windows/core/mutex.h"

namespace windows {

zul::string_t<char> mutex_t::describe(uint32_t handle_value) const
{
    return zul::string_t<char>().format("%Xh[Mutex]", handle_value);
}

bool mutex_t::acquire(const live_handle_t<thread_t>& waiter)
{
    if (owner == 0) {
        owner = waiter.handle();
        recursion_count = 1;
        return true;
    }
    if (owner != waiter.handle())
        return false;
    ++recursion_count;
    return true;
}

uint32_t mutex_t::release(uint32_t thread_handle)
{
    if (owner != thread_handle)
        return 0;
    if (recursion_count != 0 && --recursion_count != 0)
        return 0;
    // The waiter is only named, not made owner: it must still call acquire().
    owner = 0;
    return first_waiter();
}

void mutex_t::abandon()
{
    owner = 0;
    recursion_count = 0;
    abandoned = 1;
}

} // namespace windows
