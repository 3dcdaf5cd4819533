#pragma once

// The keys of the specialised rasterisers for 32-bit targets, each written
// once: the members of the line and triangle maps, and the fog members,
// each of which hands a triangle that no pixel of can be fogged to its key
// without fog. The fog-free target without a map entry of its own is drawn
// by its member only through that hand-off.

#include "windows/directx/raster/raster_stages.h"
#include "windows/directx/raster_key.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace windows::win3d::raster32 {

inline constexpr std::array<uint64_t, 44> triangle_keys = {
    0x4465077001,  0x4465577023,  0x4465577063,  0x446557707B,  0x14400073005, 0x14400543067, 0x14400573067,
    0x14425543067, 0x1442554307F, 0x14425573067, 0x1442557307F, 0x14425577063, 0x14465043005, 0x14465543067,
    0x1446554307F, 0x1446554707B, 0x14465573067, 0x1446557307F, 0x1446557707B, 0x1C400073005, 0x1C400573067,
    0x1C425573067, 0x1C42557307F, 0x1C425577063, 0x1C465043005, 0x1C465047001, 0x1C465073005, 0x1C465077001,
    0x1C465543067, 0x1C46554306F, 0x1C465543077, 0x1C46554307B, 0x1C46554307F, 0x1C465543163, 0x1C465543167,
    0x1C46554316F, 0x1C465543177, 0x1C46554317B, 0x1C46554317F, 0x1C465547023, 0x1C465573067, 0x1C46557307F,
    0x1C465577023, 0x1C46597307F,
};

inline constexpr std::array<uint64_t, 3> line_keys = {0x4400073005, 0x1C465043001, 0x1C465043005};

// Reached only from its fog member; a direct selection is reported missing.
inline constexpr uint64_t unlisted_fog_free_key = 0x1C465543063;

// The key whose body draws a member. An untextured body reads neither the
// specular word nor texture coordinates, so its format keeps only position
// and diffuse, which lie alike in every listed format; keys that differ in
// nothing else share one body.
constexpr uint64_t same_code(uint64_t key)
{
    key = raster::effective_key(key);
    if (!(key & key_bit::textured))
        key &= ~(uint64_t(0x80 | 0xF00) << 32);
    return key;
}

constexpr bool in_triangle_map(uint64_t key)
{
    return std::find(triangle_keys.begin(), triangle_keys.end(), key) != triangle_keys.end();
}

// Every fog member's target has a member, in the map or as the one unlisted.
static_assert(std::all_of(triangle_keys.begin(), triangle_keys.end(), [](uint64_t key) {
    const uint64_t target = key & ~key_bit::fog;
    return !(key & key_bit::fog) || in_triangle_map(target) || target == unlisted_fog_free_key;
}));
static_assert(!in_triangle_map(unlisted_fog_free_key));
static_assert(std::is_sorted(triangle_keys.begin(), triangle_keys.end()));
// Every member shades with Gouraud colour and none dithers.
static_assert(std::all_of(triangle_keys.begin(), triangle_keys.end(), [](uint64_t key) {
    return (key & key_bit::gouraud) && !(key & key_bit::dither);
}));
static_assert(std::all_of(line_keys.begin(), line_keys.end(), [](uint64_t key) {
    return (key & key_bit::gouraud) && !(key & (key_bit::dither | key_bit::textured | key_bit::fog));
}));

} // namespace windows::win3d::raster32
