#pragma once

// Running one game without the game manager: the machine comes from a
// factory that `main` installs, since the machine library links this one.

#include <filesystem>
#include <functional>
#include <memory>

#include "game/system_desc.h"
#include "startup/command_line.h"

class system_t;

// A machine built for one launch, destroyed through this base.
class launch_machine_t : public machine_options_t {
public:
    virtual system_t* system() = 0;
};

struct machine_factory_t {
    // The component an operating environment needs that this build lacks
    // ("the DOS kernel"), or null when it has all.
    std::function<const char*(osenv_t)> missing_component;
    std::function<std::unique_ptr<launch_machine_t>(game_preparation_t&)> build;
};

void set_machine_factory(machine_factory_t factory);

// Throws "<title> needs <component>, which is not part of this build yet."
// before anything is written when the game's machine cannot be built here.
void check_launchable(const variant_ref_t& ref);

// The machine of a prepared game from the installed factory; throws as
// `check_launchable` for a game this build cannot run.
std::unique_ptr<launch_machine_t> build_launch_machine(game_preparation_t& game);

// Prepares, runs and ends one game; paths that are given replace the
// copy's install, data and target folders. Returns when the game has ended.
void launch_direct(command_line_t& command_line, const std::filesystem::path* install_path,
                   const std::filesystem::path* data_path, const std::filesystem::path* target_path,
                   const variant_ref_t& ref);
