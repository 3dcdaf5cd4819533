#pragma once

// The floor under every bound on what a game makes the host keep: the
// host's anonymous resident memory, less the resident pages of the guests'
// own memory (their RAM, a Windows program's committed pages), has one
// bound for the whole process. The machines' run loops check it a few
// times a second, so that no allocation path needs to know of it; past it
// the game ends as on a failed host allocation. A call runs to its end
// between two of those checks: where the host copies guest memory in bulk
// inside a call, it counts the bytes, and the guard looks once a step.

#include <cstdint>

namespace zul {

class host_memory_guard_t {
public:
    // Above what the rooms' own bounds let a game's programs reach together,
    // with room for the machine itself and the allocator's slack.
    static constexpr uint64_t default_bound = uint64_t(4) << 30;
    // How often the run loops check, in checks a second.
    static constexpr uint32_t checks_per_second = 4;
    // The bytes copied in bulk between two looks inside a call: what one
    // call can take past the bound before it is seen.
    static constexpr uint64_t check_step = uint64_t(16) << 20;

    // Guest memory the count leaves out while it is registered: the
    // machines register it as they make it and take it out before they free
    // it. Removing a span never registered does nothing.
    static void add_guest_span(const void* start, uint64_t length);
    static void remove_guest_span(const void* start);

    // The bound in bytes: VELMOX_HOST_MEMORY_MIB from the environment at the
    // first use when it holds a positive count of MiB, else default_bound;
    // `set_bound` replaces it.
    static uint64_t bound();
    static void set_bound(uint64_t bytes);

    // The host's share now, or more: the anonymous resident memory, less
    // the guests' resident pages once it is past the bound (below it, the
    // share is too, and the guests' pages go uncounted). Allocates nothing,
    // so it holds when the host has no memory left to give.
    static uint64_t count();

    // Throws host_memory_error_t when the count is past the bound.
    static void check();

    // Host work that has copied `bytes` in bulk (guest memory into host
    // memory, on any thread): checks once the copies since the last look
    // reach check_step. A caller notes pieces, never less than a page or so
    // at a time, so that small reads pay nothing.
    static void note_copied(uint64_t bytes);
};

} // namespace zul
