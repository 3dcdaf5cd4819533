#pragma once

// A copy of a game is written into a folder of its own beside the folder it
// is meant for, and takes that folder's place only once it is whole: the
// copy already there is moved aside, the new one moved in, and the old one
// deleted last, when the new one has passed its checks. Until then the old
// copy can be put back exactly as it was. Only renames happen here; the
// owner deletes, through its own guards.

#include <filesystem>

#include "game/game_folders.h"

// Moves the copy at `target`, if any, aside and the staging folder to
// `target`. False when a rename failed; everything is then as it was.
bool swap_in_copy(const std::filesystem::path& target);
// Moves the copy set aside back to `target`, which must be gone by then.
// False when there is none or it cannot be moved.
bool restore_aside_copy(const std::filesystem::path& target);
