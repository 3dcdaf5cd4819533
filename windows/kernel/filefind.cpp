/*
 * Accounts for the memory that open searches keep: a listing is priced, then reserved against one
 * process-wide counter, which the search's destructor lowers again.
 */
#include "windows/kernel/filefind.h"

namespace windows {

size_t filefind_t::cost_of(const std::vector<filesystem_base_t::dirent_t>& listed)
{
    size_t cost = 0;
    for (const filesystem_base_t::dirent_t& entry : listed)
        cost += sizeof(entry) + size_t(entry.name.length());
    return cost;
}

bool filefind_t::take(size_t cost)
{
    size_t now = held.load();
    do {
        // Subtracting avoids overflow in `now + cost`; `now` never exceeds `budget`. A failed
        // exchange reloads `now`, so the test repeats.
        if (cost > budget - now)
            return false;
    } while (!held.compare_exchange_weak(now, now + cost));
    return true;
}

zul::string_t<char> filefind_t::describe(uint32_t handle_value) const
{
    return zul::string_t<char>().format("%Xh[FileFind:%d/%d]", handle_value, int(next), int(entries.size()));
}

} // namespace windows
