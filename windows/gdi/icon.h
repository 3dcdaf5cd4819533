#pragma once

#include "lib/bitmap.h"
#include "windows/gdi/bitmap.h"
#include "windows/core/wintypes.h"

#include <cstdint>
#include <list>
#include <map>
#include <utility>

namespace windows {

// An icon or cursor: a 1-bpp mask and an optional colour bitmap, with a
// cache of its 32-bit ARGB renderings. With `color` the mask is the AND
// mask of the same size; without it the mask is double height, the AND
// mask above the XOR mask (seen top-down).
//
// The renderings of all icons share one budget: past it the least recently
// asked for are dropped, and made again, the same, when next asked for. So
// a program asking for thousands of sizes costs the budget, not a rendering
// per size.
class icon_t : public gdiobj_t {
public:
    static constexpr uint8_t handle_type = 26;
    // The largest side the loaders make, and of the renderings kept in the
    // cache: a larger one is scaled piece by piece as it is drawn.
    static constexpr uint32_t max_side = 256;
    // The bytes the renderings of all icons may hold, pixels and
    // bookkeeping: 63 renderings of max_side, nearly 4,000 of 32 x 32.
    static constexpr uint64_t rendering_budget = 16u << 20;

    struct rendering_t {
        zul::argb_bitmap_t image;
        // Its place in the recency list that all icons share.
        std::list<std::pair<icon_t*, uint64_t>>::iterator use;
    };

    // The icon takes over the bitmaps' creation references: the slots keep
    // them open for as long as the icon lives.
    icon_t(handle_table_t& owner, const live_handle_t<bitmap_t>& color_bitmap,
           const live_handle_t<bitmap_t>& mask_bitmap, bool is_shared, wintypes::point_t hot);
    // The renderings go first, then the mask, then the colour bitmap.
    ~icon_t() override;

    zul::string_t<char> describe(uint32_t handle_value) const override;

    // The logical size: the mask's, halved in height without a colour
    // bitmap.
    uint32_t width() const;
    uint32_t height() const;
    // The icon rendered at a size, from the cache when it is there; a size
    // of 0 gives an image without pixels. The image stays valid until a
    // rendering is next made, of any icon, or the icon ends. Drawing asks
    // for sizes up to max_side only.
    const zul::argb_bitmap_t& get_image(uint32_t image_width, uint32_t image_height);
    // Keeps `image` as the rendering at its size, in place of one made.
    void put_image(zul::argb_bitmap_t image);
    const std::map<uint64_t, rendering_t>& renderings() const { return images; }
    // What the renderings of all icons hold now, at most rendering_budget
    // but for the one last made when it alone is larger.
    static uint64_t rendering_bytes();
    static uint64_t image_key(uint32_t image_width, uint32_t image_height)
    {
        return uint64_t{image_width} << 32 | image_height;
    }
    // The rendering at the logical size: alpha FFh where the AND bit is 0,
    // the colour from the colour bitmap or the XOR bit.
    zul::argb_bitmap_t make_image();

    handle_allocation_t<bitmap_t> color;
    handle_allocation_t<bitmap_t> mask;
    uint8_t shared;
    // Nothing to draw: a mask-only cursor whose AND half is all ones and
    // XOR half all zeros.
    uint8_t blank = 0;
    wintypes::point_t hotspot;

private:
    bool compute_blank() const;
    // Puts a rendering first in the recency list, dropping the least
    // recently used past the budget but never this one.
    std::map<uint64_t, rendering_t>::iterator keep(uint64_t key, zul::argb_bitmap_t image);
    void touch(rendering_t& rendering);
    void drop(std::map<uint64_t, rendering_t>::iterator rendering);

    // Keyed by image_key.
    std::map<uint64_t, rendering_t> images;
};

// Resamples by area averaging over 16.16 footprints, each channel at most
// 255; equal sizes copy.
void scale_image(const zul::argb_bitmap_t& source, zul::argb_bitmap_t& destination);
// The piece of `source` resampled to full_width x full_height whose
// top-left pixel is (left, top), at the destination's size.
void scale_image_piece(const zul::argb_bitmap_t& source, uint32_t full_width, uint32_t full_height, uint32_t left,
                       uint32_t top, zul::argb_bitmap_t& destination);

} // namespace windows
