#pragma once

#include "board/component.h"

#include <cstdint>
#include <functional>

namespace i386 {
class i386_t;
}

// Ports 60h and 61h of the 8255: the keyboard data latch, and port B with
// the timer-2 gate, the speaker data bit and the keyboard acknowledge.
class ppi_t : public component_t {
public:
    explicit ppi_t(system_t& machine) : component_t(machine) {}

    void install_io(i386::i386_t& cpu);
    uint8_t read_a(uint32_t port);
    uint8_t read_b(uint32_t port);
    void write_b(uint32_t port, uint8_t value);

    // The keyboard controller's latch; FFh when empty.
    uint8_t port_a = 0xFF;
    // Bits 4 and 5 are not generated: they read back as written.
    uint8_t port_b = 0;
    // Port B's bits 0-1 (timer gate, speaker data) at every write, for the
    // speaker. Connected by the machine when it has one.
    std::function<void(uint8_t bits)> speaker_control;
};
