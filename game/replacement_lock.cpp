/*
 * Keeps changes to a game's copies apart from its runs with flock: a change holds the game's lock
 * file exclusively, a run shares it. The constructor tries once and records the outcome in the
 * descriptor, the busy flag and the holder's use; take and take_both build on that try, and the
 * wait forms repeat them through wait_until. A run also shares a file named after its copy, which
 * running_copies probes. Both locks last while their descriptors stay open, so let_go ends them by
 * closing.
 */
#include "game/replacement_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>
#include <utility>

#include "lib/disk_flush.h"

namespace {

// 0, or the errno of a refusal; a signal does not refuse.
int lock_now(int file, int operation)
{
    // LOCK_NB makes flock fail at once with EWOULDBLOCK instead of sleeping; callers tell a held
    // lock from other failures by that value.
    while (flock(file, operation | LOCK_NB) != 0)
        if (errno != EINTR)
            return errno;
    return 0;
}

// What comes after the lock file's name in the names of its copies' files.
std::string run_file_prefix(const std::filesystem::path& lock) { return lock.filename().string() + "~"; }

} // namespace

std::filesystem::path replacement_lock_t::lock_file(const std::filesystem::path& copy)
{
    // Works on the text alone, so the copy need not exist: "install/alpha/one" and
    // "install/alpha/./one" both give "install/alpha~lock". The path must end in the copy's name,
    // since after a trailing slash parent_path would yield the copy itself.
    const std::filesystem::path game = copy.lexically_normal().parent_path();
    return game.parent_path() / (game.filename().string() + "~lock");
}

// run_path is built from path, so path must stay declared before it in the class.
replacement_lock_t::replacement_lock_t(const std::filesystem::path& copy, use_t use)
    : path(lock_file(copy)),
      run_path(path.parent_path() / (run_file_prefix(path) + copy.lexically_normal().filename().string())),
      use(use)
{
    zul::create_folders_on_disk(path.parent_path());
    // O_CLOEXEC keeps an executed program from inheriting the descriptor, which would hold the
    // lock on after it is closed here.
    file = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (file < 0)
        return;
    const int refusal = lock_now(file, use == use_t::change ? LOCK_EX : LOCK_SH);
    if (refusal == 0) {
        if (use == use_t::run)
            mark_run();
        return;
    }
    // Any other errno leaves the lock neither held nor busy, which take counts as success.
    is_busy = refusal == EWOULDBLOCK;
    // A run is kept out by a change alone, a change by either: sharing the
    // game for a moment tells which.
    if (is_busy && use == use_t::change && lock_now(file, LOCK_SH) == 0)
        holder_use = use_t::run;
    // Also drops the shared lock the probe above may have won.
    let_go();
}

replacement_lock_t::~replacement_lock_t() { let_go(); }

// The copy's own file goes first, so a copy is not reported as running once its game is free. The
// exchange leaves -1 behind, so the destructor closes nothing twice after a failed share.
void replacement_lock_t::let_go()
{
    for (int* open_file : {&run_file, &file})
        if (*open_file >= 0)
            close(std::exchange(*open_file, -1));
}

void replacement_lock_t::mark_run()
{
    run_file = open(run_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    // A process that looks which copies run holds the file alone for a
    // moment only: this waits for it. Without the file the run goes on,
    // unnamed.
    if (run_file >= 0)
        while (flock(run_file, LOCK_SH) != 0 && errno == EINTR) {
        }
}

// The files outlast their runs, so a name alone proves nothing: a copy counts as running when an
// exclusive try on its file meets EWOULDBLOCK.
std::vector<std::filesystem::path> replacement_lock_t::running_copies(const std::filesystem::path& copy)
{
    const std::filesystem::path lock = lock_file(copy);
    const std::string prefix = run_file_prefix(lock);
    const std::filesystem::path game = copy.lexically_normal().parent_path();
    std::vector<std::filesystem::path> copies;
    std::error_code error;
    for (std::filesystem::directory_iterator entry(lock.parent_path(), error), end; !error && entry != end;
         entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        // With the prefix "alpha~lock~", the file "alpha~lock~one" gives the copy alpha/one, while
        // "alpha~lock" itself is too short.
        if (name.size() <= prefix.size() || !name.starts_with(prefix))
            continue;
        const int marked = open(entry->path().c_str(), O_RDONLY | O_CLOEXEC);
        if (marked < 0)
            continue;
        if (lock_now(marked, LOCK_EX) == EWOULDBLOCK)
            copies.push_back(game / name.substr(prefix.size()));
        close(marked);
    }
    std::sort(copies.begin(), copies.end());
    return copies;
}

bool replacement_lock_t::covers(const std::filesystem::path& copy) const
{
    // Compares lock files, not copies, so the lock also covers the other copies of its game.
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
        // Only an exclusive holder can refuse a shared lock.
        holder_use = use_t::change;
        let_go();
        return false;
    }
    use = use_t::run;
    mark_run();
    return true;
}

