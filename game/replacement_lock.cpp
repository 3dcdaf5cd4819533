#include "game/replacement_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "lib/disk_flush.h"

replacement_lock_t::replacement_lock_t(const std::filesystem::path& install, mode_t mode)
{
    if (mode == mode_t::shared)
        zul::create_folders_on_disk(install);
    folder = open(install.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return;
    const int operation = mode == mode_t::shared ? LOCK_SH : LOCK_EX | LOCK_NB;
    int result;
    while ((result = flock(folder, operation)) != 0 && errno == EINTR) {
    }
    if (result != 0) {
        close(folder);
        folder = -1;
    }
}

replacement_lock_t::~replacement_lock_t()
{
    if (folder >= 0)
        close(folder);
}
