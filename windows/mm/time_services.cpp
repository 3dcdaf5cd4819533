// winmm.dll's clock and multimedia timers. A timer's machine timer only
// counts its expiries and wakes the process's timer thread, which calls the
// TimeProc or sets the event on an emulated thread of its own.

#include "windows/core/errors.h"
#include "windows/core/mm_timer.h"
#include "windows/core/thread.h"
#include "windows/core/windows.h"
#include "windows/core/windows_process.h"

#include "cpu/i386.h"
#include "host_port/os_interface.h"
#include "board/system.h"

#include <algorithm>

namespace windows {

namespace {

constexpr uint32_t timerr_nocando = 97;
constexpr int32_t time_critical_level = 15;
constexpr uint32_t polling_charge = 1000;

} // namespace

// A time-critical thread that polls the clock would starve every thread
// below it: each call ends the slice and charges it, so that the machine's
// timers and throttling come sooner.
uint32_t windows_process_t::timeGetTime()
{
    if (calling_thread && calling_thread->level == time_critical_level) {
        cpu->instruction_count += polling_charge;
        cpu->keep_running = 0;
    }
    return uint32_t(owner->elapsed_ms());
}

// Only the period is stored: the scheduler's timer was armed at system
// start, and re-arming it would change how threads take turns.
uint32_t windows_process_t::timeBeginPeriod(uint32_t uPeriod)
{
    if (uPeriod < 1 || uPeriod > 10)
        return timerr_nocando;
    owner->time_slice = uint64_t(uPeriod) * machine->ticks_per_second / 1000;
    return 0;
}

uint32_t windows_process_t::timeEndPeriod(uint32_t)
{
    owner->time_slice = machine->ticks_per_second * 10 / 1000;
    return 0;
}

uint32_t windows_process_t::timeGetDevCaps(uint32_t ptc, uint32_t)
{
    const uint32_t caps[2] = {1, 100000};
    write_guest(ptc, caps, sizeof caps);
    return 0;
}

// Each timer takes one of the machine's timer slots; with none left the
// call returns NULL, as Windows does when it has no more timers, and
// nothing is made.
uint32_t windows_process_t::timeSetEvent(uint32_t uDelay, uint32_t, uint32_t lpTimeProc, uint32_t dwUser,
                                         uint32_t fuEvent)
{
    if (!timer_thread)
        timer_thread_init();
    auto made = std::make_unique<mm_timer_t>(machine, mm_timer_t::no_timer);
    mm_timer_t* const timer = made.get();
    timer->id = machine->timers.try_add_timer("mmtimer", [this, timer](timers_t::id_t, uint64_t) {
        ++timer->pending;
        wake_timer_thread();
    });
    if (timer->id == mm_timer_t::no_timer)
        return 0;
    next_thread_id += 4;
    timer->callback = lpTimeProc;
    timer->flags = fuEvent;
    timer->user_data = dwUser;
    timer->timer_id = next_thread_id;
    timer->periodic = fuEvent & mm_timer_t::periodic_flag;
    mm_timers.push_back(std::move(made));
    const uint64_t delay = uint64_t(uDelay) * machine->ticks_per_second / 1000;
    machine->timers.set_timer(timer->id, machine->host->now() + delay, timer->periodic ? delay : 0);
    return timer->timer_id;
}

uint32_t windows_process_t::timeKillEvent(uint32_t uTimerID)
{
    const auto found = std::find_if(mm_timers.begin(), mm_timers.end(),
                                    [uTimerID](const auto& timer) { return timer->timer_id == uTimerID; });
    if (found == mm_timers.end())
        return mmsyserr_invalparam;
    mm_timers.erase(found);
    return 0;
}

} // namespace windows
