#pragma once

#include "windows/core/wintypes.h"

#include <cstdint>
#include <cstddef>
#include <vector>

namespace windows {

// A set of pixels as horizontal bands, each a sorted list of spans; the
// update and visible regions of windows and every clip region are these.
//
// `bands` is one flat array of words, so that the drawing primitives walk a
// clip region with index arithmetic:
//     top, bottom (exclusive), count n >= 1, n pairs {left, right (exclusive)}
//     ... the next band ...
//     band_end (where the next band's top would stand)
// Bands rise in y and do not overlap; the spans of a band neither overlap
// nor touch. Equal neighbouring bands are never merged, so two regions of
// the same pixels may differ in their words and no caller compares them.
// An empty region has no words at all and `extent` is `nothing_bounds`,
// which lets the merges grow an extent by plain minimum and maximum; a
// non-empty region's extent is tight. A rectangle is exactly six words,
// which GetClipBox reports as SIMPLEREGION.
class rgn_t {
public:
    using rect_t = wintypes::rect_t;

    static constexpr int32_t band_end = 0x7FFFFFFF;
    static constexpr rect_t nothing_bounds{0x3FFFFFFF, 0x3FFFFFFF, -0x3FFFFFFF, -0x3FFFFFFF};
    // The words of a rectangle's region.
    static constexpr size_t simple_size = 6;

    rgn_t() = default;
    explicit rgn_t(const rect_t& rect) { set_rect(rect); }

    void set_rect(const rect_t& rect);
    void clear();
    void offset(int32_t dx, int32_t dy);

    bool empty() const { return bands.empty(); }
    // `extent`, or (0, 0, 0, 0) for an empty region.
    rect_t bounds() const { return empty() ? rect_t{} : extent; }
    bool contains(int32_t x, int32_t y) const;
    // The count word of the band holding row y (its pairs follow), or null.
    const int32_t* find_band(int32_t y) const;

    // Each returns the region itself. The other region may be this one.
    rgn_t& intersect_rect(const rect_t& rect);
    rgn_t& union_rect(const rect_t& rect);
    rgn_t& subtract_rect(const rect_t& rect);
    rgn_t& intersect_rgn(const rgn_t& other);
    rgn_t& union_rgn(const rgn_t& other);
    rgn_t& subtract_rgn(const rgn_t& other);

    // Prints the extent and the bands to standard output, for debugging.
    void dump() const;

    rect_t extent = nothing_bounds;
    std::vector<int32_t> bands;

private:
    enum class merge_t { intersect, unite, subtract };
    // Rebuilds the words from the old ones and another band list.
    void merge(merge_t kind, const int32_t* other);
};

} // namespace windows
