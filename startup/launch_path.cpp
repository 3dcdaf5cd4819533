// Launching a game folder named on the command line: anchor files choose
// the candidates, the complete file list confirms them, and the contents
// of a file on which two candidates differ decide between them.

#include <sys/stat.h>

#include <cstdio>
#include <map>
#include <optional>

#include "game/file_crc.h"
#include "game/game_folders.h"
#include "game/replacement_lock.h"
#include "startup/command_line.h"
#include "startup/launch.h"
#include "startup/start_up.h"

namespace stdfs = std::filesystem;

namespace {

struct dos_less_t {
    bool operator()(const dospath_t& a, const dospath_t& b) const
    {
        return dospath_t::strnicmp(a.c_str(), b.c_str(), 10000) < 0;
    }
};

// The folder on I:\ of a collection of its own, read-only.
std::unique_ptr<filesystem_collection_t> mount_folder(const stdfs::path& folder)
{
    auto drives = std::make_unique<filesystem_collection_t>();
    drives->mount("I:\\", folder, "", filesystem_collection_t::MOUNT_READ_ONLY, true);
    return drives;
}

struct partial_t {
    variant_ref_t ref;
    std::vector<dospath_t> missing;
};

// The folder a path names: a shell's completion ends it with a slash.
stdfs::path named_folder(stdfs::path path)
{
    while (!path.has_filename() && path.has_relative_path())
        path = path.parent_path();
    return path;
}

// The folder `path` names as the file system finds it, links followed and
// "." and ".." taken out, so that every spelling of a copy is the copy. A
// link is followed even when what it names is not there at the moment, as
// a copy that a change has set aside is not.
stdfs::path resolved_folder(stdfs::path path)
{
    std::error_code error;
    // As many links in a row as the system follows itself.
    for (int links = 0; links < 40 && stdfs::is_symlink(stdfs::symlink_status(path, error)); ++links) {
        const stdfs::path target = stdfs::read_symlink(path, error);
        if (error)
            break;
        path = path.parent_path() / target;
    }
    const stdfs::path resolved = stdfs::weakly_canonical(path, error);
    return named_folder(error ? path.lexically_normal() : resolved);
}

// The most folders of the install folder, games and copies together, that
// the search for a copy reached by another path looks at.
constexpr int most_install_folders = 65536;

bool same_folder(const struct stat& a, const stdfs::path& path)
{
    struct stat b;
    return stat(path.c_str(), &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

using folder_id_t = std::pair<dev_t, ino_t>;

// The copy of the install folder that `resolved` is or lies in, as the
// other processes name it: install folder / game / copy. A folder inside a
// copy (a hand-typed path to one of its subfolders) is that copy's, as a
// change of the copy moves it too. A folder is the copy it is the same
// folder as (the same device and inode), whatever path reaches it: a bind
// mount of the copy, of its game's folder or of the install folder, which
// no spelling of the path shows. A copy that is not there at the moment (a
// change has set it aside) is the copy of its name in the game's folder
// that its parent is. Empty when `resolved` is in no copy.
stdfs::path installed_copy(const stdfs::path& install, const stdfs::path& resolved)
{
    struct stat own {};
    const bool present = stat(resolved.c_str(), &own) == 0;
    std::error_code error;
    for (stdfs::path folder = resolved; folder.has_relative_path(); folder = folder.parent_path()) {
        const stdfs::path game = folder.parent_path();
        if (stdfs::equivalent(game.parent_path(), install, error))
            return install / game.filename() / folder.filename();
        // A copy set aside has no folder inside it to name.
        if (!present)
            break;
    }
    struct stat own_game {};
    const stdfs::path game = resolved.parent_path();
    if (!present && stat(game.c_str(), &own_game) != 0)
        return {};
    // Every copy by its folder, then `resolved` and the folders above it
    // looked up among them: one pass over the install folder for any depth.
    std::map<folder_id_t, stdfs::path> copies_by_id;
    int looked_at = 0;
    for (stdfs::directory_iterator games(install, error), end;
         !error && games != end && looked_at < most_install_folders; games.increment(error)) {
        ++looked_at;
        if (!present) {
            if (same_folder(own_game, games->path()))
                return games->path() / resolved.filename();
            continue;
        }
        std::error_code copy_error;
        for (stdfs::directory_iterator copies(games->path(), copy_error); !copy_error && copies != end;
             copies.increment(copy_error)) {
            // The copies met before the bound are still looked up below.
            if (++looked_at > most_install_folders)
                break;
            struct stat copy_status {};
            if (stat(copies->path().c_str(), &copy_status) == 0 && S_ISDIR(copy_status.st_mode))
                copies_by_id.emplace(folder_id_t(copy_status.st_dev, copy_status.st_ino), copies->path());
        }
    }
    for (stdfs::path folder = resolved; !copies_by_id.empty(); folder = folder.parent_path()) {
        struct stat status {};
        if (stat(folder.c_str(), &status) == 0)
            if (const auto copy = copies_by_id.find(folder_id_t(status.st_dev, status.st_ino));
                copy != copies_by_id.end())
                return copy->second;
        if (!folder.has_relative_path())
            break;
    }
    return {};
}

// A copy in the install folder runs while no other process changes it:
// one that another process is changing is looked at once that process is
// done with it, what a stop left is ended, and other runs of the game share
// it meanwhile. The lock is taken on the copy as the other processes name
// it, however `folder` reaches it.
void hold_copy(const user_folders_t& folders, const stdfs::path& folder, std::optional<replacement_lock_t>& running)
{
    const stdfs::path copy = installed_copy(install_folder(folders), resolved_folder(folder));
    if (copy.empty())
        return;
    replacement_lock_t::wait(
        running, copy, replacement_lock_t::use_t::run,
        [&](replacement_lock_t::use_t) {
            std::fprintf(stderr, "Waiting for another VELMOX process to finish changing the game in %s\n",
                         folder.c_str());
        },
        [] { return false; }, [&] { finish_replacement(folders, copy); });
}

command_line_t::error_t not_a_folder(const stdfs::path& path)
{
    return command_line_t::error_t("Path %s must be a directory.\n", path.c_str());
}

// A folder, or a copy that a change has set aside for the moment: a name
// that is neither (a typing error) is told at once, before the launch waits
// for a game or marks a copy of it as running.
bool folder_or_copy_set_aside(const stdfs::path& path)
{
    std::error_code error;
    const stdfs::path resolved = resolved_folder(path);
    return stdfs::is_directory(resolved, error) || stdfs::is_directory(aside_folder(resolved), error) ||
           stdfs::is_directory(staging_folder(resolved), error);
}

} // namespace

bool command_line_t::find_games_in_path(const stdfs::path& folder)
{
    load_user_config(*this);
    std::error_code error;
    if (!stdfs::is_directory(folder, error))
        throw not_a_folder(folder);
    const std::unique_ptr<filesystem_collection_t> drives = mount_folder(folder);
    matches.clear();
    for (const auto& desc : catalogue.descs())
        for (const system_variant_t& variant : desc->variants) {
            if (catalogue.replaced(*desc, variant))
                continue;
            bool found = true;
            for (const auto& anchor : variant.anchorfiles) {
                const dospath_t path(anchor.c_str());
                if (drives->exists(path))
                    continue;
                if (!(std::string_view(anchor.c_str()).find('\\') != std::string_view::npos && drives->exists(path.filename()))) {
                    found = false;
                    break;
                }
            }
            if (found)
                matches.push_back({desc.get(), &variant, 0});
        }
    return !matches.empty();
}

bool command_line_t::launch_path()
{
    // A copy that a stopped replacement left aside is back in its place
    // before its folder is looked at.
    load_user_config(*this);
    const user_folders_t folders{user_folder, program_folder, settings, resources};
    finish_replacements(folders);
    std::error_code error;
    const stdfs::path folder =
        command_id == cmd_launch_program_folder
            ? program_folder
            : named_folder(stdfs::absolute(stdfs::path(input_paths.front().c_str()), error));
    if (!folder_or_copy_set_aside(folder))
        throw not_a_folder(folder);
    std::optional<replacement_lock_t> running;
    hold_copy(folders, folder, running);
    if (matches.empty() && !find_games_in_path(folder))
        throw error_t("No matching games found in %s", folder.c_str());
    const std::unique_ptr<filesystem_collection_t> drives = mount_folder(folder);

    std::map<dospath_t, uint32_t, dos_less_t> names;
    std::vector<partial_t> partial;
    for (size_t i = 0; i < matches.size();) {
        std::vector<dospath_t> missing;
        for (const file_desc_t& file : matches[i].variant->files) {
            if (file.optional)
                continue;
            const dospath_t path(file.name.c_str());
            if (names.count(path))
                continue;
            if (drives->exists(path))
                names[path] = 0;
            else
                missing.push_back(path);
        }
        if (missing.empty()) {
            ++i;
            continue;
        }
        partial.push_back({matches[i], std::move(missing)});
        matches.erase(matches.begin() + ptrdiff_t(i));
    }

    const auto folder_crc = [&](const dospath_t& path) {
        uint32_t& crc = names[path];
        if (crc == 0)
            crc = game_file_crc(*drives, path);
        return crc;
    };
    while (matches.size() >= 2) {
        std::map<dospath_t, uint32_t, dos_less_t> reference;
        for (const file_desc_t& file : matches[0].variant->files)
            if (!file.optional && file.crc != 0)
                reference[dospath_t(file.name.c_str())] = file.crc;
        bool second_proven = false;
        for (const file_desc_t& file : matches[1].variant->files) {
            const auto expected = reference.find(dospath_t(file.name.c_str()));
            if (expected == reference.end() || expected->second == file.crc)
                continue;
            const uint32_t crc = folder_crc(expected->first);
            if (crc == file.crc) {
                second_proven = true;
                break;
            }
            if (crc == expected->second)
                break;
        }
        matches.erase(matches.begin() + (second_proven ? 0 : 1));
    }

    if (matches.empty()) {
        size_t fewest = 1000;
        for (const partial_t& p : partial)
            fewest = std::min(fewest, p.missing.size());
        for (const partial_t& p : partial) {
            if (p.missing.size() != fewest)
                continue;
            std::printf("Potential match of %s, but missing these files:\n", p.ref.display_name("; ").c_str());
            for (const dospath_t& path : p.missing)
                std::printf("   %s\n", (folder / path.c_str()).c_str());
            std::printf("\n");
        }
        if (command_id == cmd_launch_program_folder)
            return false;
        throw error_t("Required files missing in path %s", folder.c_str());
    }
    // Nothing is written (the host's "uid", the install folder) for a game
    // that cannot run here.
    check_launchable(matches.front());
    init_host(*this);
    launch_direct(*this, &folder, nullptr, nullptr, matches.front());
    return true;
}
