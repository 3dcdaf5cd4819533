// SetTimer and KillTimer: a timer is a record of its thread with a due
// time; the thread's own peek turns it into WM_TIMER.

#include "windows/core/errors.h"
#include "windows/core/thread.h"
#include "windows/core/windows.h"
#include "windows/core/windows_process.h"
#include "windows/user/window.h"

#include <algorithm>

namespace windows {

namespace {

constexpr uint32_t shortest_period = 10;
constexpr uint32_t longest_period = 0x7FFFFFFF;
// The timers of all the process's threads. A timer with id 0 or without a
// window is a new record on each call, so a program setting them in a
// loop would have the host keep a record for every call.
constexpr size_t most_timers = 10000;

size_t timer_count(const std::vector<live_handle_t<thread_t>>& threads)
{
    size_t count = 0;
    for (const live_handle_t<thread_t>& thread : threads)
        if (thread)
            count += thread->timers.size();
    return count;
}

} // namespace

// Only the owner thread may add to its list; id 0 is never looked up, and
// a thread timer always gets an id of its own.
uint32_t windows_process_t::SetTimer(uint32_t hWnd, uint32_t nIDEvent, uint32_t uElapse, uint32_t lpTimerFunc)
{
    if (hWnd != 0) {
        const live_handle_t<wnd_t> window = lookup_as<wnd_t>(*handles, hWnd);
        if (!window)
            return set_last_error(error_invalid_window_handle, 0);
        if (!window->thread || window->thread.base() != calling_thread.base())
            return set_last_error(error_window_of_other_thread, 0);
    }
    if (!calling_thread)
        return 0;
    std::vector<thread_timer_t>& timers = calling_thread->timers;
    const auto same = [&](const thread_timer_t& t) { return t.hwnd == hWnd && t.id == nIDEvent; };
    auto timer = nIDEvent == 0 ? timers.end() : std::find_if(timers.begin(), timers.end(), same);
    if (timer == timers.end()) {
        if (timer_count(threads) >= most_timers)
            return set_last_error(error_not_enough_memory, 0);
        uint32_t id = nIDEvent;
        if (hWnd == 0) {
            next_timer_id += 4;
            id = next_timer_id;
        }
        timers.push_back({hWnd, id, 0, 0, 0});
        timer = timers.end() - 1;
    }
    timer->elapse = std::max(std::min(uElapse, longest_period), shortest_period);
    timer->due = saturating_add32(uint32_t(owner->elapsed_ms()), timer->elapse);
    timer->callback = lpTimerFunc;
    return timer->id;
}

// The window is not checked: a thread timer goes with hWnd 0 and its id.
uint32_t windows_process_t::KillTimer(uint32_t hWnd, uint32_t uIDEvent)
{
    if (!calling_thread)
        return 0;
    std::vector<thread_timer_t>& timers = calling_thread->timers;
    const auto timer = std::find_if(timers.begin(), timers.end(),
                                    [&](const thread_timer_t& t) { return t.hwnd == hWnd && t.id == uIDEvent; });
    if (timer == timers.end())
        return 0;
    timers.erase(timer);
    return 1;
}

} // namespace windows
