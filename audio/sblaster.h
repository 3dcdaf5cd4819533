#pragma once

#include "machine/system.h"
#include "machine/timers.h"

#include <cstdint>
#include <string>
#include <vector>

namespace i386 {
class i386_t;
}

// The Sound Blaster 16 at 220h, IRQ 7, DMA 1 and 5; its DMA timer is an
// entry of the machine's timer list.
class sblaster_t {
public:
    explicit sblaster_t(system_t& machine)
        : dma_timer(machine.timers.add_timer("sblaster-dma", [this](uint8_t, uint64_t now) { service_dma(now, true); }))
    {
    }

    void install_io(i386::i386_t&) { calls.push_back("install_io"); }
    // Moves the next block between guest memory and the DSP.
    void service_dma(uint64_t now, bool forced)
    {
        calls.push_back("service_dma " + std::to_string(now) + (forced ? " forced" : ""));
    }

    const timers_t::id_t dma_timer;
    std::vector<std::string> calls;
};
