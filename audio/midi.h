#pragma once

#include "audio/audio_generator.h"

#include <cstdint>
#include <string>
#include <vector>

class system_t;
namespace i386 {
class i386_t;
}

// The machine's MIDI generator, as far as the host uses it.
class midi_generator_t : public audio_generator_t {};

// The MPU-401 device; it contains the machine's MIDI generator.
class midi_t {
public:
    // `mt32` selects the MT-32 back end, else General MIDI.
    midi_t(system_t&, bool mt32_backend) : mt32(mt32_backend) {}

    void install_io(i386::i386_t&) { calls.push_back("install_io"); }

    midi_generator_t generator;
    bool mt32 = false;
    std::vector<std::string> calls;
};
