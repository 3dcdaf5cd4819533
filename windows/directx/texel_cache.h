#pragma once

// The full-colour copies of the textures one renderer draws. A texture is
// decoded once per change into A8R8G8B8 rows of a power of two, which may
// take four times the bytes of its pixels (an RGB565 texture 513 texels
// wide keeps 1,024 texels a row): a program drawing with thousands of
// textures would have the host keep gigabytes. So the copies of every
// renderer of the process share one budget; past it a renderer gives back
// the copies of its least recently drawn textures, which are decoded again,
// the same, when next drawn.
//
// The cache lives on the emulation thread. What the render workers may
// read the renderer guards: it gives a copy back only while its workers
// are idle, and never the texture it binds or has bound. A texture that two
// renderers have bound may be read by the other's workers at any time, so
// it is no longer counted, and never given back, by either.

#include "lib/shared_budget.h"

#include <cstdint>
#include <list>

namespace windows {
class dd_surface_t;
}

namespace windows::win3d {

class texel_cache_t {
public:
    // The bytes the copies of all renderers may hold together, far above
    // the few dozen MB the games draw with: 42 textures of 1,024 x 768.
    static constexpr uint64_t budget = uint64_t(128) << 20;

    texel_cache_t();
    // Gives back every copy it counts; the renderer's workers have ended.
    ~texel_cache_t();
    texel_cache_t(const texel_cache_t&) = delete;
    texel_cache_t& operator=(const texel_cache_t&) = delete;

    // What the copies of every renderer of the process hold now.
    static uint64_t held_bytes();

    // `surface` is bound: it becomes the most recently drawn, and a texture
    // another renderer has bound is shared from now on.
    void bind(dd_surface_t& surface);
    // Whether filling the copy of `surface` stays within the budget.
    bool fits(const dd_surface_t& surface) const;
    // The least recently drawn copy this cache counts other than the two
    // given, or null.
    dd_surface_t* oldest_except(const dd_surface_t* first, const dd_surface_t* second) const;
    // Refills the copy from the pixels when it is out of date and counts
    // it, past the budget when room could not be made.
    void fill(dd_surface_t& surface);
    // Frees the copy, to be made again when the texture is next bound; a
    // surface that ends gives its copy back this way too.
    void give_back(dd_surface_t& surface);

private:
    // Stops counting the copy of `surface`, which keeps its texels.
    void uncount(dd_surface_t& surface);

    // This cache's mark in the surfaces it has bound.
    const uint64_t serial;
    // Most recently drawn first.
    std::list<dd_surface_t*> uses;
    zul::shared_budget_t::hold_t hold;
};

} // namespace windows::win3d
