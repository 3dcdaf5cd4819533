#pragma once

// What the MIDI of a machine takes from its launch: the game's stored MIDI
// configuration, the sound-data places and the candidate back ends built on
// them. A machine launched without settings has an empty configuration and
// stores nothing.

#include <string>

#include "audio/midi_backend_choice.h"
#include "fs/filesystem_collection.h"
#include "lib/string.h"

class audio_system_t;
class os_interface_t;
class system_t;
struct system_config_t;

// What the MIDI of a machine reads of its launch. The machine itself is only
// handed on: the back ends keep it as their owner.
struct midi_launch_t {
    system_t* machine;
    os_interface_t* host;
    const system_config_t* config;
    audio_system_t* audio;
};

// "mt32config" in MT-32 mode, else "gmidiconfig", of the running game.
zul::string_t<char> machine_midi_config(const system_config_t& config, bool mt32);
void store_machine_midi_config(const system_config_t& config, bool mt32, const char* name);
// The sound-data places of a launch on C:\ of `drive`: the user's sound
// data, the resource drive's, the program folder and its "../Resources".
struct machine_sound_data_t {
    machine_sound_data_t(os_interface_t* host, const system_config_t& config);

    // Stands in for the resource drive of a launch without one; outlives
    // `drive`, which reads through it.
    filesystem_collection_t no_resources;
    filesystem_collection_t drive;
};

// The MT-32 library (from the host's probe), the soundfont synthesiser, the
// host's port or synthesiser, and OPL General MIDI.
midi_backend_candidates_t machine_midi_candidates(const midi_launch_t& launch, bool mt32, const std::string& configured);
