#pragma once

// The game manager and every start delete folders named by definition ids
// and by the "installpath" setting; these tests keep every such deletion
// inside the folders they own, whatever the names hold.

#include <filesystem>

// The roots whose contents may be deleted: the user folder and the install
// folder, as they stand, and the user's home folder, which is never a root
// itself (nor is "/" or anything above the home folder).
struct removal_roots_t {
    std::filesystem::path user;
    std::filesystem::path install;
    std::filesystem::path home;  // empty when unknown
};

// The home folder of the process's user, or empty.
std::filesystem::path home_folder();

// Whether `folder` lies strictly inside a usable root and contains neither
// root. Paths are resolved through their links first; `folder` itself is
// judged by its resolved parent and its own name, so a link named `folder`
// is the link, not what it points at.
bool folder_removable(const std::filesystem::path& folder, const removal_roots_t& roots);

// Removes the tree when `folder_removable`; every error stays silent and
// leaves what could not be removed.
void remove_guarded_folder(const std::filesystem::path& folder, const removal_roots_t& roots);

// Whether games may be installed in `folder`: not "/", not the home folder
// or above it, and not a folder that holds the user folder.
bool install_folder_suitable(const std::filesystem::path& folder, const std::filesystem::path& user,
                             const std::filesystem::path& home);
