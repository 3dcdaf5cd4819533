#pragma once

// What the MIDI of a machine takes from its launch: the game's stored MIDI
// configuration, the sound-data places and the candidate back ends built on
// them. A machine launched without settings has an empty configuration and
// stores nothing.

#include <string>

#include "audio/midi_backend_choice.h"
#include "fs/filesystem_collection.h"
#include "lib/string.h"

class system_t;

// "mt32config" in MT-32 mode, else "gmidiconfig", of the running game.
zul::string_t<char> machine_midi_config(const system_t& machine, bool mt32);
void store_machine_midi_config(const system_t& machine, bool mt32, const char* name);
// The sound-data places of a launch on C:\ of `drive`: the user's sound
// data, the resource drive's, the program folder and its "../Resources".
struct machine_sound_data_t {
    explicit machine_sound_data_t(const system_t& machine);

    // Stands in for the resource drive of a launch without one; outlives
    // `drive`, which reads through it.
    filesystem_collection_t no_resources;
    filesystem_collection_t drive;
};

// The MT-32 library (from the host's probe), the soundfont synthesiser, the
// host's port or synthesiser, and OPL General MIDI.
midi_backend_candidates_t machine_midi_candidates(system_t& machine, bool mt32, const std::string& configured);
