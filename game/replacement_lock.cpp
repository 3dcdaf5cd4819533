#include "game/replacement_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "lib/disk_flush.h"

std::filesystem::path replacement_lock_t::lock_file(const std::filesystem::path& copy)
{
    const std::filesystem::path game = copy.lexically_normal().parent_path();
    return game.parent_path() / (game.filename().string() + "~lock");
}

replacement_lock_t::replacement_lock_t(const std::filesystem::path& copy) : path(lock_file(copy))
{
    zul::create_folders_on_disk(path.parent_path());
    file = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (file < 0)
        return;
    int result;
    while ((result = flock(file, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
    }
    if (result != 0) {
        is_busy = errno == EWOULDBLOCK;
        close(file);
        file = -1;
    }
}

replacement_lock_t::~replacement_lock_t()
{
    if (file >= 0)
        close(file);
}

bool replacement_lock_t::covers(const std::filesystem::path& copy) const
{
    return held() && lock_file(copy) == path;
}

bool replacement_lock_t::take(std::optional<replacement_lock_t>& lock, const std::filesystem::path& copy)
{
    lock.emplace(copy);
    if (!lock->busy())
        return true;
    lock.reset();
    return false;
}

bool replacement_lock_t::wait(std::optional<replacement_lock_t>& lock, const std::filesystem::path& copy,
                              const std::function<void()>& waiting, const std::function<bool()>& give_up)
{
    for (bool told = false;; std::this_thread::sleep_for(std::chrono::milliseconds(100))) {
        if (take(lock, copy))
            return true;
        if (!told) {
            waiting();
            told = true;
        }
        if (give_up())
            return false;
    }
}
