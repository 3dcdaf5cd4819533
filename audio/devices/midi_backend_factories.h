#pragma once

#include "host_port/midi_backends.h"

// The host MIDI back ends that the sound devices supply to the host layer:
// a host MIDI output port through RtMidi, and the host software synthesiser
// on the distribution's default General MIDI font (else the first font among
// the sound data).
midi_backend_factories_t midi_host_backend_factories();
