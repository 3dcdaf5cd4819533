#pragma once

// The MIDI back ends the host can build, supplied by the sound devices: a
// host MIDI output port through RtMidi and the host's General MIDI software
// synthesiser. A factory throws `zul::string_exception_t` when its back end
// cannot be built, and returns a new back end that the caller owns.

#include "host_port/os_interface.h"

#include <functional>
#include <memory>

class midi_backend_t;
class system_t;

struct midi_backend_factories_t {
    std::function<midi_backend_t*(system_t& machine, bool mt32, const char* port_name)> port;
    std::function<midi_backend_t*(system_t& machine, bool mt32)> synthesiser;
    // Ends every note of the machine's synthesiser back end, if it has one.
    std::function<void(system_t& machine)> silence_synthesiser;
};

// The synthesiser's port name; stored configurations name it.
inline constexpr const char* internal_midi_name = "MacOS Internal MIDI";

// 1 for a General MIDI synthesiser, 2 for an MT-32 emulator, 0 otherwise.
uint32_t midi_port_kind(const char* name);
