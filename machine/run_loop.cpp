// The run loop: the CPU in slices of about 1/8192 s of emulated time, kept
// in step with the host clock, with the timers fired between slices and the
// guest's idle requests turned into host sleep, and the host memory guard
// checked a few times a second of host time.

#include "board/system.h"

#include "cpu/i386.h"
#include "game/system_config.h"
#include "game/system_desc.h"
#include "host_port/os_interface.h"
#include "lib/file.h"
#include "lib/host_memory_guard.h"
#include "board/keyboard.h"
#include "board/pic.h"
#include "windows/core/windows.h"

namespace {

// Cycles per interval-timer tick: the slice while a timed game-port
// one-shot runs, so the guest sees its axis bit fall in time.
constexpr uint64_t pit_hz = 1193181;
constexpr uint64_t free_running_cps = 1000000000;

uint64_t scale(uint64_t value, uint64_t multiplier, uint64_t divisor)
{
    return static_cast<uint64_t>(static_cast<unsigned __int128>(value) * multiplier / divisor);
}

} // namespace

void system_t::run()
{
    running = 1;
    try {
        const uint64_t tps = host->ticks_per_second();
        uint64_t t_stat = host->now();
        uint64_t t_last = t_stat;
        const uint64_t memory_check_interval = tps / zul::host_memory_guard_t::checks_per_second;
        uint64_t next_memory_check = t_stat;
        const uint32_t mips = config->mips ? config->mips : desc->mips;
        const uint64_t cps = cycles_per_second();
        if (cps == 0)
            fatal_error("Invalid CPU speed: %u MIPS", mips);
        uint64_t slice = cps >> 13;
        const uint64_t short_slice = desc->timedjoystick ? std::max<uint64_t>(cps / pit_hz, 1) : slice;

        state = 0;
        if (exit_timer != timers_t::none)
            timers.set_timer(exit_timer, timers_t::never, 0);
        // A stop posted while the program was loading.
        apply_posted_requests();
        keyboard->reschedule(true);

        uint32_t jitter = 0;
        uint64_t stat_base = 0;
        uint64_t pass_start = cpu->instruction_count;
        uint64_t target = pass_start + slice;

        while (static_cast<int32_t>(state.load()) <= 1) {
            while (static_cast<int64_t>(target - cpu->instruction_count) > 0 && idle_request == 0) {
                if (cpu->intr_line)
                    cpu->check_interrupts();
                jitter += 7;
                const uint32_t budget = static_cast<uint32_t>(target - cpu->instruction_count) + (jitter & 31);
                cpu->in_execute = true;
                if (cpu->flat)
                    cpu->execute_inner<4>(budget);
                else
                    cpu->execute_inner<0>(budget);
                cpu->in_execute = false;
            }
            if (idle_request != 0)
                handle_idle_request(cps);

            const uint64_t now = host->now();
            // The floor under every bound of what the game makes the host
            // keep, whichever path it took.
            if (now >= next_memory_check) {
                next_memory_check = now + memory_check_interval;
                zul::host_memory_guard_t::check();
            }
            const uint64_t elapsed = now - t_stat;
            if (elapsed > tps) {
                stat_instructions = static_cast<uint32_t>(cpu->instruction_count - stat_base);
                stat_throttle_us = static_cast<uint32_t>(scale(throttle_ticks, 1000000, elapsed));
                stat_sleep_us = static_cast<uint32_t>(scale(sleep_ticks, 1000000, elapsed));
                stat_idle_us = static_cast<uint32_t>(scale(idle_ticks, 1000000, elapsed));
                if (cps >= free_running_cps)
                    slice = std::max<uint64_t>(stat_instructions >> 13, 100);
                idle_ticks = sleep_ticks = throttle_ticks = 0;
                stat_base = cpu->instruction_count;
                t_stat = now;
            }

            const bool free_running = cps >= free_running_cps || speed_level >= 3;
            const bool polling = game_port_running(now);
            const uint64_t next_slice = polling ? short_slice : slice;
            const bool throttle = !free_running && !(polling && short_slice == slice);
            if (throttle) {
                const uint64_t due = t_last + scale(cpu->instruction_count - pass_start, tps, cps);
                if (now < due) {
                    uint64_t previous = now, t;
                    do {
                        host->sleep_until(due);
                        t = host->now();
                        if (t - previous >= ticks_per_second / 1000)
                            sleep_ticks += t - previous;
                        previous = t;
                    } while (t < due);
                    t_last = t;
                } else {
                    t_last = now;
                }
                throttle_ticks += t_last - now;
            } else {
                t_last = now;
            }

            pass_start = cpu->instruction_count;
            apply_posted_requests();
            timers.fire(host->now());
            pic->tick();
            target = pass_start + next_slice;
        }
    } catch (...) {
        cpu->in_execute = false;
        running = 0;
        state = 4;
        throw;
    }
    running = 0;
    // The debugging option that counts visited code gets its listing once
    // per run.
    if (!cpu->visited.empty()) {
        zul::output_file_t listing((host->program_path() / "visited.asm").string());
        cpu->dump_visited(listing);
    }
}

void system_t::handle_idle_request(uint64_t cps)
{
    const uint32_t request = idle_request.exchange(0);
    if (windows && windows->run_pending_switch() && request != 4)
        return;
    if (request == 1)
        return;
    if (request == 4)
        host->sleep_until(timers_t::never);
    apply_posted_requests();
    if (timers.fire(host->now()))
        return;
    if (cpu->intr_line || speed_level > 1)
        return;
    const uint64_t t0 = host->now();
    // With nothing armed there is no timer to sleep to: one short sleep.
    uint64_t deadline = 0;
    if (request == 3 && timers.soonest != timers_t::none) {
        deadline = timers.soonest_expiry;
        if (t0 >= deadline)
            return;
    }
    uint64_t previous = t0, t;
    do {
        host->sleep_until(deadline);
        t = host->now();
        if (t - previous >= ticks_per_second / 1000)
            sleep_ticks += t - previous;
        previous = t;
    } while (t < deadline);
    idle_ticks += t - t0;
    // The slept time counts as executed time.
    cpu->instruction_count += static_cast<uint32_t>(scale(t - t0, cps, ticks_per_second));
    cpu->keep_running = 0;
}
