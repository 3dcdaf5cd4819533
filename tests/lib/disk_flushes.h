#pragma once

// Included by one file of a test program: every flush to the disk in the
// program then passes here, in front of the C library's, so that a test
// looks at a folder at the instant a path is flushed, or makes the flushes
// of some paths fail as a failing disk does.

#include <dlfcn.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>

namespace disk_flushes {
inline std::function<void(const std::filesystem::path&)> before;
inline std::function<bool(const std::filesystem::path&)> failing;
} // namespace disk_flushes

extern "C" int fsync(int descriptor)
{
    static auto* const next = reinterpret_cast<int (*)(int)>(dlsym(RTLD_NEXT, "fsync"));
    std::error_code error;
    const std::filesystem::path path =
        std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(descriptor), error);
    if (disk_flushes::before)
        disk_flushes::before(path);
    if (disk_flushes::failing && disk_flushes::failing(path)) {
        errno = EIO;
        return -1;
    }
    return next(descriptor);
}
