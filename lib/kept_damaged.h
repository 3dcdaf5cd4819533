#pragma once

// A file that cannot be read may be the only copy of what the user had, so
// it goes aside rather than being written over: under the first free name
// of a row (name 1, 2 and on), by a move that never replaces, so that a
// file kept earlier, or by another process meanwhile, stays. The row ends,
// so that a file damaged again and again fills no disk.

#include <cstdint>

namespace zul {

// The names of the row, and so the damaged files kept beside one file.
inline constexpr uint32_t most_kept_damaged = 100;

enum class keep_t : uint8_t { kept, taken, failed };

// Calls `keep(n)` for n = 1 to most_kept_damaged until it keeps the file
// under name n without replacing anything (`keep_t::kept`), or fails for a
// reason other than a name already taken (`keep_t::failed`). The number of
// the name, or 0 when the file stays where it is.
template <class Keep>
uint32_t keep_under_first_free_name(Keep&& keep)
{
    for (uint32_t n = 1; n <= most_kept_damaged; ++n) {
        switch (keep(n)) {
        case keep_t::kept:
            return n;
        case keep_t::taken:
            break;
        case keep_t::failed:
            return 0;
        }
    }
    return 0;
}

} // namespace zul
