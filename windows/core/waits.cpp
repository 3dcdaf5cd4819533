// Waits of the calling thread and the wake-up of a waiter.

#include "windows/core/syncobj.h"
#include "windows/core/thread.h"
#include "windows/core/windows.h"
#include "windows/core/windows_process.h"

namespace windows {

uint32_t windows_process_t::wait_core(const char* reason, bool charge)
{
    thread_t* const waiter = calling_thread.object();
    if (!waiter)
        return thread_t::wait_timeout;
    const uint32_t handle = calling_thread.handle();
    // The first poll also runs when the deadline computed to 0 (a time-out
    // of 0 in the environment's first millisecond), which reads as no wait.
    for (;;) {
        if (!waiter->check_wait({handle, waiter}, uint32_t(owner->elapsed_ms())))
            break;
        if (stopping)
            return thread_t::wait_timeout;
        yield(reason, 1, 0);
        // The scheduler's own poll may have ended the wait meanwhile.
        if (waiter->wait_word.load() == 0)
            break;
    }
    const uint32_t result = waiter->saved_registers.regs[i386::EAX];
    if (result < thread_t::wait_abandoned && charge)
        owner->consume_quantum({handle, waiter}, 1);
    return result;
}

void windows_process_t::wake_first_waiter(syncobj_t& object)
{
    for (const live_handle_t<thread_t>& waiter : object.waiters) {
        if (!waiter || waiter->finished)
            continue;
        waiter->boost = 1;
        const live_handle_t<thread_t> woken = waiter;
        owner->update_thread_priority(woken, false);
        return;
    }
}

} // namespace windows
