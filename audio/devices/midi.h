#pragma once

// The MPU-401 MIDI interface, always in UART mode. Bytes written to the data
// port go straight into the machine's MIDI generator; the reset and
// enter-UART commands are acknowledged with FEh on the data port and IRQ 2.
// Neither command changes anything else, so the usual start-up handshake
// succeeds at once. Everything here runs on the emulation thread.

#include <cstdint>
#include <string>

#include "audio/devices/answer_queue.h"
#include "audio/midi_generator.h"
#include "audio/midi_stream.h"

namespace i386 {
class i386_t;
}
namespace zul {
struct logger_t;
}
class system_t;

class midi_t {
public:
    static constexpr uint32_t data_port = 0x330, control_port = 0x331;
    static constexpr uint8_t irq_line = 2, acknowledge = 0xFE;
    // Status bit 7 clear: a byte waits at the data port.
    static constexpr uint8_t status_no_data = 0x80;

    // `mt32` selects MT-32 mode, else General MIDI. Chooses the back end from
    // the game's MIDI configuration, warns when it could not be honoured and
    // stores the name of the one chosen; ends the launch through the host's
    // fatal error when no back end can be built.
    midi_t(system_t& machine, bool mt32);

    void install_io(i386::i386_t& cpu);

    uint8_t read_data(uint32_t port);
    void write_data(uint32_t port, uint8_t value);
    uint8_t read_control(uint32_t port);
    void write_control(uint32_t port, uint8_t value);

    system_t& system;
    midi_generator_t generator;
    zul::logger_t* logger;
    // Bytes not yet forming a message, with their running status.
    midi_stream_t input;
    // Acknowledge bytes waiting to be read.
    answer_queue_t replies;
    bool mt32;

private:
    midi_t(system_t& machine, bool mt32, const std::string& configured);
    void update_irq();
};
