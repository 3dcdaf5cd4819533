#pragma once

#include "windows/gdi/region.h"
#include "windows/core/wintypes.h"

#include <algorithm>
#include <cstdint>

namespace windows {

// Each piece of `rect` inside a clip region's band words (null: none) and
// the bitmap's area: bands from the top, spans from the left. Pieces never
// overlap.
template <class Piece>
void for_each_clip_piece(const int32_t* bands, const wintypes::rect_t& rect, const wintypes::rect_t& area,
                         Piece piece)
{
    if (!bands)
        return;
    const wintypes::rect_t cut{std::max(rect.left, area.left), std::max(rect.top, area.top),
                               std::min(rect.right, area.right), std::min(rect.bottom, area.bottom)};
    if (cut.empty())
        return;
    for (const int32_t* band = bands; band[0] != rgn_t::band_end; band += 3 + 2 * band[2]) {
        const int32_t top = std::max(band[0], cut.top), bottom = std::min(band[1], cut.bottom);
        if (top >= bottom)
            continue;
        for (int32_t k = 0; k < band[2]; ++k) {
            const int32_t left = std::max(band[3 + 2 * k], cut.left), right = std::min(band[4 + 2 * k], cut.right);
            if (left < right)
                piece(wintypes::rect_t{left, top, right, bottom});
        }
    }
}

} // namespace windows
