/*
 * Builds the MIDI generator from the machine's configuration and serves the two MPU-401 ports.
 * Data writes are collected in the input stream and parsed at once. Accepted commands queue
 * acknowledge bytes, which drive both the status port and the interrupt line.
 */
#include "audio/devices/midi.h"

#include "audio/midi_machine.h"
#include "cpu/i386.h"
#include "host_port/os_interface.h"
#include "lib/exception.h"
#include "board/pic.h"
#include "board/system.h"

midi_t::midi_t(system_t& machine, bool mt32) : midi_t(machine, mt32, machine_midi_config(*machine.config, mt32).c_str()) {}

// The try block covers the member initialisers too, so a generator that fails to construct ends up
// in the handler. The members are gone by then, which is why it uses only the parameter.
midi_t::midi_t(system_t& machine, bool mt32, const std::string& configured) try
    : system(machine),
      generator(machine.audio, mt32, configured, machine_midi_candidates({&machine, machine.host, machine.config, machine.audio}, mt32, configured)),
      logger(machine.logger("midi")),
      mt32(mt32)
{
    if (!generator.warning.empty())
        machine.host->warning("%s", generator.warning.c_str());
    store_machine_midi_config(*machine.config, mt32, generator.backend->name.c_str());
} catch (const zul::string_exception_t& error) {
    // The generator found no back end at all: the game cannot run.
    machine.host->fatal_error("%s", error.what());
}

void midi_t::install_io(i386::i386_t& cpu)
{
    i386::i386_handler_t* data = cpu.alloc_handler();
    data->owner = this;
    data->set_read8_all<midi_t, &midi_t::read_data>()->set_write8_all<midi_t, &midi_t::write_data>();
    cpu.map_io(data_port, 1, data);
    i386::i386_handler_t* control = cpu.alloc_handler();
    control->owner = this;
    control->set_read8_all<midi_t, &midi_t::read_control>()->set_write8_all<midi_t, &midi_t::write_control>();
    cpu.map_io(control_port, 1, control);
}

uint8_t midi_t::read_data(uint32_t)
{
    // An empty queue still answers FEh, and the interrupt line needs no change.
    if (replies.empty())
        return acknowledge;
    const uint8_t byte = replies.front();
    replies.pop_front();
    // Reading the last reply lowers the line; with more waiting it stays raised.
    update_irq();
    return byte;
}

void midi_t::write_data(uint32_t, uint8_t value)
{
    input.bytes.push_back(value);
    generator.parse_stream(input);
}

uint8_t midi_t::read_control(uint32_t) { return replies.empty() ? status_no_data : 0x00; }

void midi_t::write_control(uint32_t, uint8_t value)
{
    // Reset (FFh) and enter UART mode (3Fh); the device is always in UART
    // mode, so other commands are ignored.
    if (value != 0xFF && value != 0x3F)
        return;
    replies.push_back(acknowledge);
    update_irq();
}

void midi_t::update_irq()
{
    // The line follows the queue's state, so it must be updated after each push or pop.
    if (system.pic)
        system.pic->set_irq(irq_line, !replies.empty());
}
