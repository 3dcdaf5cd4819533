/*
 * Lists the host's MIDI output ports through RtMidi, sorts them into kinds by name, and passes
 * requests for a MIDI back end to the installed factory.
 */
#include "host/os_interface_sdl_base.h"

#include "lib/exception.h"

#include <RtMidi.h>

#include <cstring>

namespace {

// Searching backwards from position 0 can match only at the start of the text.
bool starts_with(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

}

// Only the start of the name is compared, so "MT-32 Synth Emulator 0" still gives 2. The name must
// not be null.
uint32_t midi_port_kind(const char* name)
{
    const std::string text = name;
    if (starts_with(text, "Microsoft GS Wavetable Synth"))
        return 1;
    if (starts_with(text, "MT-32 Synth Emulator"))
        return 2;
    return 0;
}

std::vector<midi_port_t> os_interface_sdl_base_t::midi_port_list()
{
    std::vector<midi_port_t> ports;
    std::unique_ptr<RtMidiOut> client;
    try {
        client = std::make_unique<RtMidiOut>(RtMidi::UNSPECIFIED, "RtMidi Output Client");
    } catch (const RtMidiError&) {
        // No MIDI system (no sequencer device): no ports.
        return ports;
    }
    const unsigned count = client->getPortCount();
    for (unsigned index = 0; index < count; ++index) {
        // A port can vanish after the count was taken; catching here drops that one and keeps the
        // others.
        try {
            std::string name = client->getPortName(index);
            ports.push_back({name.c_str(), midi_port_kind(name.c_str())});
        } catch (const RtMidiError&) {
        }
    }
    return ports;
}

midi_backend_t* os_interface_sdl_base_t::create_midi_backend(system_t& machine, bool mt32,
                                                                          const char* port_name)
{
    // Without a factory this throws, so callers do not get a null result from this check.
    if (!midi_backends.port)
        throw zul::string_exception_t("Unable to open the MIDI driver");
    return midi_backends.port(machine, mt32, port_name);
}
