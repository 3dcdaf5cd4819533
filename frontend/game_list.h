#pragma once

// The game manager's list of installed games: one group per icon file,
// each holding its installed copies, built from the install folder and
// ordered for display.

#include <string>
#include <vector>

#include "game/game_folders.h"
#include "game/system_desc_collection.h"
#include "game/variant_ref.h"

struct game_entry_t {
    variant_ref_t ref;
    std::string label;  // what tells the copy apart within its group
    bool is_new = false;
};

struct game_group_t {
    std::string icon;   // the definitions' icon file; the grouping key
    std::string title;  // the titles' common beginning, or "Various"
    std::vector<game_entry_t> entries;
    bool has_new = false;
};

struct game_list_t {
    std::vector<game_group_t> games;
    // Install folders ("configid/variant") that are no recognised release:
    // unknown to the catalogue, or carrying a copy tag.
    std::vector<std::string> unrecognized;
};

// The install folders ("configid/variant") the game manager sees. With
// `filtered` the catalogue holds only some games, and the folders of the
// others are out of view: neither listed nor unrecognized, so never
// re-verified nor offered for deletion.
std::vector<zul::string_t<char>> install_folders_in_view(const user_folders_t& folders,
                                                         const system_desc_collection_t& catalogue, bool filtered);

// Rebuilds the list from the install folders in view. Copies that were not
// in the old list, or were new in it, are new unless `first_load`; a folder
// under another name than its copy's key is renamed to the key when that is
// free. Installer and updater folders are left out.
void build_game_list(game_list_t& list, const user_folders_t& folders, const system_desc_collection_t& catalogue,
                     bool first_load, bool filtered);

// The group's title from its copies' expanded titles, and each copy's label.
void set_group_titles(game_group_t& group);

// By title, a leading "The " left out; byte order.
bool game_group_less(const game_group_t& a, const game_group_t& b);
// Copies whose label holds "Demo" last, each part by label.
bool game_entry_less(const game_entry_t& a, const game_entry_t& b);

// Titles, then both orders.
void title_and_sort(std::vector<game_group_t>& games);
