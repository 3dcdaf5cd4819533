#pragma once

// A lock on the install folder itself, shared by the processes that are
// replacing copies in it and taken alone by a start that puts right what a
// stopped replacement left: a start of a second process never takes for
// left over what a running replacement is still writing or may still put
// back. The system lets go of it when its process ends, however it ends.

#include <filesystem>

class replacement_lock_t {
public:
    enum class mode_t { shared, alone };

    // Shared, it waits for a start that holds the lock alone and makes the
    // install folder when there is none; alone, it takes the lock only if no
    // other process holds it, and never makes the folder.
    replacement_lock_t(const std::filesystem::path& install, mode_t mode);
    ~replacement_lock_t();
    replacement_lock_t(const replacement_lock_t&) = delete;
    replacement_lock_t& operator=(const replacement_lock_t&) = delete;

    bool held() const { return folder >= 0; }

private:
    int folder = -1;
};
