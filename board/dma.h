#pragma once

#include "board/component.h"

#include <cstdint>
#include <functional>

namespace i386 {
class i386_t;
}
namespace zul {
struct logger_t;
}

// The register file of the two 8237 DMA controllers and their page
// registers. It moves no data: the Sound Blaster reads and advances a
// channel's registers itself and tells the controller how fast it consumes
// units, so that count reads run down in real time.
class dma_t : public component_t {
public:
    struct channel_t {
        // The whole last mode byte: bit 4 auto-initialise, bits 3-2 type.
        uint8_t mode = 0;
        uint8_t masked = 0;
        uint8_t page = 0;
        uint16_t address = 0;
        // Units still to transfer minus one; FFFFh after the last unit.
        uint16_t count = 0;
        uint16_t base_address = 0;
        uint16_t base_count = 0;
        uint64_t ticks_per_unit = 1;
    };

    explicit dma_t(system_t& machine);

    void install_io(i386::i386_t& cpu);
    // The guest address of a channel's current unit (bytes on 0-3, words
    // on 4-7 within 128 KiB blocks).
    uint32_t guest_address(uint8_t channel) const;

    uint8_t read_unimp(uint32_t port);
    void write_unimp(uint32_t port, uint8_t value);
    uint8_t read_address(uint32_t port);
    void write_address(uint32_t port, uint8_t value);
    uint8_t read_count(uint32_t port);
    void write_count(uint32_t port, uint8_t value);
    void write_mask(uint32_t port, uint8_t value);
    void write_mode(uint32_t port, uint8_t value);
    void write_clear_ff(uint32_t port, uint8_t value);
    void write_page(uint32_t port, uint8_t value);

    zul::logger_t* log;
    // 0: the low byte is next; one flag for both controllers.
    uint8_t flip_flop = 0;
    channel_t channels[8];
    // The device that consumes DMA blocks (the Sound Blaster), connected by
    // the machine when it has one: the host time its current block ends
    // (`timers_t::never` when none runs), and its service when channel 1 is
    // unmasked, with the host time.
    std::function<uint64_t()> block_end;
    std::function<void(uint64_t now)> channel_1_unmasked;

private:
    uint8_t byte_of(uint16_t value);
    void write_byte(uint16_t& current, uint16_t& base, uint8_t value);
};
