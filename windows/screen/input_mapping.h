#pragma once

// Host input in the emulated screen's terms: the lParam of a key message
// and the screen point under the host pointer.

#include "windows/core/wintypes.h"

#include <cmath>
#include <cstdint>

namespace windows {

// The lParam of a key message: the repeat count, the scan code's low seven
// bits, bit 7 of the scan code as the extended flag (bit 24), the Alt
// context (bit 29), the key's previous state (bit 30) and a release
// (bit 31).
constexpr uint32_t key_lparam(uint16_t repeat_count, uint8_t scan, bool alt, bool was_down, bool release)
{
    return uint32_t(repeat_count) | uint32_t(scan & 0x7F) << 16 | uint32_t(scan >> 7) << 24 |
           (alt ? 0x20000000u : 0) | (was_down ? 0x40000000u : 0) | (release ? 0x80000000u : 0);
}

// The screen point of a host pointer at fractions (fx, fy) of the frame,
// which shows `shown` of the screen: a cropped frame maps onto its area.
inline wintypes::point_t frame_point(const wintypes::rect_t& shown, float fx, float fy)
{
    return {shown.left + int32_t(std::floor(float(shown.right - shown.left) * fx + 0.5f)),
            shown.top + int32_t(std::floor(float(shown.bottom - shown.top) * fy + 0.5f))};
}

} // namespace windows
