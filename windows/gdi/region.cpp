/*
 * Keeps a region as a flat list of horizontal bands and combines regions by walking two such lists
 * together. Bands run from top to bottom without overlap, the spans in a band from left to right,
 * and both are half-open; band_end closes the list, while an empty region has no words at all. The
 * set operations settle empty, disjoint or covering operands from the extents, then hand the rest
 * to merge(). It picks one of three band walks, which write through band_builder_t, and the
 * builder gathers the new extent as bands are added.
 */
#include "windows/gdi/region.h"

#include <algorithm>
#include <cstdio>

namespace windows {

namespace {

using rect_t = wintypes::rect_t;

// One band of an input list: [0] top, [1] bottom, [2] count, then pairs.
struct band_t {
    const int32_t* words;

    // The terminator stands where a top would, so test this before reading any other word of a
    // band.
    bool at_end() const { return words[0] == rgn_t::band_end; }
    int32_t top() const { return words[0]; }
    int32_t bottom() const { return words[1]; }
    int32_t count() const { return words[2]; }
    const int32_t* spans() const { return words + 3; }
    // Three header words and two per span: a band with two spans is 7 words long.
    band_t next() const { return {words + 3 + 2 * words[2]}; }
};

// Strict comparisons: rectangles that merely touch, such as 0-10 and 10-20, do not overlap.
bool overlap(const rect_t& a, const rect_t& b)
{
    return a.left < b.right && a.right > b.left && a.top < b.bottom && a.bottom > b.top;
}

// Appends output bands and keeps the extent of what stays.
class band_builder_t {
public:
    // Both are the caller's and must start out as an empty vector and nothing_bounds, which
    // include_band() takes as the sign of the first band.
    band_builder_t(std::vector<int32_t>& words, rect_t& bounds) : out(words), extent(bounds) {}

    void begin_band(int32_t top, int32_t bottom)
    {
        out.push_back(top);
        out.push_back(bottom);
        // The count is a placeholder until end_band() knows it. The position is kept as an index
        // because growing the vector can move its storage.
        out.push_back(0);
        spans_start = out.size();
    }
    void append_span(int32_t left, int32_t right)
    {
        out.push_back(left);
        out.push_back(right);
    }
    // A band that got no span is taken out again.
    void end_band()
    {
        const size_t pairs = (out.size() - spans_start) / 2;
        if (pairs == 0) {
            // The three header words go as well, so the band touches neither the list nor the
            // extent.
            out.resize(spans_start - 3);
            return;
        }
        // The count must be in place before include_band(), which uses it to find the last span.
        out[spans_start - 1] = int32_t(pairs);
        include_band(spans_start - 3);
    }
    void append_band(band_t band)
    {
        // The band must lie in an input list, not in the output, whose storage the insertion can
        // move. Bands that touch vertically are not joined even when their spans match, so one
        // area can have several band lists.
        const size_t start = out.size();
        out.insert(out.end(), band.words, band.next().words);
        include_band(start);
    }
    // [top, bottom) with the spans of `band`, when not empty.
    void append_band_range(int32_t top, int32_t bottom, band_t band)
    {
        if (top >= bottom)
            return;
        begin_band(top, bottom);
        out.insert(out.end(), band.spans(), band.spans() + 2 * band.count());
        end_band();
    }
    void finish()
    {
        // An empty result gets no terminator, which leaves it the same as a cleared region.
        if (!out.empty())
            out.push_back(rgn_t::band_end);
    }

