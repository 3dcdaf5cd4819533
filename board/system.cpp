// The machine's services to its components and to the host thread: stop and
// speed requests, memory reservations, idle requests and the MIPS setting.

#include "board/system.h"

#include "cpu/i386.h"
#include "game/system_config.h"
#include "game/system_desc.h"
#include "host_port/os_interface.h"

void system_t::request_stop(uint32_t new_state)
{
    state = new_state;
    posted_exit = host->now() + ticks_per_second;
}

void system_t::set_speed_level(uint32_t level) { posted_speed_level = static_cast<int32_t>(level & 0xFF); }

void system_t::apply_posted_requests()
{
    // A stop posted before `start` waits for the timer to exist.
    if (exit_timer != timers_t::none) {
        const uint64_t exit_at = posted_exit.exchange(timers_t::never);
        if (exit_at != timers_t::never)
            timers.set_timer(exit_timer, exit_at, 0);
    }
    const int32_t level = posted_speed_level.exchange(-1);
    if (level >= 0)
        apply_speed_level(static_cast<uint8_t>(level));
}

i386::i386_memory_interface_t* system_t::create_memory_interface(uint64_t size)
{
    return host->create_memory_interface(size);
}

void system_t::raise_idle_request(uint32_t level)
{
    uint32_t current = idle_request.load();
    while (current < level && !idle_request.compare_exchange_weak(current, level)) {
    }
    if (i386::i386_t* const running_cpu = slice_cpu.load(); running && running_cpu)
        running_cpu->keep_running = 0;
}

uint64_t system_t::cycles_per_second() const
{
    return uint64_t{config->mips ? config->mips : desc->mips} * 1000000u;
}
