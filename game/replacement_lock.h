#pragma once

// A lock on one game's copies. A change (a replacement, a move, a removal or
// a repair of a copy) holds it alone, for as long as it lasts: a second
// process never takes a copy another is still writing or may still put back
// for a leftover, nor replaces the same copy at the same time. A run of a
// copy shares it with the other runs of the game, so that no change takes a
// copy from under a game that writes to it, while two windows may still run
// the game at once.
//
// It is a file beside the game's folder in the install folder,
// "<configid>~lock", made once and never deleted, so that every process
// locks the same file. The system lets go of it when its process ends,
// however it ends. Taking it never waits: a caller that finds it held
// waits in its own way, where the user sees it. A run also shares a file
// of its copy's own beside it, "<configid>~lock~<copy>", made and kept
// alike, by which a process kept out tells which copies run.

#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

class replacement_lock_t {
public:
    enum class use_t { change, run };

    // Takes the lock of the game of `copy` (install folder / configid /
    // copy) for `use` if no other holder keeps it from it, making the
    // install folder and the lock file when there are none.
    explicit replacement_lock_t(const std::filesystem::path& copy, use_t use = use_t::change);
    ~replacement_lock_t();
    replacement_lock_t(const replacement_lock_t&) = delete;
    replacement_lock_t& operator=(const replacement_lock_t&) = delete;

    bool held() const { return file >= 0; }
    // Another holder has it. Where no lock file can be made (no install
    // folder can be there either) the lock is neither held nor busy, and a
    // caller goes on to meet the folder's own error.
    bool busy() const { return is_busy; }
    // What the holders of a busy lock do: runs of the game, or a change.
    use_t holder() const { return holder_use; }
    // The change lock taken for `copy` is this one: a second one would not
    // be given even to the same process.
    bool covers(const std::filesystem::path& copy) const;
    // A change lock becomes a run lock; false, nothing then held, when
    // another process took the game in between.
    bool share();

    static std::filesystem::path lock_file(const std::filesystem::path& copy);
    // The copies of the game of `copy` that runs hold now, in name order;
    // empty when none does, or none could be told.
    static std::vector<std::filesystem::path> running_copies(const std::filesystem::path& copy);
    // Takes the lock of the game of `copy` into `lock` for `use` unless
    // another holder keeps it from it; false when one does, `lock` then
    // holding nothing and naming what the holder does. A run takes the game
    // alone first when no other run holds it, calls `alone` so that what a
    // stopped change left is ended, and then shares it.
    static bool take(std::optional<replacement_lock_t>& lock, const std::filesystem::path& copy,
                     use_t use = use_t::change, const std::function<void()>& alone = {});
    // Takes the games of `first` and `second` for a change into `first_lock`
    // and `second_lock`, in the order of their lock files' names, both or
    // neither: a change that needs two games never holds one while it waits
    // for the other, so no two changes wait on each other. A second copy of
    // the first's game is taken once, into `first_lock`. Null once both are
    // held; else the lock kept out, naming what its holder does, the other
    // then holding nothing.
    static const replacement_lock_t* take_both(std::optional<replacement_lock_t>& first_lock,
                                               const std::filesystem::path& first,
                                               std::optional<replacement_lock_t>& second_lock,
                                               const std::filesystem::path& second);
    // `take`, tried again every 100 ms while another holder keeps the game:
    // `waiting` is called with what the holder does when the first try finds
    // it busy and again when that changes, and a true `give_up` before a
    // further try ends the wait. False when it gave up; `lock` is then empty.
    static bool wait(std::optional<replacement_lock_t>& lock, const std::filesystem::path& copy, use_t use,
                     const std::function<void(use_t)>& waiting, const std::function<bool()>& give_up,
                     const std::function<void()>& alone = {});
    // `take_both`, tried again alike: `waiting` is told the copy whose game
    // is kept out and what its holder does, at first and when either changes.
    static bool wait_both(std::optional<replacement_lock_t>& first_lock, const std::filesystem::path& first,
                          std::optional<replacement_lock_t>& second_lock, const std::filesystem::path& second,
                          const std::function<void(const std::filesystem::path&, use_t)>& waiting,
                          const std::function<bool()>& give_up);

private:
    // Tries `attempt` every 100 ms until it gives null: `waiting` is called
    // with what it gave when that changes, and a true `give_up` before a
    // further try ends the wait.
    static bool wait_until(const std::function<const replacement_lock_t*()>& attempt,
                           const std::function<void(const replacement_lock_t&)>& waiting,
                           const std::function<bool()>& give_up);

    void let_go();
    // Shares the copy's own file, which tells that the copy runs.
    void mark_run();

    std::filesystem::path path;
    std::filesystem::path run_path;
    int file = -1;
    int run_file = -1;
    use_t use;
    bool is_busy = false;
    use_t holder_use = use_t::change;
};