    // Walks both span lists once, moving on whichever span ends first. For 0-10 against 2-4 and
    // 8-12 it writes 2-4, then 8-10.
    void intersect_spans(band_t p, band_t q)
    {
        const int32_t* a = p.spans();
        const int32_t* const a_end = a + 2 * p.count();
        const int32_t* b = q.spans();
        const int32_t* const b_end = b + 2 * q.count();
        while (a < a_end) {
            while (b < b_end && b[1] <= a[0])
                b += 2;
            if (b == b_end)
                return;
            if (b[0] < a[1]) {
                const int32_t right = std::min(a[1], b[1]);
                append_span(std::max(a[0], b[0]), right);
                // When both spans end at the same x, both lists move on.
                const bool a_done = a[1] == right;
                if (b[1] == right)
                    b += 2;
                if (a_done)
                    a += 2;
            } else {
                a += 2;
            }
        }
    }
    // Touching spans join into one.
    void union_spans(band_t p, band_t q)
    {
        const int32_t* a = p.spans();
        const int32_t* const a_end = a + 2 * p.count();
        const int32_t* b = q.spans();
        const int32_t* const b_end = b + 2 * q.count();
        // Takes the span with the smaller left edge from either list, a's on a tie. At least one
        // list must have a span left.
        auto take_lowest = [&]() {
            const int32_t* lowest = (b == b_end || (a < a_end && a[0] <= b[0])) ? a : b;
            (lowest == a ? a : b) += 2;
            return lowest;
        };
        // Needs no check, since end_band() lets no band without spans into a list.
        const int32_t* first = take_lowest();
        int32_t left = first[0];
        int32_t right = first[1];
        while (a < a_end || b < b_end) {
            const int32_t* span = take_lowest();
            // The <= joins touching spans: 0-4 and 4-9 become 0-9. The max keeps the right edge
            // when the new span lies inside the current one.
            if (span[0] <= right) {
                right = std::max(right, span[1]);
                continue;
            }
            append_span(left, right);
            left = span[0];
            right = span[1];
        }
        append_span(left, right);
    }
    // For each span of p, x is the left edge of the part not yet decided. Taking 2-4 and 6-12 from
    // 0-10 writes 0-2, then 4-6.
    void subtract_spans(band_t p, band_t q)
    {
        const int32_t* a = p.spans();
        const int32_t* const a_end = a + 2 * p.count();
        const int32_t* b = q.spans();
        const int32_t* const b_end = b + 2 * q.count();
        for (; a < a_end; a += 2) {
            int32_t x = a[0];
            while (b < b_end && b[1] <= x)
                b += 2;
            if (b == b_end || b[0] >= a[1]) {
                append_span(a[0], a[1]);
                continue;
            }
            for (;;) {
                if (x < b[0])
                    append_span(x, b[0]);
                x = b[1];
                // b stays where it is here, because the same span may also cut into the next span
                // of a.
                if (a[1] <= b[1])
                    break;
                b += 2;
                if (b == b_end || b[0] >= a[1]) {
                    append_span(x, a[1]);
                    break;
                }
            }
        }
    }

    // The span operation is a template argument, so the three walks share this band framing. An
    // operation that writes no span leaves no band behind.
    template <void (band_builder_t::*spans)(band_t, band_t)>
    void write_combined(int32_t top, int32_t bottom, band_t a, band_t b)
    {
        if (top >= bottom)
            return;
        begin_band(top, bottom);
        (this->*spans)(a, b);
        end_band();
    }

private:
    void include_band(size_t start)
    {
        const band_t band{out.data() + start};
        // Spans are sorted, so the first left and the last right edge bound the band.
        extent.left = std::min(extent.left, band.spans()[0]);
        extent.right = std::max(extent.right, band.spans()[2 * band.count() - 1]);
        // Bands arrive from top to bottom: the first one sets the top, and each later one moves
        // the bottom down.
        if (extent.top == rgn_t::nothing_bounds.top)
            extent.top = band.top();
        extent.bottom = band.bottom();
    }

