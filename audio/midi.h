#pragma once

#include "audio/audio_generator.h"

// The machine's MIDI generator, as far as the host uses it.
class midi_generator_t : public audio_generator_t {};

// The MPU-401 device; it contains the machine's MIDI generator.
class midi_t {
public:
    midi_generator_t generator;
};
