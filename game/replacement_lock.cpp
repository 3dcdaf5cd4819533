#include "game/replacement_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "lib/disk_flush.h"

namespace {

// 0, or the errno of a refusal; a signal does not refuse.
int lock_now(int file, int operation)
{
    while (flock(file, operation | LOCK_NB) != 0)
        if (errno != EINTR)
            return errno;
    return 0;
}

} // namespace

std::filesystem::path replacement_lock_t::lock_file(const std::filesystem::path& copy)
{
    const std::filesystem::path game = copy.lexically_normal().parent_path();
    return game.parent_path() / (game.filename().string() + "~lock");
}

replacement_lock_t::replacement_lock_t(const std::filesystem::path& copy, use_t use) : path(lock_file(copy)), use(use)
{
    zul::create_folders_on_disk(path.parent_path());
    file = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (file < 0)
        return;
    const int refusal = lock_now(file, use == use_t::change ? LOCK_EX : LOCK_SH);
    if (refusal == 0)
        return;
    is_busy = refusal == EWOULDBLOCK;
    // A run is kept out by a change alone, a change by either: sharing the
    // game for a moment tells which.
    if (is_busy && use == use_t::change && lock_now(file, LOCK_SH) == 0)
        holder_use = use_t::run;
    let_go();
}

replacement_lock_t::~replacement_lock_t() { let_go(); }

void replacement_lock_t::let_go()
{
    if (file >= 0)
        close(file);
    file = -1;
}

bool replacement_lock_t::covers(const std::filesystem::path& copy) const
{
    return held() && use == use_t::change && lock_file(copy) == path;
}

bool replacement_lock_t::share()
{
    if (!held() || use == use_t::run)
        return held();
    // The system lets go of the lock before it shares it: a change may come
    // in between.
    if (const int refusal = lock_now(file, LOCK_SH); refusal != 0) {
        is_busy = refusal == EWOULDBLOCK;
        holder_use = use_t::change;
        let_go();
        return false;
    }
    use = use_t::run;
    return true;
}

bool replacement_lock_t::take(std::optional<replacement_lock_t>& lock, const std::filesystem::path& copy, use_t use,
                              const std::function<void()>& alone)
{
    if (use == use_t::run) {
        lock.emplace(copy, use_t::change);
        if (lock->held()) {
            if (alone)
                alone();
            return lock->share() || !lock->busy();
        }
    }
    lock.emplace(copy, use);
    return !lock->busy();
}

bool replacement_lock_t::wait(std::optional<replacement_lock_t>& lock, const std::filesystem::path& copy, use_t use,
                              const std::function<void(use_t)>& waiting, const std::function<bool()>& give_up,
                              const std::function<void()>& alone)
{
    std::optional<use_t> told;
    for (;; std::this_thread::sleep_for(std::chrono::milliseconds(100))) {
        if (take(lock, copy, use, alone))
            return true;
        if (told != lock->holder()) {
            told = lock->holder();
            waiting(*told);
        }
        if (give_up()) {
            lock.reset();
            return false;
        }
    }
}