    std::vector<int32_t>& out;
    rect_t& extent;
    size_t spans_start = 0;
};

// Bands left over in one list when the other runs out are dropped, as no row of theirs is shared.
void merge_intersect(band_builder_t& out, band_t a, band_t b)
{
    while (!a.at_end() && !b.at_end()) {
        if (a.top() >= b.bottom()) {
            b = b.next();
        } else if (b.top() >= a.bottom()) {
            a = a.next();
        } else {
            // The shared rows end with the shorter band, and only a band that ends there moves on.
            // For a at 0-10 and b at 5-20, rows 5-10 are written and b stays for a's next band.
            const int32_t bottom = std::min(a.bottom(), b.bottom());
            out.write_combined<&band_builder_t::intersect_spans>(std::max(a.top(), b.top()), bottom, a, b);
            const bool a_done = a.bottom() == bottom;
            if (b.bottom() == bottom)
                b = b.next();
            if (a_done)
                a = a.next();
        }
    }
}

// Rows that only one operand covers carry that operand's spans alone, also
// across a vertical gap in the other.
void merge_union(band_builder_t& out, band_t a, band_t b)
{
    while (!a.at_end() && !b.at_end()) {
        if (b.bottom() <= a.top()) {
            out.append_band(b);
            b = b.next();
            continue;
        }
        if (a.bottom() <= b.top()) {
            out.append_band(a);
            a = a.next();
            continue;
        }
        // y is the first shared row. At most one of the next two calls writes anything, for the
        // band that starts higher.
        int32_t y = std::max(a.top(), b.top());
        out.append_band_range(b.top(), y, b);
        out.append_band_range(a.top(), y, a);
        // On each pass both bands cover row y and all rows above it are written. With a at 0-10
        // and b at 2-4 and 6-8, the output is 0-2 from a, 2-4 from both, 4-6 from a, 6-8 from both
        // and 8-10 from a.
        for (;;) {
            const int32_t bottom = std::min(a.bottom(), b.bottom());
            out.write_combined<&band_builder_t::union_spans>(y, bottom, a, b);
            if (b.bottom() == bottom) {
                const band_t next_b = b.next();
                // When both bands end together this test holds too, since next_b cannot start
                // above b's bottom; the range is then empty and both lists move on.
                if (next_b.at_end() || next_b.top() >= a.bottom()) {
                    out.append_band_range(bottom, a.bottom(), a);
                    a = a.next();
                    b = next_b;
                    break;
                }
                b = next_b;
                out.append_band_range(bottom, next_b.top(), a);
                y = next_b.top();
            } else {
                const band_t next_a = a.next();
                // The mirror case: b reaches further down, so it fills the gap up to a's next
                // band, or its own remaining rows.
                if (!next_a.at_end() && next_a.top() < b.bottom()) {
                    a = next_a;
                    out.append_band_range(bottom, next_a.top(), b);
                    y = next_a.top();
                } else {
                    out.append_band_range(bottom, b.bottom(), b);
                    b = b.next();
                    a = next_a;
                    break;
                }
            }
        }
    }
    // At most one of these two loops finds bands left.
    for (; !a.at_end(); a = a.next())
        out.append_band(a);
    for (; !b.at_end(); b = b.next())
        out.append_band(b);
}

// A minus B. At the head of each round y is a's top: every round ends by
// moving a on.
void merge_subtract(band_builder_t& out, band_t a, band_t b)
{
    while (!a.at_end()) {
        if (b.at_end()) {
            for (; !a.at_end(); a = a.next())
                out.append_band(a);
            return;
        }
        int32_t y = a.top();
        // This band of b ends above a, and so above all later bands of a, and is finished with.
        if (y >= b.bottom()) {
            b = b.next();
            continue;
        }
        if (b.top() >= a.bottom()) {
            out.append_band(a);
            a = a.next();
            continue;
        }
        // Cuts one band of a by every band of b that meets it. With a at 0-10 and b at 4-6, rows
        // 0-4 and 6-10 keep a's spans and rows 4-6 get the difference.
        for (;;) {
            if (y < b.top()) {
                out.append_band_range(y, b.top(), a);
                y = b.top();
            }
            out.write_combined<&band_builder_t::subtract_spans>(y, std::min(a.bottom(), b.bottom()), a, b);
            y = b.bottom();
            // b is kept when it reaches a's bottom or beyond, because it may still cover rows of
            // a's next band.
            if (a.bottom() <= b.bottom()) {
                a = a.next();
                break;
            }
            b = b.next();
            if (b.at_end() || b.top() >= a.bottom()) {
                out.append_band_range(y, a.bottom(), a);
                a = a.next();
                break;
            }
        }
    }
}

} // namespace

void rgn_t::set_rect(const rect_t& rect)
{
    // Storing a rectangle without area would break the rule that every band has rows and every
    // span has width.
    if (rect.empty()) {
        clear();
        return;
    }
    extent = rect;
    bands.assign({rect.top, rect.bottom, 1, rect.left, rect.right, band_end});
}

void rgn_t::clear()
{
    // List and extent change together; merge() starts from the same pair, so an empty result
    // equals a cleared region.
    bands.clear();
    extent = nothing_bounds;
}

void rgn_t::offset(int32_t dx, int32_t dy)
{
    if (empty())
        return;
    extent = {extent.left + dx, extent.top + dy, extent.right + dx, extent.bottom + dy};
    // Equal shifts keep the order of bands and spans, so the list is changed in place. The count
    // word must be stepped over, not shifted, and no moved top may equal band_end.
    for (size_t at = 0; bands[at] != band_end;) {
        bands[at] += dy;
        bands[at + 1] += dy;
        const size_t count = size_t(bands[at + 2]);
        for (size_t k = 0; k < 2 * count; ++k)
            bands[at + 3 + k] += dx;
        at += 3 + 2 * count;
    }
}

bool rgn_t::contains(int32_t x, int32_t y) const
{
    if (x < extent.left || x >= extent.right || y < extent.top || y >= extent.bottom)
        return false;
    const int32_t* band = find_band(y);
    if (!band)
        return false;
    // find_band() returns a pointer to the count word, so span k has its edges at 1 + 2k and 2 +
    // 2k.
    for (int32_t k = 0; k < band[0]; ++k) {
        // Spans are sorted: once one starts to the right of x, no later one can hold it.
        if (band[1 + 2 * k] > x)
            return false;
        if (x < band[2 + 2 * k])
            return true;
    }
    return false;
}

const int32_t* rgn_t::find_band(int32_t y) const
{
    if (empty())
        return nullptr;
    // Stops at the first band that starts below y. A y in a gap between bands therefore gives
    // null.
    for (band_t band{bands.data()}; !band.at_end() && band.top() <= y; band = band.next()) {
        if (band.bottom() > y)
            return band.words + 2;
    }
    return nullptr;
}

// Built apart and swapped in, so that a region stays whole when memory
// runs out in the middle.
void rgn_t::merge(merge_t kind, const int32_t* other)
{
    std::vector<int32_t> built;
    rect_t built_extent = nothing_bounds;
    band_builder_t out(built, built_extent);
    // Neither operand may be empty: the walks read the first word of each list at once, and an
    // empty region has none. The callers deal with those cases first.
    const band_t a{bands.data()};
    const band_t b{other};
    switch (kind) {
    case merge_t::intersect:
        merge_intersect(out, a, b);
        break;
    case merge_t::unite:
        merge_union(out, a, b);
        break;
    case merge_t::subtract:
        merge_subtract(out, a, b);
        break;
    }
    out.finish();
    // Only now may the old list go, since the walk was reading it through a.
    bands.swap(built);
    extent = built_extent;
}

rgn_t& rgn_t::intersect_rect(const rect_t& rect)
{
    if (empty())
        return *this;
    // Overlapping extents do not promise a shared pixel; the merge can still come out empty.
    if (rect.empty() || !overlap(extent, rect)) {
        clear();
        return *this;
    }
    // The rectangle as a list of one band with one span, needed only while merge() runs.
    const int32_t words[] = {rect.top, rect.bottom, 1, rect.left, rect.right, band_end};
    merge(merge_t::intersect, words);
    return *this;
}

rgn_t& rgn_t::union_rect(const rect_t& rect)
{
    if (rect.empty())
        return *this;
    if (empty()) {
        set_rect(rect);
        return *this;
    }
    const int32_t words[] = {rect.top, rect.bottom, 1, rect.left, rect.right, band_end};
    merge(merge_t::unite, words);
    return *this;
}

rgn_t& rgn_t::subtract_rect(const rect_t& rect)
{
    if (empty() || rect.empty())
        return *this;
    // A rectangle that covers the extent covers every span, so no walk is needed.
    if (rect.left <= extent.left && rect.right >= extent.right && rect.top <= extent.top &&
        rect.bottom >= extent.bottom) {
        clear();
        return *this;
    }
    const int32_t words[] = {rect.top, rect.bottom, 1, rect.left, rect.right, band_end};
    merge(merge_t::subtract, words);
    return *this;
}

rgn_t& rgn_t::intersect_rgn(const rgn_t& other)
{
    // A region intersected with itself stays as it is.
    if (empty() || &other == this)
        return *this;
    if (other.empty() || !overlap(extent, other.extent)) {
        clear();
        return *this;
    }
    merge(merge_t::intersect, other.bands.data());
    return *this;
}

rgn_t& rgn_t::union_rgn(const rgn_t& other)
{
    if (other.empty() || &other == this)
        return *this;
    // merge() cannot take an empty left operand, so the other region is copied whole.
    if (empty()) {
        *this = other;
        return *this;
    }
    merge(merge_t::unite, other.bands.data());
    return *this;
}

rgn_t& rgn_t::subtract_rgn(const rgn_t& other)
{
    // Unlike in the other two operations, the same region on both sides leaves nothing.
    if (&other == this) {
        clear();
        return *this;
    }
    if (empty() || other.empty())
        return *this;
    merge(merge_t::subtract, other.bands.data());
    return *this;
}

void rgn_t::dump() const
{
    // Prints the extent, then one line per band with its rows and spans.
    std::printf("[X:%d-%d, Y:%d-%d]\n", extent.left, extent.right, extent.top, extent.bottom);
    if (empty()) {
        std::printf("  (empty)\n");
        return;
    }
    for (band_t band{bands.data()}; !band.at_end(); band = band.next()) {
        std::printf("  (%d-%d): ", band.top(), band.bottom());
        for (int32_t k = 0; k < band.count(); ++k)
            std::printf("(%d-%d)", band.spans()[2 * k], band.spans()[2 * k + 1]);
        std::printf("\n");
    }
}

} // namespace windows
