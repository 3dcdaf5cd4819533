/*
 * Works out where installed games and their data lie, and replaces or removes an installed copy by
 * renaming folders beside it. The names on the disk record how far a replacement came:
 * swap_in_copy creates that state, discard_folder of the aside folder or take_back_replacement
 * ends it, and finish_replacements reads it after a stop. Deletions here go through
 * remove_guarded_folder with the roots that removal_roots works out from the current settings. The
 * rest mounts sound data and reads or writes the MIDI settings.
 */
#include "game/game_folders.h"

#include <map>
#include <set>
#include <string_view>
#include <system_error>

#include "fs/filesystem_collection.h"
#include "game/system_config.h"
#include "game/replacement_lock.h"
#include "game/system_desc.h"
#include "lib/config_file.h"
#include "lib/disk_flush.h"

namespace {

// Null when neither bit is set: get_midi_config then returns an empty text and set_midi_config
// writes nothing.
const char* midi_setting(uint32_t flags)
{
    if (flags & 0x10)
        return "mt32config";
    if (flags & 0x20)
        return "gmidiconfig";
    return nullptr;
}

constexpr std::string_view staging_suffix = "~new";
constexpr std::string_view aside_suffix = "~old";
constexpr std::string_view removal_suffix = "~trash";
constexpr std::string_view replacement_suffixes[] = {staging_suffix, aside_suffix, removal_suffix};

bool replacement_name(std::string_view name)
{
    for (std::string_view suffix : replacement_suffixes)
        if (name.ends_with(suffix))
            return true;
    return false;
}

// The copy whose replacement or removal left `folder`: its name without
// the suffixes.
std::filesystem::path copy_of(const std::filesystem::path& folder)
{
    std::string name = folder.filename().string();
    // Suffixes stack when a folder of a replacement is itself set for removal: "v1~old~trash"
    // loses "~trash" in the first pass and "~old" in the second, and the third finds nothing and
    // ends the loop. A name that is nothing but a suffix stays whole, since an empty name would
    // point at the game's folder.
    for (bool stripped = true; stripped;) {
        stripped = false;
        for (std::string_view suffix : replacement_suffixes)
            if (name.size() > suffix.size() && name.ends_with(suffix)) {
                name.resize(name.size() - suffix.size());
                stripped = true;
            }
    }
    return folder.parent_path() / name;
}

bool is_folder(const std::filesystem::directory_entry& entry)
{
    // Follows links, so a link to a folder counts as one; an entry that cannot be read counts as
    // none.
    std::error_code error;
    return entry.is_directory(error);
}

bool present(const std::filesystem::path& path)
{
    // The link itself is looked at, so a link that leads nowhere still counts as present and
    // blocks a rename to its name.
    std::error_code error;
    return std::filesystem::exists(std::filesystem::symlink_status(path, error));
}

std::filesystem::path beside(const std::filesystem::path& copy, std::string_view suffix)
{
    // The result shares the parent folder with the copy, so moving between the two is a rename
    // within one folder. The path must not end in a separator, or the file name would be empty.
    return copy.parent_path() / (copy.filename().string() += suffix);
}

// Calls `visit` with every folder two levels below the install folder.
template <typename visit_t>
void for_each_install_folder(const user_folders_t& folders, visit_t&& visit)
{
    std::error_code error;
    for (std::filesystem::directory_iterator outer(install_folder(folders), error), end; !error && outer != end;
         outer.increment(error)) {
        if (!is_folder(*outer) || installer_scratch_name(outer->path().filename().string()))
            continue;
        // A separate error, so that a game folder that cannot be read ends only its own listing
        // and the outer loop goes on.
        std::error_code inner_error;
        for (std::filesystem::directory_iterator inner(outer->path(), inner_error); !inner_error && inner != end;
             inner.increment(inner_error))
            if (is_folder(*inner))
                visit(inner->path());
    }
}

// What a removal of `copy` or of a folder of its replacement left.
void remove_left_removals(const user_folders_t& folders, const std::filesystem::path& copy)
{
    const removal_roots_t roots = removal_roots(folders);
    // For a copy "v1" these are "v1~trash", "v1~new~trash" and "v1~old~trash".
    for (const std::filesystem::path& folder : {copy, staging_folder(copy), aside_folder(copy)})
        if (present(removal_folder(folder)))
            remove_guarded_folder(removal_folder(folder), roots);
}

} // namespace

std::filesystem::path install_folder(const user_folders_t& folders)
{
    config_section_t global(folders.settings);
    if (const char* path = global.get_string("installpath", nullptr))
        return path;
    return default_install_folder(folders);
}

std::filesystem::path default_install_folder(const user_folders_t& folders) { return folders.user / "install"; }

