/*
 * Runs the retrace clock and moves finished frames from the emulated display to the host. Two
 * periodic timers flip the retrace state and tell the current device, which can then call update.
 * That draws into the frame under its lock, marks the frame ready and wakes the host; a third
 * timer retries when the host holds the lock.
 */
#include "video/video_system.h"

#include "host_port/os_interface.h"
#include "board/system.h"
#include "video/video_device.h"

#include <mutex>

video_system_t::video_system_t(system_t& machine) : system(&machine)
{
    timers_t& timers = machine.timers;
    const uint64_t period = machine.ticks_per_second / 60;
    const uint64_t t0 = machine.host->now();
    span_timer = timers.add_timer("span", [this](timers_t::id_t, uint64_t) { update(false); });
    vsync_on_timer = timers.add_timer("vsync+", [this](timers_t::id_t, uint64_t) {
        in_retrace = true;
        retrace_edge = true;
        if (current)
            current->vsync(1);
    });
    vsync_off_timer = timers.add_timer("vsync-", [this](timers_t::id_t, uint64_t) {
        in_retrace = false;
        retrace_edge = true;
        if (current)
            current->vsync(0);
    });
    // The retrace fills the last 8 % of a period: with 16666 ticks it starts at 15332 and ends at
    // 16666.
    timers.set_timer(vsync_on_timer, t0 + period * 92 / 100, period);
    timers.set_timer(vsync_off_timer, t0 + period, period);
}

void video_system_t::update(bool force)
{
    if (!current || !system)
        return;
    if (force)
        frame.redraw_requested.exchange(true);
    if (!frame.redraw_requested.load())
        return;
    os_interface_t& host = *system->host;
    std::unique_lock hold(frame.lock, std::try_to_lock);
    if (!hold.owns_lock()) {
        // The host is converting: try again shortly, but not past the next
        // retrace, whose update will render anyway.
        const uint64_t retry = host.now() + system->ticks_per_second / 1000;
        if (retry < system->timers.expiry_of(vsync_on_timer))
            system->timers.set_timer(span_timer, retry, 0);
        snap_failures.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    // The request is taken down before drawing, so one raised while rendering stays pending for
    // the next update.
    frame.redraw_requested.exchange(false);
    const uint64_t t1 = host.now();
    const bool changed = current->render(frame);
    const uint64_t t2 = host.now();
    snap_ticks.fetch_add(uint32_t(t2 - t1), std::memory_order_relaxed);
    if (changed)
        frame.frame_ready.exchange(true);
    // The lock is released before the wake, so the host does not wake up just to wait for it.
    hold.unlock();
    if (frame.frame_ready.load()) {
        snap_count.fetch_add(1, std::memory_order_relaxed);
        host.wake();
    }
}

bool video_system_t::poll_retrace()
{
    // If a whole pulse passed since a read that saw no retrace, the state is again false but the
    // edge flag is set, so this read returns true. The next one, with the flag cleared, returns
    // false.
    const bool b = in_retrace != retrace_reported ? in_retrace : in_retrace != retrace_edge;
    retrace_reported = in_retrace;
    retrace_edge = false;
    return b;
}
