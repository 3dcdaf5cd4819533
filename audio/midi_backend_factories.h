#pragma once

#include "host/midi_backends.h"

// The host MIDI back ends that the sound devices supply to the host layer:
// a host MIDI output port through RtMidi.
midi_backend_factories_t midi_host_backend_factories();
