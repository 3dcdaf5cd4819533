#pragma once

// A started machine with its PC chipset, driven through the CPU's port map
// on the fake clock.

#include "tests/machine/machine_fixture.h"

#include "board/bios.h"
#include "board/dma.h"
#include "board/keyboard.h"
#include "machine/mouse.h"
#include "board/pic.h"
#include "board/pit.h"
#include "board/ppi.h"

#include <string>

namespace machine_test {

class devices_fixture_t : public machine_fixture_t {
protected:
    system_t& boot(osenv_t osenv = osenv_t::dos) { return start(osenv); }

    uint8_t in(uint32_t port) { return uint8_t(machine->cpu->port_read<8>(port)); }
    uint16_t in16(uint32_t port) { return uint16_t(machine->cpu->port_read<16>(port)); }
    void out(uint32_t port, uint8_t value) { machine->cpu->port_write<8>(port, value); }
    void out16(uint32_t port, uint16_t value) { machine->cpu->port_write<16>(port, value); }
    // Moves the fake clock on and fires what is due.
    void advance(uint64_t ticks)
    {
        host.time += ticks;
        machine->timers.fire(host.time);
    }
    // The stack of a service called through its hook: SS:SP 3000:FFF0 over
    // an interrupt frame whose FLAGS word, at 3FFF4h, is `flags`.
    static constexpr uint32_t frame_flags = 0x3FFF4;
    void push_interrupt_frame(uint16_t flags = 0x0202)
    {
        machine->cpu->seg[i386::SS].load_real(0x3000);
        machine->cpu->regs[i386::ESP] = 0xFFF0;
        machine->cpu->memory_write<0, 16>(frame_flags, flags);
    }
    // The message of the last fatal error.
    std::string fatal_message() const { return host.reports.empty() ? std::string() : host.reports.back(); }
};

} // namespace machine_test
