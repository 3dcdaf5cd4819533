#pragma once

#include <atomic>
#include <cstdint>

namespace i386 {

// CPUs alive in the process, counted by their constructor and destructor:
// the fault path tells a game's run from the program's own work by it.
extern std::atomic<uint32_t> live_cpu_count;

} // namespace i386
