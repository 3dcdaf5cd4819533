#pragma once

#include "audio/rf5c68_generator.h"

#include <cstdint>

class system_t;
namespace i386 {
class i386_t;
}

// The FM Towns PCM chip's port window 4F0h-4FFh. The sound BIOS drives the
// generator with whole notes; a program that reaches for the chip's
// registers directly is only logged.
class rf5c68_t {
public:
    static constexpr uint32_t first_port = 0x4F0;
    static constexpr uint32_t port_count = 16;

    explicit rf5c68_t(system_t& machine);

    void install_io(i386::i386_t& cpu);
    uint8_t read_unimp(uint32_t port);
    void write_unimp(uint32_t port, uint8_t value);

    system_t& system;
    rf5c68_generator_t generator;
};
