#pragma once

// The test process's resident size, for the tests that bound what a guest
// program can make the host hold.

#include "lib/host_memory_guard.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>

namespace host_memory {

// A field of /proc/self/status in bytes: VmRSS now, VmHWM the peak since
// the last reset_peak.
inline uint64_t status_bytes(const std::string& field)
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with(field + ":"))
            return std::stoull(line.substr(field.size() + 1)) * 1024;
    return 0;
}

// Lowers the peak to what the process holds now, so that the next peak is
// the run's own.
inline void reset_peak() { std::ofstream("/proc/self/clear_refs") << "5"; }

#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
// ThreadSanitizer's shadow grows the resident size by several times each
// byte a run touches: no peak there is the program's own.
#define HOST_MEMORY_UNMEASURED 1
#endif
#endif

// How far the resident size peaked, while `run` ran, above what the process
// held when it began; 0 under ThreadSanitizer, where the run still runs and
// the release tree measures it. These runs are the largest the tests make,
// each up to a room's bound: the process's peak, guest memory and all, never
// comes near the host memory guard's bound.
template <class Run>
uint64_t peak_growth(Run&& run)
{
#ifdef HOST_MEMORY_UNMEASURED
    run();
    return 0;
#else
    reset_peak();
    const uint64_t before = status_bytes("VmRSS");
    run();
    const uint64_t peak = status_bytes("VmHWM");
    EXPECT_LT(peak, zul::host_memory_guard_t::default_bound / 2);
    return peak - before;
#endif
}

} // namespace host_memory
