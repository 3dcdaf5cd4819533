/*
 * Makes name stamps from the process id and an atomic counter, and asks the system whether the
 * process named in such a stamp still exists.
 */
#include "lib/temporary_stamp.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdint>

namespace zul {

std::string temporary_stamp()
{
    static std::atomic<uint64_t> serial{0};
    return std::to_string(getpid()) + "-" + std::to_string(serial.fetch_add(1, std::memory_order_relaxed));
}

bool stamp_of_a_stopped_process(std::string_view stamp)
{
    const size_t dash = stamp.find('-');
    if (dash == stamp.npos || dash == 0 || dash + 1 == stamp.size())
        return false;
    for (const char c : stamp)
        if ((c < '0' || c > '9') && c != '-')
            return false;
    if (stamp.find('-', dash + 1) != stamp.npos)
        return false;
    pid_t process = 0;
    const auto [end, error] = std::from_chars(stamp.data(), stamp.data() + dash, process);
    // An id too large for `pid_t` comes back as an error. Zero must not reach `kill`, which would
    // take it for the caller's process group.
    if (error != std::errc() || end != stamp.data() + dash || process <= 0 || process == getpid())
        return false;
    // A process of another user answers EPERM: it runs.
    return kill(process, 0) != 0 && errno == ESRCH;
}

} // namespace zul
