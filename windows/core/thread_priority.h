#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

namespace windows {

// Base priority by priority class (process_t::priority_class_t) and by the
// thread's relative priority, -3 to +3. Real-time values above 15 take no
// boost and are clamped, so real-time threads all run at 15.
inline constexpr std::array<std::array<int32_t, 7>, 6> priority_table{{
    {1, 2, 3, 4, 5, 6, 15},
    {1, 4, 5, 6, 7, 8, 15},
    {1, 6, 7, 8, 9, 10, 15},
    {1, 8, 9, 10, 11, 12, 15},
    {1, 11, 12, 13, 14, 15, 15},
    {16, 22, 23, 24, 25, 26, 31},
}};

inline constexpr int32_t highest_level = 15;

// The ready list of a thread: its base priority plus the boost below 16,
// clamped to 0..15.
constexpr int32_t priority_level(uint8_t priority_class, int32_t relative_priority, int32_t boost)
{
    const size_t row = std::min<size_t>(priority_class, priority_table.size() - 1);
    int32_t base = priority_table[row][size_t(std::clamp(relative_priority, -3, 3) + 3)];
    if (base <= highest_level)
        base += boost;
    return std::clamp(base, 0, highest_level);
}

} // namespace windows
