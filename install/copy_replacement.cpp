/*
 * Swaps a finished staging folder into the target's place by renames alone, keeping the previous
 * copy under its aside name until the caller either discards or restores it.
 */
#include "install/copy_replacement.h"

#include <system_error>

namespace stdfs = std::filesystem;

namespace {

// Looks at the link itself, so a symbolic link whose destination is gone still counts as present.
bool present(const stdfs::path& path)
{
    std::error_code error;
    return stdfs::exists(stdfs::symlink_status(path, error));
}

} // namespace

bool swap_in_copy(const stdfs::path& target)
{
    std::error_code error;
    const bool replacing = present(target);
    if (replacing) {
        stdfs::rename(target, aside_folder(target), error);
        if (error)
            return false;
    }
    stdfs::rename(staging_folder(target), target, error);
    if (!error)
        return true;
    if (replacing)
        stdfs::rename(aside_folder(target), target, error);
    return false;
}

bool restore_aside_copy(const stdfs::path& target)
{
    if (!present(aside_folder(target)) || present(target))
        return false;
    std::error_code error;
    stdfs::rename(aside_folder(target), target, error);
    return !error;
}
