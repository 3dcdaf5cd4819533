#pragma once

#include "audio/fm/ym3812.h"
#include "audio/fm_generator.h"

#include <cstdint>

namespace i386 {
class i386_t;
}

// The AdLib card's OPL2, registered with the mixer while it exists.
class adlib_generator_t : public fm_generator_base_t<vorn::ym3812> {
public:
    static constexpr uint32_t chip_clock = 3580000;

    explicit adlib_generator_t(audio_system_t& owner);
    ~adlib_generator_t() override;
};

// The AdLib card: ports 388h (address, status) and 389h (data). The chip's
// timers never run, so the status is made up from the latch and the last
// data byte: games detect the card by starting timer 1 through register 04h
// and expect its overflow bits.
class adlib_t {
public:
    static constexpr uint16_t address_port = 0x388, data_port = 0x389;

    explicit adlib_t(audio_system_t& mixer) : generator(mixer) {}

    void install_io(i386::i386_t& cpu);

    uint8_t read_fm_status(uint32_t port);
    void write_fm_addr(uint32_t port, uint8_t value);
    void write_fm_data(uint32_t port, uint8_t value);

    adlib_generator_t generator;
    uint8_t address = 0;
    uint8_t last_data = 0;
};
