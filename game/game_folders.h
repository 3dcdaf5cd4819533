#pragma once

// The folders below the user folder that hold installed games, their data,
// sound data and screenshots, and the per-game MIDI settings. Nothing is
// cached and no folder is created: each call looks at the settings and the
// host file system again.

#include <cstdint>
#include <filesystem>
#include <vector>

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
// "first/second" for every folder two levels below the install folder, in
// the host's order, but for the folders of replacements under way.
std::vector<zul::string_t<char>> list_install_folders(const user_folders_t& folders);

// A copy is replaced through two folders beside its own, and takes its
// place only once it is whole: the new copy is written at `staging_folder`,
// then the copy already there is moved to `aside_folder`, the new one moved
// in, and the old one deleted last, when the new one has passed its checks.
// Until then the old copy can be put back exactly as it was. Neither folder
// holds an installed copy. Only renames happen here; the owner deletes,
// through its own guards.
std::filesystem::path staging_folder(const std::filesystem::path& copy);
std::filesystem::path aside_folder(const std::filesystem::path& copy);
// Moves the copy at `copy`, if any, aside and the staging folder to `copy`.
// False when a rename failed; everything is then as it was.
bool swap_in_copy(const std::filesystem::path& copy);
// Moves the copy set aside back to `copy`, which must be gone by then.
// False when there is none or it cannot be moved.
bool restore_aside_copy(const std::filesystem::path& copy);
// Moves back every copy left aside by a replacement that ended between its
// two renames (the program stopped there), so that no installed copy is
// lost from the list; one whose folder holds a copy again is left for the
// next replacement of it to remove.
void restore_copies_left_aside(const user_folders_t& folders);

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