bool replacement_lock_t::take(std::optional<replacement_lock_t>& lock, const std::filesystem::path& copy, use_t use,
                              const std::function<void()>& alone)
{
    if (use == use_t::run) {
        // emplace destroys the lock of an earlier try first; still open, it would refuse this one.
        // If another run shares the game, this try fails and the plain shared one below decides.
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

const replacement_lock_t* replacement_lock_t::take_both(std::optional<replacement_lock_t>& first_lock,
                                                        const std::filesystem::path& first,
                                                        std::optional<replacement_lock_t>& second_lock,
                                                        const std::filesystem::path& second)
{
    first_lock.reset();
    second_lock.reset();
    const bool one_game = lock_file(first) == lock_file(second);
    // The order depends on the names, not on the arguments: for alpha and beta, "alpha~lock" is
    // taken first whichever copy is passed as `first`.
    const bool second_first = !one_game && lock_file(second).filename() < lock_file(first).filename();
    std::optional<replacement_lock_t>& earlier = second_first ? second_lock : first_lock;
    std::optional<replacement_lock_t>& later = second_first ? first_lock : second_lock;
    if (!take(earlier, second_first ? second : first))
        return &*earlier;
    if (one_game || take(later, second_first ? first : second))
        return nullptr;
    // Nothing stays held while the caller waits; `later` still carries the path and holder to
    // report.
    earlier.reset();
    return &*later;
}

bool replacement_lock_t::wait_until(const std::function<const replacement_lock_t*()>& attempt,
                                    const std::function<void(const replacement_lock_t&)>& waiting,
                                    const std::function<bool()>& give_up)
{
    // Empty at first, so it differs from any pair and the first busy try is reported.
    std::optional<std::pair<std::filesystem::path, use_t>> told;
    // The sleep sits in the loop's step, so the first try runs without delay.
    for (;; std::this_thread::sleep_for(std::chrono::milliseconds(100))) {
        const replacement_lock_t* busy = attempt();
        if (!busy)
            return true;
        if (told != std::pair(busy->path, busy->holder())) {
            told.emplace(busy->path, busy->holder());
            waiting(*busy);
        }
        if (give_up())
            return false;
    }
}

bool replacement_lock_t::wait(std::optional<replacement_lock_t>& lock, const std::filesystem::path& copy, use_t use,
                              const std::function<void(use_t)>& waiting, const std::function<bool()>& give_up,
                              const std::function<void()>& alone)
{
    const bool taken = wait_until(
        [&]() -> const replacement_lock_t* { return take(lock, copy, use, alone) ? nullptr : &*lock; },
        [&](const replacement_lock_t& busy) { waiting(busy.holder()); }, give_up);
    // A failed take leaves a lock object that holds nothing but still describes the holder.
    if (!taken)
        lock.reset();
    return taken;
}

bool replacement_lock_t::wait_both(std::optional<replacement_lock_t>& first_lock, const std::filesystem::path& first,
                                   std::optional<replacement_lock_t>& second_lock, const std::filesystem::path& second,
                                   const std::function<void(const std::filesystem::path&, use_t)>& waiting,
                                   const std::function<bool()>& give_up)
{
    const bool taken = wait_until([&] { return take_both(first_lock, first, second_lock, second); },
                                  [&](const replacement_lock_t& busy) {
                                      // take_both may have emptied first_lock, so it is tested
                                      // before its address is compared.
                                      waiting(first_lock && &busy == &*first_lock ? first : second, busy.holder());
                                  },
                                  give_up);
    if (!taken) {
        first_lock.reset();
        second_lock.reset();
    }
    return taken;
}
