#pragma once

// A process that kills itself (SIGKILL) at a chosen instant of its folder
// operations, for tests that fork the process they stop or preload it into
// the built program. This header defines the C library's rename, unlinkat
// and remove for the whole program, in front of the library's own, so only
// one source file of a program or preloaded library includes it; it can
// also make a chosen rename fail. Unarmed, each call is the library's.

#include <dlfcn.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <functional>
#include <string_view>

namespace kill_points {

// Called after each rename that succeeded, with its two paths: the number
// of removals (files and folders) after which the process is killed, 0 for
// at once, or -1 to go on.
inline std::function<int(std::string_view from, std::string_view to)> after_rename;
inline int removals_left = -1;
// True for a rename that is to fail (EBUSY, as for a folder in use),
// leaving both paths as they were.
inline std::function<bool(std::string_view from, std::string_view to)> refuse_rename;

inline void stop_now() { kill(getpid(), SIGKILL); }

inline void count_removal()
{
    if (removals_left > 0 && --removals_left == 0)
        stop_now();
}

template <typename function_t>
function_t* next_definition(const char* name)
{
    return reinterpret_cast<function_t*>(dlsym(RTLD_NEXT, name));
}

} // namespace kill_points

extern "C" int rename(const char* from, const char* to) noexcept
{
    static auto* const next = kill_points::next_definition<int(const char*, const char*)>("rename");
    if (kill_points::refuse_rename && kill_points::refuse_rename(from, to)) {
        errno = EBUSY;
        return -1;
    }
    const int result = next(from, to);
    if (result == 0 && kill_points::after_rename) {
        const int removals = kill_points::after_rename(from, to);
        if (removals == 0)
            kill_points::stop_now();
        if (removals > 0)
            kill_points::removals_left = removals;
    }
    return result;
}

extern "C" int unlinkat(int folder, const char* path, int flags) noexcept
{
    static auto* const next = kill_points::next_definition<int(int, const char*, int)>("unlinkat");
    const int result = next(folder, path, flags);
    if (result == 0)
        kill_points::count_removal();
    return result;
}

extern "C" int remove(const char* path) noexcept
{
    static auto* const next = kill_points::next_definition<int(const char*)>("remove");
    const int result = next(path);
    if (result == 0)
        kill_points::count_removal();
    return result;
}
