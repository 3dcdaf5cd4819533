#pragma once

#include "audio/saa1099.h"

#include <array>
#include <cstdint>

class system_t;
namespace i386 {
class i386_t;
}
namespace zul {
struct logger_t;
}

// The CMS card (GameBlaster) at 220h-22Fh: two SAA1099, each its own
// generator in the mix. Ports 220h/221h are chip 0's data and address,
// 222h/223h chip 1's. Every other write lands in a per-port latch, and 22Ah
// reads back what was written to 227h, which is how games find the card.
class cms_t {
public:
    static constexpr uint16_t base_port = 0x220;

    explicit cms_t(system_t& machine);

    void install_io(i386::i386_t& cpu);

    void write_unimp(uint32_t port, uint8_t value);
    void write_data(uint32_t port, uint8_t value);
    void write_addr(uint32_t port, uint8_t value);
    uint8_t read_detect(uint32_t port);

    system_t& system;
    zul::logger_t* log;
    // One byte per port, index port & 0Fh.
    std::array<uint8_t, 16> latch{};
    // Destroyed in reverse: chip 1 leaves the mix first.
    std::array<saa1099_generator_t, 2> chips;
};
