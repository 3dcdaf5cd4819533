#pragma once

#include "audio/midi_backend_opl.h"

class audio_system_t;

// Real OPL2 chips for the OPL back end, resampled to the mixer's rate; they
// are not registered with `mixer`, the back end renders them itself.
midi_opl_backend_t::chip_factory_t midi_opl_chip_factory(audio_system_t& mixer);
