#pragma once

#include "board/component.h"

#include <cstdint>
#include <mutex>

namespace i386 {
class i386_t;
}
namespace zul {
struct logger_t;
}

// The two cascaded 8259 interrupt controllers. The layout (ports, vector
// bases, cascade) is fixed by the machine type: the guest only masks lines,
// selects the register it reads and ends interrupts. Edges that arrive while
// a line is still requested are counted and replayed by `tick`, so that a
// slow guest does not lose fast timer interrupts.
class pic_t : public component_t {
public:
    struct chip_t {
        uint8_t irr = 0;
        uint8_t isr = 0;
        uint8_t imr = 0;
        uint8_t line_levels = 0;
        uint8_t read_isr = 0;
        uint8_t output = 0;
        uint8_t vector_base = 0;
        uint8_t base_port = 0;
        // The master input the slave drives; FFh on the master.
        uint8_t cascade_line = 0xFF;
        uint8_t level_mask = 0;
        uint8_t queued[8] = {};
        // Largest backlog per line that is replayed; 0 never replays.
        uint8_t queue_limit[8] = {};
    };

    explicit pic_t(system_t& machine);

    void install_io(i386::i386_t& cpu);
    // Drives global line 0-15 (bit 3 selects the slave) to bit 0 of `level`.
    void set_irq(uint8_t line, uint8_t level);
    bool is_requested(uint8_t line) const;
    // The interrupt-acknowledge cycle: the vector, or 0 for none.
    uint8_t acknowledge();
    // A specific end of interrupt from the host side; a slave line also ends
    // the master's cascade line.
    void end_of_interrupt(uint8_t line);
    // Replays at most one queued edge per line; true when one was replayed.
    bool tick();

    uint8_t read_0(uint32_t port);
    void write_0(uint32_t port, uint8_t value);
    uint8_t read_1(uint32_t port);
    void write_1(uint32_t port, uint8_t value);

    zul::logger_t* log;
    std::recursive_mutex lock;
    chip_t master;
    chip_t slave;

private:
    chip_t& chip_of(uint32_t port);
    // Recomputes both outputs; runs inside the lock.
    void update();
};
