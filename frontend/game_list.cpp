/*
 * Turns the install folders into the game list: build_game_list matches each folder with the
 * catalogue, groups the recognized games by icon and sets aside the unrecognized names. The groups
 * come out untitled and in folder order; title_and_sort then derives group titles and entry labels
 * and sorts by them.
 */
#include "frontend/game_list.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <system_error>

#include "lib/disk_flush.h"
#include "lib/variables.h"

namespace stdfs = std::filesystem;

namespace {

std::string expanded_title(const variant_ref_t& ref)
{
    return zul::expand_variables(ref.desc->name, ref.desc->vars);
}

// Cuts `text` before its last `open` when no `close` follows that.
void cut_unclosed(std::string& text, char open, char close)
{
    const size_t last_open = text.rfind(open);
    if (last_open == std::string::npos)
        return;
    const size_t last_close = text.rfind(close);
    if (last_close == std::string::npos || last_close < last_open)
        text.resize(last_open);
}

void trim(std::string& text, const char* set)
{
    const size_t first = text.find_first_not_of(set);
    if (first == std::string::npos) {
        text.clear();
        return;
    }
    // The tail goes first, so that `first` is still a valid index for the second erase.
    text.erase(text.find_last_not_of(set) + 1);
    text.erase(0, first);
}

// Lets "The Quest" sort under Q. The pointer points into `title` and is valid only while that
// string is unchanged.
const char* title_key(const std::string& title)
{
    return title.compare(0, 4, "The ") == 0 ? title.c_str() + 4 : title.c_str();
}

bool is_demo(const std::string& label) { return label.find("Demo") != std::string::npos; }

} // namespace

std::vector<zul::string_t<char>> install_folders_in_view(const user_folders_t& folders,
                                                         const system_desc_collection_t& catalogue, bool filtered)
{
    std::vector<zul::string_t<char>> names = list_install_folders(folders);
    if (filtered)
        std::erase_if(names, [&](const zul::string_t<char>& name) {
            // Only the part before the slash has to be known. A known system with an unknown
            // variant stays in view, and build_game_list lists it as unrecognized.
            const std::string_view key(name.c_str(), name.length());
            return !catalogue.find(key.substr(0, key.find('/'))).desc;
        });
    return names;
}

void build_game_list(game_list_t& list, const user_folders_t& folders, const system_desc_collection_t& catalogue,
                     bool first_load, bool filtered)
{
    // Taken before the list is cleared, as it is the only record of which games were already
    // listed and which were still new.
    std::map<std::string, bool> previous;
    for (const game_group_t& group : list.games)
        for (const game_entry_t& entry : group.entries)
            previous[entry.ref.key()] = entry.is_new;
    list.games.clear();
    list.unrecognized.clear();
    const stdfs::path install = install_folder(folders);
    for (const zul::string_t<char>& folder : install_folders_in_view(folders, catalogue, filtered)) {
        const variant_ref_t ref = catalogue.find(folder);
        if (!ref.desc || !ref.variant) {
            list.unrecognized.push_back(folder);
            continue;
        }
        if (!ref.desc->installid.empty() || !ref.desc->upgradeid.empty())
            continue;
        // A tagged copy is listed twice: here as unrecognized and below among the games.
        if (ref.copy_tag != 0)
            list.unrecognized.push_back(folder);
        const std::string key = ref.key();
        if (key != folder) {
            const stdfs::path target = game_install_path(folders, ref);
            std::error_code error;
            // symlink_status does not follow links, so even a dangling link counts as occupying
            // the target and prevents the rename. A failed rename is ignored and the game is still
            // listed.
            if (!stdfs::exists(stdfs::symlink_status(target, error))) {
                stdfs::rename(install / folder.c_str(), target, error);
                if (!error)
                    zul::flush_to_disk(target.parent_path());
            }
        }
        auto group = std::find_if(list.games.begin(), list.games.end(),
                                  [&](const game_group_t& g) { return g.icon == ref.desc->icon; });
        if (group == list.games.end())
            group = list.games.insert(list.games.end(), game_group_t{ref.desc->icon, {}, {}, false});
        game_entry_t& entry = group->entries.emplace_back(game_entry_t{ref, {}, false});
        const auto old = previous.find(key);
        // A game is new if it was absent from the previous list or still marked new there, so the
        // mark survives rebuilds. The first load marks nothing, as there is no earlier list to
        // compare with.
        if (!first_load && (old == previous.end() || old->second)) {
            entry.is_new = true;
            group->has_new = true;
        }
    }
}

// The title is the longest common prefix of the entries' titles, tidied up. "Quest (1990)" and
// "Quest (1992)" share "Quest (199"; cutting the unclosed bracket and the trailing space leaves
// "Quest".
void set_group_titles(game_group_t& group)
{
    if (group.entries.empty())
        return;
    std::string common = expanded_title(group.entries.front().ref);
    for (size_t i = 1; i < group.entries.size() && !common.empty(); ++i) {
        const std::string title = expanded_title(group.entries[i].ref);
        while (!common.empty() && title.compare(0, common.size(), common) != 0)
            common.pop_back();
    }
    cut_unclosed(common, '(', ')');
    cut_unclosed(common, '[', ']');
    cut_unclosed(common, '{', '}');
    common.erase(common.find_last_not_of(" ([{") + 1);
    // A single shared letter is no title: "Alpha" and "Arena" become "Various", and with `common`
    // empty their labels keep the full names.
    if (common.size() < 2)
        common.clear();
    group.title = common.empty() ? "Various" : common;
    for (game_entry_t& entry : group.entries) {
        const std::string name = entry.ref.display_name("; ");
        // The cut goes by length alone; the min keeps substr from throwing when a display name is
        // shorter than the prefix.
        entry.label = name.substr(std::min(common.size(), name.size()));
        trim(entry.label, " -:;");
    }
}

bool game_group_less(const game_group_t& a, const game_group_t& b)
{
    return std::strcmp(title_key(a.title), title_key(b.title)) < 0;
}

bool game_entry_less(const game_entry_t& a, const game_entry_t& b)
{
    // Demos go after all other entries, whatever their labels.
    const bool a_demo = is_demo(a.label);
    if (a_demo != is_demo(b.label))
        return !a_demo;
    return a.label < b.label;
}

void title_and_sort(std::vector<game_group_t>& games)
{
    // Titles and labels have to be set before the sorts, which compare them.
    for (game_group_t& group : games)
        set_group_titles(group);
    std::sort(games.begin(), games.end(), game_group_less);
    for (game_group_t& group : games)
        std::sort(group.entries.begin(), group.entries.end(), game_entry_less);
}