std::filesystem::path game_install_path(const user_folders_t& folders, const variant_ref_t& ref)
{
    // A tag of 2Ah on variant "v1" gives "v1(0000002a)"; tag 0 stands for the untagged copy and
    // adds nothing.
    zul::string_t<char> name = ref.variant->id;
    if (ref.copy_tag != 0)
        name.append_format("(%08x)", ref.copy_tag);
    return install_folder(folders) / ref.desc->configid.c_str() / name.c_str();
}

bool game_install_exists(const user_folders_t& folders, const variant_ref_t& ref)
{
    std::error_code error;
    return std::filesystem::is_directory(game_install_path(folders, ref), error);
}

std::vector<zul::string_t<char>> list_install_folders(const user_folders_t& folders)
{
    std::vector<zul::string_t<char>> keys;
    for_each_install_folder(folders, [&](const std::filesystem::path& folder) {
        const std::string name = folder.filename().string();
        if (replacement_name(name))
            return;
        keys.push_back(folder.parent_path().filename().string() + "/" + name);
    });
    return keys;
}

std::filesystem::path staging_folder(const std::filesystem::path& copy) { return beside(copy, staging_suffix); }

std::filesystem::path aside_folder(const std::filesystem::path& copy) { return beside(copy, aside_suffix); }

std::filesystem::path removal_folder(const std::filesystem::path& folder) { return beside(folder, removal_suffix); }

bool swap_in_copy(const std::filesystem::path& copy)
{
    // Leftovers of an earlier replacement must be gone by now: on POSIX a folder cannot be renamed
    // onto an aside folder that still holds files. A failure of this first rename has changed
    // nothing, so there is nothing to undo.
    std::error_code error;
    const bool replacing = present(copy);
    if (replacing) {
        std::filesystem::rename(copy, aside_folder(copy), error);
        if (error)
            return false;
    }
    std::filesystem::rename(staging_folder(copy), copy, error);
    // The old copy may be deleted once this returns, so the new one's place
    // must be on the disk; when it cannot be flushed, both move back.
    if (!error && zul::flush_to_disk(copy.parent_path()))
        return true;
    // No error at this point means the rename worked and the flush failed. The new copy must then
    // leave the name before the old one can return to it.
    if (!error)
        std::filesystem::rename(copy, staging_folder(copy), error);
    if (replacing)
        std::filesystem::rename(aside_folder(copy), copy, error);
    return false;
}

bool restore_aside_copy(const std::filesystem::path& copy)
{
    if (!present(aside_folder(copy)) || present(copy))
        return false;
    return zul::move_onto_disk(aside_folder(copy), copy);
}

removal_roots_t removal_roots(const user_folders_t& folders)
{
    return {folders.user, install_folder(folders), home_folder()};
}

std::filesystem::path set_for_removal(const user_folders_t& folders, const std::filesystem::path& folder)
{
    const removal_roots_t roots = removal_roots(folders);
    // The guard is asked before the rename, since moving a folder outside the roots would already
    // do harm.
    if (!present(folder) || !folder_removable(folder, roots))
        return {};
    const std::filesystem::path removal = removal_folder(folder);
    // A folder with files left at the removal name would make the rename below fail.
    remove_guarded_folder(removal, roots);
    std::error_code error;
    std::filesystem::rename(folder, removal, error);
    if (error)
        return {};
    // The rename of a copy set aside records that the copy in its place
    // passed its checks: it reaches the disk before any of the folder's
    // files leave, or a start could take a half-deleted copy back.
    zul::flush_to_disk(removal.parent_path());
    return removal;
}

void discard_folder(const user_folders_t& folders, const std::filesystem::path& folder)
{
    // An empty path means nothing was moved, and then nothing is deleted: the folder keeps its
    // files under its own name.
    const std::filesystem::path removal = set_for_removal(folders, folder);
    if (!removal.empty())
        remove_guarded_folder(removal, removal_roots(folders));
}

bool take_back_replacement(const user_folders_t& folders, const std::filesystem::path& copy)
{
    const std::filesystem::path removal = set_for_removal(folders, copy);
    // Looks at the disk instead of the result above, which is empty both when there was no new
    // copy and when it could not be moved. Only the second case must stop here.
    if (present(copy))
        return false;
    // A first installation has no copy set aside, which counts as success. The slow deletion comes
    // after the old copy is back, so a stop during it costs only leftovers.
    const bool back = !present(aside_folder(copy)) || restore_aside_copy(copy);
    if (!removal.empty())
        remove_guarded_folder(removal, removal_roots(folders));
    remove_empty_game_folder(folders, copy);
    return back;
}

