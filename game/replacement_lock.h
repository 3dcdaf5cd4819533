#pragma once

// A lock on one game's copies, held alone by the process that replaces,
// removes or repairs a copy of that game, for as long as it does so: a
// second process never takes a copy another is still writing or may still
// put back for a leftover, nor replaces the same copy at the same time.
//
// It is a file beside the game's folder in the install folder,
// "<configid>~lock", made once and never deleted, so that every process
// locks the same file. The system lets go of it when its process ends,
// however it ends. Taking it never waits: a caller that finds it held
// waits in its own way, where the user sees it.

#include <filesystem>
#include <functional>
#include <optional>

class replacement_lock_t {
public:
    // Takes the lock of the game of `copy` (install folder / configid /
    // copy) if no other holder has it, making the install folder and the
    // lock file when there are none.
    explicit replacement_lock_t(const std::filesystem::path& copy);
    ~replacement_lock_t();
    replacement_lock_t(const replacement_lock_t&) = delete;
    replacement_lock_t& operator=(const replacement_lock_t&) = delete;

    bool held() const { return file >= 0; }
    // Another holder has it. Where no lock file can be made (no install
    // folder can be there either) the lock is neither held nor busy, and a
    // caller goes on to meet the folder's own error.
    bool busy() const { return is_busy; }
    // The lock taken for `copy` is this one: a second one would not be
    // given even to the same process.
    bool covers(const std::filesystem::path& copy) const;

    static std::filesystem::path lock_file(const std::filesystem::path& copy);
    // Takes the lock of the game of `copy` into `lock` unless another holder
    // has it; false, `lock` then empty, when one has.
    static bool take(std::optional<replacement_lock_t>& lock, const std::filesystem::path& copy);
    // Takes the lock of the game of `copy` into `lock`, trying again every
    // 100 ms while another holder has it: `waiting` is called once, when the
    // first try finds it busy, and a true `give_up` before a further try
    // ends the wait. False when it gave up; `lock` is then empty.
    static bool wait(std::optional<replacement_lock_t>& lock, const std::filesystem::path& copy,
                     const std::function<void()>& waiting, const std::function<bool()>& give_up);

private:
    std::filesystem::path path;
    int file = -1;
    bool is_busy = false;
};
