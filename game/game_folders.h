#pragma once

// The folders below the user folder that hold installed games, their data,
// sound data and screenshots, and the per-game MIDI settings. Nothing is
// cached and no folder is created: each call looks at the settings and the
// host file system again.

#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

#include "game/folder_guard.h"
#include "game/variant_ref.h"
#include "lib/string.h"

class config_file_t;
class config_section_t;
class filesystem_collection_t;
struct system_config_t;

// Where start-up put the user folder, the program and the resource drive.
struct user_folders_t {
    std::filesystem::path user;
    std::filesystem::path program;
    config_file_t& settings;
    filesystem_collection_t& resources;
};

// "installpath" of "global" when set, else `default_install_folder`.
std::filesystem::path install_folder(const user_folders_t& folders);
// The user folder's "install".
std::filesystem::path default_install_folder(const user_folders_t& folders);
// install folder / configid / variant id, "(%08x)" after it for a tagged copy.
std::filesystem::path game_install_path(const user_folders_t& folders, const variant_ref_t& ref);
bool game_install_exists(const user_folders_t& folders, const variant_ref_t& ref);
// How the folders original installers' runs write to in the install folder
// begin: no game's folder.
inline constexpr std::string_view installer_scratch_prefix = "~installtemp";
inline bool installer_scratch_name(std::string_view name) { return name.starts_with(installer_scratch_prefix); }
// "first/second" for every folder two levels below the install folder, in
// the host's order, but for the folders of replacements and removals and
// what installers' runs write.
std::vector<zul::string_t<char>> list_install_folders(const user_folders_t& folders);

// A copy is replaced through two folders beside its own, and takes its
// place only once it is whole: the new copy is written at `staging_folder`,
// then the copy already there is moved to `aside_folder`, the new one moved
// in, and the old one deleted last, when the new one has passed its checks:
// the rename of the aside folder to its removal name is what says that the
// new copy passed. Until then the old copy can be put back exactly as it
// was, and a start puts it back. Neither folder holds an installed copy.
//
// A folder is deleted only under its `removal_folder` name, which it takes
// by one rename: a stop in the middle of a deletion leaves a part of a
// folder that nothing lists or restores, and the next start removes it.
std::filesystem::path staging_folder(const std::filesystem::path& copy);
std::filesystem::path aside_folder(const std::filesystem::path& copy);
std::filesystem::path removal_folder(const std::filesystem::path& folder);
// Moves the copy at `copy`, if any, aside and the staging folder to `copy`.
// False when a rename failed, or the game's folder could not be flushed to
// the disk after them; everything is then as it was.
bool swap_in_copy(const std::filesystem::path& copy);
// Moves the copy set aside back to `copy`, which must be gone by then, and
// flushes the game's folder. False when there is none or it cannot be moved
// or flushed.
bool restore_aside_copy(const std::filesystem::path& copy);

// Where deletions below the user folders may reach (see folder_guard.h).
removal_roots_t removal_roots(const user_folders_t& folders);
// Renames `folder` to its removal name, deleting what an earlier removal
// left there first. The folder to delete, or empty when `folder` is not
// there or could not be renamed (it then stays as it was).
std::filesystem::path set_for_removal(const user_folders_t& folders, const std::filesystem::path& folder);
// `set_for_removal`, then the deletion, within the removal roots.
void discard_folder(const user_folders_t& folders, const std::filesystem::path& folder);
// Undoes a replacement whose new copy failed its checks: the new copy is set
// for removal before the old one, if it was set aside, moves back; then the
// new copy is deleted, and the game's folder when nothing is left in it.
// False when the new copy could not be moved (everything then stays) or the
// old one could not move back: the old copy then waits, set aside, for the
// next start to put it back.
bool take_back_replacement(const user_folders_t& folders, const std::filesystem::path& copy);
// What the user is told when `take_back_replacement` could not complete.
inline constexpr const char* old_copy_kept_note =
    "The copy installed before is kept, and VELMOX puts it back the next time it starts.";
// Deletes the game's folder of `copy` when it holds nothing.
void remove_empty_game_folder(const user_folders_t& folders, const std::filesystem::path& copy);
// Ends what a replacement of `copy` that stopped left: a copy set aside
// comes back, since it leaves under its removal name only once the copy in
// its place has passed its checks (whatever stands in its place goes first);
// a new copy not yet moved in, and whatever a removal left, go. The caller
// holds the game's `replacement_lock_t`.
void finish_replacement(const user_folders_t& folders, const std::filesystem::path& copy);
// `finish_replacement` of every copy below the install folder that has a
// folder of a replacement beside it. Every start runs it before it lists or
// runs an installed copy; it passes over the games whose
// `replacement_lock_t` another process holds, as each does while it
// replaces, removes or repairs one of their copies.
void finish_replacements(const user_folders_t& folders);
// Deletes an installed copy and whatever a replacement left beside it, the
// copy last: a stop on the way never brings an older copy back in its place.
void remove_installed_copy(const user_folders_t& folders, const std::filesystem::path& copy);

std::filesystem::path game_data_root(const user_folders_t& folders);
std::filesystem::path game_data_path(const user_folders_t& folders, const system_desc_t& desc);
std::filesystem::path game_screenshot_root(const user_folders_t& folders);
std::filesystem::path game_screenshot_path(const user_folders_t& folders, const system_desc_t& desc);
std::filesystem::path sound_data_path(const user_folders_t& folders);

// On C:\ of `collection`, searched in order: the user's sound data, the
// resource drive's "sounddata", the program folder and its "../Resources".
void mount_sound_data(filesystem_collection_t& collection, const user_folders_t& folders);

// "mt32config" for bit 10h, else "gmidiconfig" for bit 20h; flags 0 take the
// game's sound devices. Empty without settings.
zul::string_t<char> get_midi_config(const system_config_t& game, uint32_t flags);
void set_midi_config(config_section_t& section, uint32_t flags, const char* text);