void remove_empty_game_folder(const user_folders_t& folders, const std::filesystem::path& copy)
{
    std::error_code error;
    // Copies of the game's other variants share this folder, and any entry keeps it. A folder that
    // cannot be read counts as not empty.
    if (std::filesystem::is_empty(copy.parent_path(), error) && !error)
        remove_guarded_folder(copy.parent_path(), removal_roots(folders));
}

// With "v1" and "v1~old" present, "v1" becomes "v1~trash", "v1~old" becomes "v1", and the trash is
// deleted. With "v1" and "v1~old~trash", only the latter goes and the new "v1" stays, because that
// name says its checks were passed.
void finish_replacement(const user_folders_t& folders, const std::filesystem::path& copy)
{
    remove_left_removals(folders, copy);
    discard_folder(folders, staging_folder(copy));
    // The copy set aside leaves under its removal name only once the copy in
    // its place has passed its checks: still set aside, it is the copy the
    // user had, and whatever stands in its place never passed.
    if (present(aside_folder(copy)))
        take_back_replacement(folders, copy);
}

void finish_replacements(const user_folders_t& folders)
{
    // The names are gathered before anything is renamed or deleted, so the folder listing does not
    // change under its iterator. The set merges "v1~new" and "v1~old" into one entry for "v1".
    std::map<std::filesystem::path, std::set<std::filesystem::path>> games;
    for_each_install_folder(folders, [&](const std::filesystem::path& folder) {
        if (replacement_name(folder.filename().string()))
            games[folder.parent_path()].insert(copy_of(folder));
    });
    for (const auto& game : games) {
        const std::set<std::filesystem::path>& copies = game.second;
        // Any copy of the game will do to take the game's lock, and the set holds at least one,
        // since an entry of the map is made only by an insertion.
        const replacement_lock_t alone(*copies.begin());
        if (!alone.held())
            continue;
        for (const std::filesystem::path& copy : copies)
            finish_replacement(folders, copy);
    }
}

void remove_installed_copy(const user_folders_t& folders, const std::filesystem::path& copy)
{
    remove_left_removals(folders, copy);
    for (const std::filesystem::path& folder : {aside_folder(copy), staging_folder(copy), copy})
        discard_folder(folders, folder);
}

std::filesystem::path game_data_root(const user_folders_t& folders) { return folders.user / "gamedata"; }

std::filesystem::path game_data_path(const user_folders_t& folders, const system_desc_t& desc)
{
    return game_data_root(folders) / desc.configid.c_str();
}

std::filesystem::path game_screenshot_root(const user_folders_t& folders) { return folders.user / "screenshots"; }

std::filesystem::path game_screenshot_path(const user_folders_t& folders, const system_desc_t& desc)
{
    return game_screenshot_root(folders) / desc.configid.c_str();
}

std::filesystem::path sound_data_path(const user_folders_t& folders) { return folders.user / "sounddata"; }

void mount_sound_data(filesystem_collection_t& collection, const user_folders_t& folders)
{
    constexpr uint32_t flags = filesystem_collection_t::MOUNT_READ_ONLY;
    // A place that cannot be mounted only means nothing is found there.
    auto try_mount = [&](auto&& mount) {
        try {
            mount();
        } catch (const std::exception&) {
        }
    };
    try_mount([&] { collection.mount("C:\\", sound_data_path(folders), "", flags, true); });
    // The path starts from the resource drive's current directory at the time of the call; it is
    // built in a local path, so the drive's own directory stays as it is.
    try_mount([&] {
        dospath_t sounddata = folders.resources.current_directory();
        sounddata.append("sounddata");
        collection.mount_remap("C:\\", folders.resources, sounddata, flags, true);
    });
    try_mount([&] { collection.mount("C:\\", folders.program, "", flags, true); });
    std::error_code error;
    if (std::filesystem::exists(folders.program / "../Resources", error))
        try_mount([&] { collection.mount("C:\\", folders.program / "../Resources", "", flags, true); });
}

zul::string_t<char> get_midi_config(const system_config_t& game, uint32_t flags)
{
    // Only the low 16 bits count as a request: 10000h has none of them set and falls back to the
    // game's devices. If those have both MIDI bits, the MT-32 setting is the one read.
    if ((flags & 0xFFFF) == 0)
        flags = game.audiohw;
    const char* name = midi_setting(flags);
    if (!name || !game.settings || !game.desc)
        return {};
    config_section_t section(*game.settings, game.desc->configid.c_str());
    return section.get_string(name, "");
}

void set_midi_config(config_section_t& section, uint32_t flags, const char* text)
{
    // Unlike get_midi_config, this has no fallback to the game's devices, so the caller must pass
    // a MIDI bit for anything to be stored.
    if (const char* name = midi_setting(flags))
        section.set_string(name, text);
}
