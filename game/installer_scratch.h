#pragma once

// The folder one run of a game's original installer writes the game to, in
// the install folder: "~installtemp-" and a name no other run has, made by
// this run alone, so that installers of two processes at once never share
// one. The run holds a lock on its folder for as long as it lives; the
// system lets go of it when the process ends, however it ends. Making one
// first removes the folders of runs that are gone, those nobody holds (the
// "~installtemp" of earlier versions too), and never the folder of a run
// that still lives.

#include <filesystem>

#include "game/game_folders.h"

class installer_scratch_t {
public:
    explicit installer_scratch_t(const user_folders_t& folders);
    ~installer_scratch_t();
    installer_scratch_t(const installer_scratch_t&) = delete;
    installer_scratch_t& operator=(const installer_scratch_t&) = delete;

    // The run's empty folder; empty when none could be made.
    const std::filesystem::path& folder() const { return path; }

private:
    std::filesystem::path path;
    int file = -1;
};
