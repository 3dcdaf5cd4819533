#include "game/installer_scratch.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "lib/disk_flush.h"

namespace stdfs = std::filesystem;

namespace {

// `folder` opened and locked, unless another run holds it; -1 then.
int lock_folder(const stdfs::path& folder)
{
    const int file = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (file < 0)
        return -1;
    int result;
    while ((result = flock(file, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
    }
    if (result == 0)
        return file;
    close(file);
    return -1;
}

// The folder locked through `file` is still the one named `folder`: a
// removal of a gone run's folder may have taken it between its making and
// its lock.
bool still_named(int file, const stdfs::path& folder)
{
    struct stat opened {}, named {};
    return fstat(file, &opened) == 0 && lstat(folder.c_str(), &named) == 0 && opened.st_dev == named.st_dev &&
           opened.st_ino == named.st_ino;
}

void remove_gone_runs(const user_folders_t& folders)
{
    std::vector<stdfs::path> found;
    std::error_code error;
    for (stdfs::directory_iterator entry(install_folder(folders), error), end; !error && entry != end;
         entry.increment(error))
        if (installer_scratch_name(entry->path().filename().string()))
            found.push_back(entry->path());
    for (const stdfs::path& folder : found) {
        const int file = lock_folder(folder);
        if (file < 0)
            continue;
        // Held here, the folder is no run's: a new run takes only a folder
        // it made and locked under its name.
        discard_folder(folders, folder);
        close(file);
    }
}

} // namespace

installer_scratch_t::installer_scratch_t(const user_folders_t& folders)
{
    remove_gone_runs(folders);
    const stdfs::path install = install_folder(folders);
    zul::create_folders_on_disk(install);
    const std::string stem = (install / installer_scratch_prefix).string() + "-" + std::to_string(getpid()) + "-";
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = stem + std::to_string(attempt);
        if (mkdir(name.c_str(), 0777) != 0) {
            if (errno == EEXIST)
                continue;
            return;
        }
        file = lock_folder(name);
        if (file >= 0 && still_named(file, name)) {
            path = name;
            return;
        }
        if (file >= 0)
            close(file);
        file = -1;
    }
}

installer_scratch_t::~installer_scratch_t()
{
    if (file >= 0)
        close(file);
}
