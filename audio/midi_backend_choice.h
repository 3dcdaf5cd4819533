#pragma once

// Which MIDI back end a machine gets: the game's stored configuration is
// tried first, then the default order. Each candidate builder throws
// `zul::string_exception_t` when its back end cannot be built.

#include <functional>
#include <memory>
#include <string>

#include "audio/midi_backend.h"

struct midi_backend_candidates_t {
    using build_t = std::function<std::unique_ptr<midi_backend_t>()>;
    build_t mt32emu;    // the MT-32 library; MT-32 mode only
    build_t soundfont;
    build_t osi;        // the host's port or synthesiser
    build_t oplmidi;
};

struct midi_backend_choice_t {
    std::unique_ptr<midi_backend_t> backend;
    // Set when a configuration was not honoured and another back end runs.
    std::string warning;
    // Set when nothing could be built; `backend` is then null.
    std::string fatal;
};

midi_backend_choice_t choose_midi_backend(bool mt32, const std::string& configured,
                                          const midi_backend_candidates_t& candidates);
