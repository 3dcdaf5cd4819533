/*
 * Finds the user's folder, loads the settings from it, mounts the program's resources as drive I:
 * and reads the game catalogue from that drive. `load_user_config` runs these steps in order,
 * since the catalogue can only be read once the drive is mounted. It returns at once when a drive
 * is already mounted, so several commands can call it without loading twice.
 */
#include <SDL.h>

#include <cstdio>
#include <system_error>

#include "startup/command_line.h"

namespace {

// The status is that of a link itself, so a link whose target is gone still counts as an entry. An
// error gives false instead of an exception.
bool host_entry_exists(const std::filesystem::path& path)
{
    std::error_code error;
    return std::filesystem::exists(std::filesystem::symlink_status(path, error));
}

// A config.json beside the program, or beside the bundle three levels up,
// keeps the program portable; else the host's per-user folder.
std::filesystem::path choose_user_folder(const command_line_t& command_line)
{
    const std::filesystem::path& folder = command_line.program_folder;
    if (host_entry_exists(folder / "config.json"))
        return folder;
    if (host_entry_exists(folder / "../../../config.json"))
        return folder / "../../..";
    char* preferences = SDL_GetPrefPath("Vessarine", "VELMOX");
    if (!preferences)
        throw command_line_t::error_t("Unable to find a user folder: %s", SDL_GetError());
    std::filesystem::path path(preferences);
    // SDL allocated the string, so SDL frees it, after the path has taken its copy.
    SDL_free(preferences);
    return path;
}

} // namespace

void mount_resource_drive(command_line_t& command_line)
{
    filesystem_collection_t& resources = command_line.resources;
    resources.clear();
    const std::filesystem::path& folder = command_line.program_folder;
    constexpr uint32_t flags = filesystem_collection_t::MOUNT_READ_ONLY;
    // The folder and the archive are tested independently: either, both or neither may end up on
    // I:.
    if (host_entry_exists(folder / "ifs"))
        resources.mount("I:\\", folder / "ifs", "", flags, true);
    // The extension is replaced, not added: "velmox.bin" and "velmox" both give "velmox.ifs".
    std::filesystem::path archive_name = std::filesystem::path(command_line.program_file.c_str()).replace_extension("ifs");
    std::filesystem::path archive = folder / archive_name;
    if (!host_entry_exists(archive))
        archive = folder / "../Resources" / archive_name;
    if (host_entry_exists(archive))
        resources.mount("I:\\", archive, "", flags, true);
}

void load_user_config(command_line_t& command_line)
{
    if (command_line.resources.drive_mask() != 0)
        return;
    // A folder that is already set is kept.
    if (command_line.user_folder.empty())
        command_line.user_folder = choose_user_folder(command_line);
    // Without a configuration the defaults stay, but the resources and the catalogue are still
    // loaded below.
    if (!command_line.no_config) {
        command_line.settings.load((command_line.user_folder / "config.json").c_str());
        const zul::string_t<char>& kept = command_line.settings.kept_damaged_copy();
        if (!kept.empty())
            std::fprintf(stderr, "Warning: The settings file could not be read; it was kept as %s\n", kept.c_str());
        const zul::string_t<char>& unsaved = command_line.settings.unsaved_file();
        if (!unsaved.empty())
            std::fprintf(stderr,
                         "Warning: The settings file %s could not be read or moved aside; no settings will be saved\n",
                         unsaved.c_str());
    }
    mount_resource_drive(command_line);
    // The filter "abc" gives "json\abc.json"; no filter gives "json\*.json", which matches every
    // description.
    zul::string_t<char> pattern = "json\\";
    pattern += command_line.filter.empty() ? "*" : command_line.filter;
    pattern += ".json";
    command_line.catalogue.load(command_line.resources, pattern.c_str());
}
