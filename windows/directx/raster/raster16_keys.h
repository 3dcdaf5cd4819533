#pragma once

// The keys of the specialised rasterisers for RGB565 targets, each written
// once: the members of the line and triangle maps, and the fog members with
// the fog-free member each hands a triangle to when no pixel of it can be
// fogged. The fog-free target without a map entry of its own is drawn by
// its member only through that hand-off.

#include <algorithm>
#include <array>
#include <cstdint>

namespace windows::win3d::raster16 {

inline constexpr std::array<uint64_t, 59> triangle_keys = {
    0x1C400044085, 0x1C400051085, 0x1C400054085, 0x1C400057081, 0x1C400077000, 0x1C4005440E7, 0x1C4005510A7,
    0x1C4005510E7, 0x1C4005530E7, 0x1C4005531E7, 0x1C4005540E7, 0x1C4005570A3, 0x1C4005570A7, 0x1C4005570E3,
    0x1C4005570E7, 0x1C400D440E7, 0x1C400D510A7, 0x1C400D510E7, 0x1C400D530E7, 0x1C400D531E7, 0x1C400D540A7,
    0x1C400D540E7, 0x1C400D570A3, 0x1C400D570A7, 0x1C400D570E3, 0x1C400D570E7, 0x1C465043085, 0x1C465051085,
    0x1C465054085, 0x1C465057081, 0x1C465057085, 0x1C4655430E7, 0x1C4655430EF, 0x1C4655430F7, 0x1C4655430FB,
    0x1C4655430FF, 0x1C4655431E3, 0x1C4655431E7, 0x1C4655431EF, 0x1C4655431F7, 0x1C4655431FB, 0x1C4655431FF,
    0x1C4655440E7, 0x1C4655510A7, 0x1C4655510E7, 0x1C4655530E3, 0x1C4655540E7, 0x1C4655570A3, 0x1C4655570A7,
    0x1C4655570E3, 0x1C4655570E7, 0x1C465D530E3, 0x1C465D530E7, 0x1C465D531E3, 0x1C465D531E7, 0x1C465D540A7,
    0x1C465D540E3, 0x1C465D540E7, 0x1C465D570E3,
};

inline constexpr std::array<uint64_t, 2> line_keys = {0x1C465043081, 0x1C465043085};

// The member that fills spans with one packed colour and so never hands off.
inline constexpr uint64_t flat_fill_key = 0x1C400077000;

// Reached only from its fog member; a direct selection is reported missing.
inline constexpr uint64_t unlisted_fog_free_key = 0x1C4655430E3;

// A fog member's fog-free target is its own key without the fog bit.
constexpr uint64_t fog_free(uint64_t key) { return key & ~uint64_t(0x100); }

constexpr bool in_triangle_map(uint64_t key)
{
    return std::find(triangle_keys.begin(), triangle_keys.end(), key) != triangle_keys.end();
}

// Every fog member's target has a member, in the map or as the one unlisted.
static_assert(std::all_of(triangle_keys.begin(), triangle_keys.end(), [](uint64_t key) {
    return !(key & 0x100) || in_triangle_map(fog_free(key)) || fog_free(key) == unlisted_fog_free_key;
}));
static_assert(!in_triangle_map(unlisted_fog_free_key));
static_assert(std::is_sorted(triangle_keys.begin(), triangle_keys.end()));

} // namespace windows::win3d::raster16
