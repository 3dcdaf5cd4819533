#include "board/pit.h"

#include "cpu/i386.h"
#include "game/system_desc.h"
#include "host_port/os_interface.h"
#include "board/pic.h"
#include "board/system.h"

namespace {

uint64_t full(uint16_t count) { return count ? count : 65536; }

} // namespace

pit_t::pit_t(system_t& machine)
    : component_t(machine), log(machine.logger("pit")), origin(machine.host->now())
{
}

// The products need more than 64 bits after a few hours of a nanosecond
// clock, so they are formed in 128.
uint64_t pit_t::current_tick() const
{
    const unsigned __int128 elapsed = system.host->now() - origin;
    return uint64_t(elapsed * clock_hz / system.ticks_per_second);
}

uint64_t pit_t::host_time_of(uint64_t tick) const
{
    return uint64_t((unsigned __int128)tick * system.ticks_per_second / clock_hz) + origin;
}

// An expiry is armed at the host time of its tick rounded down, so the
// callback, and a guest that latches or reloads in the same host tick, can
// see the tick before the new `start`: that counts as no time gone.
uint16_t pit_t::current_count(const channel_t& channel) const
{
    const uint64_t now = current_tick();
    const uint64_t elapsed = now > channel.start ? now - channel.start : 0;
    // Mode 3 counts down by two, running through the count twice per period: 30 ticks after a
    // start at 100 the count is 40.
    const uint64_t e = elapsed * (channel.mode == 3 ? 2 : 1);
    const uint64_t c = full(channel.count);
    if (e <= c)
        return uint16_t(c - e);
    if (channel.mode == 0)
        return 0;
    // Past the first count the channel repeats with the reload value. In mode 2 with both at 100,
    // 250 ticks leave 150 beyond the first run, 50 into a period, so the count is 50.
    const uint64_t period = full(channel.reload);
    return uint16_t(period - (e - c) % period);
}

void pit_t::install_io(i386::i386_t& cpu)
{
    port_shift = system.definition().osenv == osenv_t::fmtowns ? 1 : 0;
    i386::i386_handler_t* data = cpu.alloc_handler();
    data->owner = this;
    data->set_read8_all<pit_t, &pit_t::read_0_2>()->set_write8_all<pit_t, &pit_t::write_0_2>();
    cpu.map_io(0x40, 3u << port_shift, data);
    i386::i386_handler_t* control = cpu.alloc_handler();
    control->owner = this;
    control->set_read8_const<0>()->set_read16_const<0>()->set_read32_const<0>();
    control->set_write8_all<pit_t, &pit_t::write_3>();
    cpu.map_io(0x40 + (3u << port_shift), 1, control);

    // The timer must exist before the loop, or `reload_channel` would find no timer to arm for
    // channel 0.
    channels[0].timer_id = system.timers.add_timer("pit", [this](timers_t::id_t, uint64_t) { expire(); });
    for (uint8_t i = 0; i < 3; ++i) {
        channel_t& channel = channels[i];
        channel.index = i;
        channel.mode = 3;
        channel.access = 3;
        channel.start = current_tick();
        reload_channel(channel, 0);
    }
}

void pit_t::arm(const channel_t& channel, uint64_t ticks_from_start)
{
    system.timers.set_timer(channel.timer_id, host_time_of(channel.start + ticks_from_start), 0);
}

void pit_t::reload_channel(channel_t& channel, uint16_t value)
{
    // Outside mode 0 a new value does not cut the running count short: the remainder becomes
    // `count`, and `reload` applies from the next period. The remainder depends on the old
    // `reload` and `start`, so it is taken before both are overwritten.
    if (channel.mode == 0)
        channel.held = channel.count = value;
    else if (channel.gate)
        channel.count = current_count(channel);
    else
        channel.count = channel.held;
    channel.reload = value;
    channel.start = current_tick();
    if (channel.timer_id != timers_t::none && channel.gate)
        arm(channel, full(channel.count));
    if (channel.index == 2 && channel_2_reloaded)
        channel_2_reloaded(uint32_t(full(channel.reload)));
}

void pit_t::expire()
{
    channel_t& channel = channels[0];
    system.pic->set_irq(0, 1);
    system.pic->set_irq(0, 0);
    // Mode 0 fires once, so the timer is not armed again.
    if (channel.mode == 0) {
        channel.held = 0;
        return;
    }
    // Moves on by the count that just ended, not to the current time, so a late callback does not
    // shift later expiries.
    channel.start += full(channel.count);
    channel.count = channel.reload;
    arm(channel, full(channel.reload));
}

void pit_t::write_3(uint32_t, uint8_t value)
{
    // For example, 36h selects channel 0, access 3 (low then high byte) and mode 3, in binary.
    channel_t& channel = channels[value >> 6];
    const uint8_t access = (value >> 4) & 3;
    if (access == 0) {
        channel.latch = channel.gate ? current_count(channel) : channel.held;
        return;
    }
    channel.start = current_tick();
    channel.bcd = value & 1;
    if (channel.bcd)
        system.fatal_error("Unhandled PIT BCD mode");
    const uint8_t mode = (value >> 1) & 7;
    // Modes 6 and 7 are aliases of 2 and 3.
    channel.mode = mode >= 6 ? mode - 4 : mode;
    channel.access = access;
    // The next data write flips this to 0 and is taken as the low byte, even if an earlier pair
    // was left half written.
    if (access == 3)
        write_flip_flop = 1;
}

void pit_t::write_0_2(uint32_t port, uint8_t value)
{
    channel_t& channel = channels[(port >> port_shift) & 3];
    uint16_t n;
    switch (channel.access) {
    case 1:
        n = value;
        break;
    case 2:
        n = uint16_t(value << 8);
        break;
    case 3:
        write_flip_flop ^= 1;
        if (!write_flip_flop) {
            pending_low = value;
            return;
        }
        n = uint16_t(pending_low | value << 8);
        break;
    default:
        return;
    }
    // Writing the same divisor again keeps the running phase. Mode 0 is excepted because each load
    // must start a new one-shot.
    if (n == channel.reload && channel.mode != 0)
        return;
    reload_channel(channel, n);
}

uint8_t pit_t::read_0_2(uint32_t port)
{
    channel_t& channel = channels[(port >> port_shift) & 3];
    switch (channel.access) {
    case 1:
        return uint8_t(channel.latch);
    case 2:
        return uint8_t(channel.latch >> 8);
    case 3: {
        const uint8_t low = uint8_t(channel.latch);
        // Swapping the bytes makes successive reads alternate: a latch of 1234h returns 34h, then
        // 12h, and is whole again afterwards.
        channel.latch = uint16_t(channel.latch << 8 | channel.latch >> 8);
        return low;
    }
    default:
        return 0;
    }
}

void pit_t::set_gate_2(uint8_t level)
{
    channel_t& channel = channels[2];
    level &= 1;
    if (level == channel.gate)
        return;
    // Raising the gate resumes from the frozen count with a new start, so the time spent closed is
    // not counted. An unchanged level has already returned, as it would otherwise restore an old
    // `held`.
    if (level) {
        channel.start = current_tick();
        channel.count = channel.held;
    } else {
        channel.held = current_count(channel);
    }
    channel.gate = level;
}
