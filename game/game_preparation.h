#pragma once

// Turns one game definition and variant into what a launch runs on: the
// variables, the game's drives and disc sets, and the expanded texts of the
// definition. The launch configuration is built on it.

#include <cstdint>
#include <filesystem>
#include <map>
#include <vector>

#include "fs/filesystem_collection.h"
#include "game/game_folders.h"
#include "game/system_config.h"
#include "game/variant_ref.h"
#include "lib/dospath.h"
#include "lib/string.h"
#include "lib/variables.h"

class config_file_t;
class os_interface_t;
struct option_desc_t;

// An option whose condition held, as the configuration screens show it.
struct option_choice_t {
    zul::string_t<char> name;  // expanded
    zul::string_t<char> id;
    uint16_t audio_mask = 0;
    uint16_t video_mask = 0;
    const zul::variables_t* vars = nullptr;  // the definition's
};

// A configuration group with at least one option available.
struct option_group_t {
    zul::string_t<char> title;  // expanded
    zul::string_t<char> id;
    std::vector<option_choice_t> options;
};

// The launch configuration the machine and the host read, with what the
// launcher needs to build it.
struct game_preparation_t : system_config_t {
    using string_t = zul::string_t<char>;

    // Variables of the definition, then of the variant over them. The
    // settings document keeps the options chosen.
    game_preparation_t(os_interface_t& os, config_file_t& settings, const variant_ref_t& ref, string_t install_path,
                       string_t data_path);
    // The copy's install folder and the game's data folder below the user folder.
    game_preparation_t(os_interface_t& os, const user_folders_t& folders, const variant_ref_t& ref);
    // `filesystems` points at this object's own drives.
    game_preparation_t(const game_preparation_t&) = delete;
    game_preparation_t& operator=(const game_preparation_t&) = delete;

    // Built-in variables, mounts, texts, machine word, starting folder and
    // the first disc; throws `zul::string_exception_t` on a bad definition
    // or a missing host path. Runs once.
    void prepare();
    // Only "exists(path)" on the game's drives, after expansion; empty is true.
    bool evaluate_condition(const string_t& condition);
    // Enables the mounts of disc `disc` (from 1) and disables the other
    // discs'; 0 or a disc beyond the last changes nothing.
    void select_disc(uint32_t disc);

    string_t expand(const string_t& text) const { return zul::expand_variables(text, vars); }

    variant_ref_t ref;
    zul::variables_t vars;
    filesystem_collection_t drives;
    std::vector<std::vector<uint16_t>> disc_sets;  // set n - 1 holds disc n's file systems
    uint32_t current_disc = 0;
    string_t title;
    dospath_t root_path;
    string_t launch;
    string_t relmouse;
    string_t install_path;
    string_t data_path;
    string_t target_path;
    std::map<string_t, string_t> environment;
    // Group id -> option id imposed by the launcher over the saved choice.
    std::map<string_t, string_t> forced_options;
    std::vector<option_group_t> option_groups;

private:
    // Makes the folders of writable mounts; a mount in a copy (the install
    // or the target path) that is not there is not made, since making it
    // would make the copy again, empty, when another process removed it.
    void make_mounts();
    // No copy that `folder` lies in is missing.
    bool copy_there(const std::filesystem::path& folder) const;
    // One option per group: the saved or forced choice when it still
    // qualifies, else the highest priority; the choice is saved.
    void select_options();
    // RAM trees of the definition's generated files, over the drives.
    void make_dynamic_files();
};
