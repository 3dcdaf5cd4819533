/*
 * Keeps the decoded texels of one renderer's textures in a list ordered by use and counts their
 * bytes in a hold on a budget common to all caches. Binding moves a counted surface to the front;
 * filling decodes it and adjusts the hold; giving back frees the texels and marks them dirty. List
 * position, owning cache and counted bytes are stored in the surface, so they must change together
 * with the list and the hold.
 */
#include "windows/directx/texel_cache.h"

#include "windows/directx/dd_surface.h"

#include <atomic>
#include <vector>

namespace windows::win3d {

namespace {

constinit zul::shared_budget_t all_copies{texel_cache_t::budget};
std::atomic<uint64_t> next_serial{1};

// A copy's texels and, roughly, its place in the recency list.
constexpr uint64_t entry_bytes = 64;

uint64_t cost_of(size_t texels) { return texels ? uint64_t(texels) * 4 + entry_bytes : 0; }

} // namespace

texel_cache_t::texel_cache_t() : serial(next_serial.fetch_add(1)), hold(all_copies) {}

texel_cache_t::~texel_cache_t()
{
    // give_back erases the entry from the list, which is what ends the loop.
    while (!uses.empty())
        give_back(*uses.back());
}

uint64_t texel_cache_t::held_bytes() { return all_copies.held(); }

void texel_cache_t::bind(dd_surface_t& surface)
{
    if (surface.texel_binder == 0)
        surface.texel_binder = serial;
    if (surface.texel_binder != serial && !surface.texels_shared) {
        surface.texels_shared = 1;
        // Its copy stays as it is, for the workers that may read it.
        if (surface.texel_cache)
            surface.texel_cache->uncount(surface);
    }
    if (surface.texel_cache == this)
        uses.splice(uses.begin(), uses, surface.texel_use);
}

bool texel_cache_t::fits(const dd_surface_t& surface) const
{
    if (surface.texels_shared || surface.lost())
        return true;
    const uint64_t wanted = cost_of(size_t(surface.height()) << surface.row_shift());
    // The first test keeps the unsigned subtraction from wrapping when the copy shrinks.
    return wanted <= surface.texel_bytes || wanted - surface.texel_bytes <= all_copies.room();
}

dd_surface_t* texel_cache_t::oldest_except(const dd_surface_t* first, const dd_surface_t* second) const
{
    for (auto use = uses.rbegin(); use != uses.rend(); ++use)
        if (*use != first && *use != second)
            return *use;
    return nullptr;
}

void texel_cache_t::fill(dd_surface_t& surface)
{
    surface.prepare_texels();
    if (surface.texels_shared)
        return;
    const uint64_t bytes = cost_of(surface.texels.capacity());
    if (surface.texel_cache != this) {
        if (bytes == 0)
            return;
        uses.push_front(&surface);
        surface.texel_use = uses.begin();
        surface.texel_cache = this;
        surface.texel_bytes = 0;
    }
    // The surface's old share is replaced, not added to: a hold of 1,000 with 200 of it for this
    // copy becomes 1,100 when the copy takes 300.
    const uint64_t wanted = hold.amount() - surface.texel_bytes + bytes;
    if (!hold.resize(wanted))
        hold.force(wanted);
    surface.texel_bytes = bytes;
}

void texel_cache_t::give_back(dd_surface_t& surface)
{
    uncount(surface);
    // Swapping with an empty vector frees the memory; clear() would keep the capacity.
    std::vector<uint32_t>().swap(surface.texels);
    surface.texel_shift = 0;
    surface.texels_dirty = 1;
}

void texel_cache_t::uncount(dd_surface_t& surface)
{
    hold.resize(hold.amount() - surface.texel_bytes);
    uses.erase(surface.texel_use);
    surface.texel_cache = nullptr;
    surface.texel_bytes = 0;
}

} // namespace windows::win3d
