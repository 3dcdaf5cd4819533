// The five filling primitives at every depth against a per-pixel model of
// their rules: random surfaces (top-down and bottom-up, odd strides, stored
// bit counts between the depths), clip regions, origins, anchors and
// colours. The whole pixel memory is compared, with guard bytes past it.

#include "tests/windows/gdi/surface_fixture.h"

#include <optional>
#include <random>
#include <string>

namespace windows_test {
namespace {

// The model's own reading of a surface: pixel x of a row at bit x * depth
// from the top of the row's first byte, little-endian above 8 bits.
struct model_t {
    // The pixel memory followed by its guard bytes, so a write past the last row shows up as a
    // difference too.
    std::vector<uint8_t> bytes;
    uint32_t width, height, stride, depth;
    bool top_down;
    // The colour table, which value_of() consults at 8 bits and below.
    std::vector<uint32_t> colors;

    // Rows of a bottom-up surface are stored last first: with height 4, row 0 is stored row 3. The
    // result counts bits from the start of the memory, and callers divide by 8 to get the byte.
    size_t bit_of(uint32_t x, uint32_t y) const
    {
        const uint32_t stored_row = top_down ? y : height - 1 - y;
        return size_t(stored_row) * stride * 8 + size_t(x) * depth;
    }
    // Below 8 bits the pixel is collected from its highest bit down. At depth 4, pixel 1 starts at
    // bit 4, so it is the low nibble of byte 0.
    uint32_t get(uint32_t x, uint32_t y) const
    {
        uint32_t value = 0;
        const size_t bit = bit_of(x, y);
        if (depth < 8) {
            for (uint32_t k = 0; k < depth; ++k)
                value = value << 1 | ((bytes[(bit + k) / 8] >> (7 - (bit + k) % 8)) & 1);
            return value;
        }
        for (uint32_t k = 0; k < depth / 8; ++k)
            value |= uint32_t(bytes[bit / 8 + k]) << (8 * k);
        return value;
    }
    // The counterpart of get(). It changes exactly depth bits and leaves neighbours in the same
    // byte alone. Higher bits of the value are dropped, which the focus case relies on when it
    // passes an inverted pixel.
    void set(uint32_t x, uint32_t y, uint32_t value)
    {
        const size_t bit = bit_of(x, y);
        if (depth < 8) {
            for (uint32_t k = 0; k < depth; ++k) {
                const uint8_t mask = uint8_t(0x80 >> ((bit + k) % 8));
                const bool on = (value >> (depth - 1 - k)) & 1;
                bytes[(bit + k) / 8] = uint8_t(on ? bytes[(bit + k) / 8] | mask : bytes[(bit + k) / 8] & ~mask);
            }
            return;
        }
        for (uint32_t k = 0; k < depth / 8; ++k)
            bytes[bit / 8 + k] = uint8_t(value >> (8 * k));
    }
    // Turns a 32-bit colour into the stored pixel value. An empty table gives index 0, and the top
    // byte is ignored except at 32 bits, where the colour is stored whole.
    uint32_t value_of(uint32_t color) const
    {
        if (depth <= 8) {
            // Larger than the greatest possible distance, 3 * 255 * 255 = 195075, so the first
            // entry is always taken at the start.
            int best = 1 << 30;
            uint32_t index = 0;
            for (uint32_t i = 0; i < colors.size(); ++i) {
                int distance = 0;
                for (int shift = 0; shift < 24; shift += 8) {
                    const int d = int((color >> shift) & 0xFF) - int((colors[i] >> shift) & 0xFF);
                    distance += d * d;
                }
                // The strict comparison keeps the first of several equally near entries. The
                // random tables contain duplicates that would expose another choice.
                if (distance < best) {
                    best = distance;
                    index = i;
                }
            }
            return index & ((1u << depth) - 1);
        }
        if (depth == 16) {
            const uint32_t red = (color >> 16) & 0xFF, green = (color >> 8) & 0xFF, blue = color & 0xFF;
            // For example, 0x804020 gives 16 << 11 | 16 << 5 | 4, which is 0x8204.
            return (red >> 3) << 11 | (green >> 2) << 5 | (blue >> 3);
        }
        return depth == 24 ? color & 0xFFFFFF : color;
    }
};

// The random choices of the current round. The clip is kept as the plain list of rectangles, so
// that drawable() can answer without the region code that the primitives depend on.
struct scene_t {
    int32_t width, height;
    uint16_t bit_count;
    // The depth that pixels are really stored at, rounded from bit_count, which is the value the
    // bitmap is created with.
    uint32_t depth;
    std::vector<uint32_t> colors;
    std::vector<rect_t> clip;
    point_t origin;
};

// Both ends are included, and low must not be greater than high.
int32_t pick(std::mt19937& random, int32_t low, int32_t high)
{
    return std::uniform_int_distribution<int32_t>(low, high)(random);
}

rect_t random_rect(std::mt19937& random, int32_t width, int32_t height)
{
    // Often reaching past the surface, sometimes inverted.
    rect_t rect{pick(random, -4, width + 2), pick(random, -4, height + 2), pick(random, -4, width + 4),
                pick(random, -4, height + 4)};
    // About one rectangle in six keeps its corners as drawn, so it may be inverted in either
    // direction. The others are sorted but can still be empty.
    if (random() % 6 != 0) {
        if (rect.left > rect.right)
            std::swap(rect.left, rect.right);
        if (rect.top > rect.bottom)
            std::swap(rect.top, rect.bottom);
    }
    return rect;
}

// All 32 bits are random, so the top byte varies as well and shows at which depths it counts.
uint32_t random_color(std::mt19937& random) { return uint32_t(random()); }

// Runs the real primitives and the model side by side for one bit count. prepare() builds both
// from the same random bytes. A test then paints the model through for_pixels(), calls the
// primitive on the DC, and lets expect_model() compare the two memories.
class fill_model_test : public surface_fixture_t, public ::testing::WithParamInterface<uint16_t> {
protected:
    // A surface of the parameter's bit count with random pixels, a region of
    // up to three rectangles (not always inside the surface: a stale clip
    // must not let a write out) and an origin.
    void prepare(std::mt19937& random)
    {
        scene.bit_count = GetParam();
        scene.depth = windows::round_bpp(scene.bit_count);
        scene.width = pick(random, 1, 75);
        scene.height = pick(random, 1, 9);
        scene.colors.clear();
        if (scene.depth <= 8) {
            // One table in four is too short, with 0 to 2 entries, to cover the empty table and
            // colours with few candidates.
            const uint32_t entries = random() % 4 == 0 ? uint32_t(random() % 3) : 1u << scene.bit_count;
            // One entry in five repeats its predecessor, which creates ties for the nearest-colour
            // search.
            for (uint32_t k = 0; k < entries; ++k)
                scene.colors.push_back(random() % 5 == 0 && k > 0 ? scene.colors[k - 1] : random_color(random));
        }
        const bool top_down = random() % 2 == 0;
        const uint32_t stride = uint32_t(windows::row_stride(uint32_t(scene.width), scene.bit_count));
        std::vector<uint8_t> pixels(size_t(stride) * uint32_t(scene.height));
        for (uint8_t& byte : pixels)
            byte = uint8_t(random());
        bitmap = make_bitmap(scene.width, top_down ? -scene.height : scene.height, scene.bit_count, scene.colors,
                             pixels);
        dc_t& target = draw_on(bitmap);
        scene.clip.clear();
        // Drops the clip left by draw_on(). If no rectangle follows, the region stays empty and
        // nothing is drawable in this round.
        target.clip.object()->clear();
        for (int k = pick(random, 0, 3); k > 0; --k) {
            scene.clip.push_back(random_rect(random, scene.width + 6, scene.height + 6));
            target.clip.object()->union_rect(scene.clip.back());
        }
        scene.origin = {pick(random, -5, 5), pick(random, -3, 3)};
        target.origin = scene.origin;
        // The copy is taken from the bitmap's own memory, guard bytes included, and must come
        // before any drawing, as it is the common starting point.
        model = {memory_of(*bitmap.object()), uint32_t(scene.width), uint32_t(scene.height), stride, scene.depth,
                 top_down, scene.colors};
    }

    // The surface bounds are tested first because clip rectangles may reach outside them. The
    // region is a union, so one rectangle containing the pixel is enough. Right and bottom are
    // exclusive.
    bool drawable(int32_t x, int32_t y) const
    {
        if (x < 0 || y < 0 || x >= scene.width || y >= scene.height)
            return false;
        for (const rect_t& rect : scene.clip)
            if (!rect.empty() && x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom)
                return true;
        return false;
    }
    // Calls `paint(x, y)` for the drawable pixels of the rectangle moved by
    // the origin; the moved rectangle.
    template <class Paint>
    rect_t for_pixels(const rect_t& logical, Paint paint)
    {
        // Moved but not clipped: edges, dot phase and gradient steps are measured from the full
        // rectangle, even where part of it is cut off.
        const rect_t r{logical.left + scene.origin.x, logical.top + scene.origin.y, logical.right + scene.origin.x,
                       logical.bottom + scene.origin.y};
        if (logical.empty())
            return r;
        for (int32_t y = r.top; y < r.bottom; ++y)
            for (int32_t x = r.left; x < r.right; ++x)
                if (drawable(x, y))
                    paint(x, y, r);
        return r;
    }

    void expect_model(const char* operation)
    {
        const std::vector<uint8_t> actual = memory_of(*bitmap.object());
        // The sizes have to agree before the loop indexes both vectors.
        ASSERT_EQ(actual.size(), model.bytes.size());
        // Comparing byte by byte names the first difference, and an index at or above the printed
        // size lies in the guard bytes.
        for (size_t k = 0; k < actual.size(); ++k)
            ASSERT_EQ(int(actual[k]), int(model.bytes[k]))
                << operation << ": byte " << k << " of " << model.bytes.size() - guard_size << ", "
                << scene.width << "x" << scene.height << " at " << scene.bit_count << " bits";
        // The flag is expected even if the rectangle was empty or fully clipped, so callers must
        // set it to 0 before drawing.
        EXPECT_EQ(bitmap->changed, 1);
    }

    scene_t scene;
    model_t model;
    live_handle_t<bitmap_t> bitmap;
};

TEST_P(fill_model_test, every_primitive_writes_its_pixels_and_nothing_else)
{
    // A fixed seed for each bit count, so a failing round comes up again on the next run with the
    // same standard library.
    std::mt19937 random(61 + GetParam());
    for (int round = 0; round < 300; ++round) {
        prepare(random);
        dc_t& target = *dc.object();
        const rect_t rect = random_rect(random, scene.width, scene.height);
        const uint32_t first = random_color(random), second = random_color(random);
        bitmap->changed = 0;
        // 300 rounds over five primitives give each of them 60 random surfaces.
        switch (round % 5) {
        case 0: {
            const uint32_t value = model.value_of(first);
            for_pixels(rect, [&](int32_t x, int32_t y, const rect_t&) { model.set(x, y, value); });
            (target.*target.ops->fill_rect)(rect, first);
            expect_model("fill");
            break;
        }
        case 1: {
            const point_t anchor{pick(random, -3, 3), pick(random, -3, 3)};
            const uint32_t values[2] = {model.value_of(first), model.value_of(second)};
            for_pixels(rect, [&](int32_t x, int32_t y, const rect_t&) {
                // Uses surface coordinates, so the origin does not shift the pattern. The & 1 also
                // gives 0 or 1 for negative sums, where % 2 could give -1 and index outside the
                // array.
                model.set(x, y, values[(x - anchor.x + y - anchor.y) & 1]);
            });
            (target.*target.ops->fill_rect_dither)(rect, first, second, anchor);
            expect_model("dither");
            break;
        }
        case 2: {
            // Channels from the left colour towards the right one in 8.24
            // steps with their sign.
            const int64_t width = int64_t(rect.right) - rect.left;
            // The width can be 0 or negative here. The division below stays valid because the
            // callback runs for pixels inside the rectangle, and an empty one has none.
            for_pixels(rect, [&](int32_t x, int32_t y, const rect_t& r) {
                uint32_t color = 0;
                for (int shift = 0; shift < 24; shift += 8) {
                    const int64_t left = (first >> shift) & 0xFF, right = (second >> shift) & 0xFF;
                    // A difference of 255 times 2^24 exceeds 32 bits, hence int64_t. The division
                    // cuts towards zero for rising and falling channels alike.
                    const int64_t step = (right - left) * (int64_t(1) << 24) / width;
                    // A falling channel works through unsigned wrap-around. From C0 to 80 over 4
                    // pixels the step is 0xF0000000, and 0xC0000000 plus one step wraps to
                    // 0xB0000000, so the channel is B0.
                    const uint32_t value = uint32_t(left << 24) + uint32_t(step) * uint32_t(x - r.left);
                    color |= (value >> 24) << shift;
                }
                model.set(x, y, model.value_of(color));
            });
            (target.*target.ops->fill_rect_gradient)(rect, first, second);
            expect_model("gradient");
            break;
        }
        case 3: {
            for_pixels(rect, [&](int32_t x, int32_t y, const rect_t& r) {
                // Dots are counted from the rectangle's own corner, so moving it takes the pattern
                // along.
                if ((x - r.left + y - r.top) % 2 != 0)
                    return;
                const bool inside_rows = y > r.top && y < r.bottom - 1;
                // Counts how often the outline passes over the pixel. The left and right edges
                // leave out the top and bottom rows, so a corner is not counted twice. In a
                // rectangle one row high the top and bottom both count, giving 2.
                const int edges = (y == r.top) + (y == r.bottom - 1) + (x == r.left && inside_rows) +
                                  (x == r.right - 1 && inside_rows);
                // Two inversions cancel, so only an odd count changes the pixel.
                if (edges % 2 == 1)
                    model.set(x, y, ~model.get(x, y));
            });
            (target.*target.ops->focus_rect)(rect);
            expect_model("focus");
            break;
        }
        default: {
            const uint32_t top_left = model.value_of(first), bottom_right = model.value_of(second);
            for_pixels(rect, [&](int32_t x, int32_t y, const rect_t& r) {
                // The conditions run in the order top, bottom, left, right, and a later one
                // overrides an earlier one. For a single pixel the top and left conditions fail,
                // so the second colour remains.
                std::optional<uint32_t> value;
                if (y == r.top && x < r.right - 1)
                    value = top_left;
                if (y == r.bottom - 1)
                    value = bottom_right;
                if (x == r.left && y < r.bottom - 1)
                    value = top_left;
                if (x == r.right - 1)
                    value = bottom_right;
                if (value)
                    model.set(x, y, *value);
            });
            (target.*target.ops->frame_rect)(rect, first, second);
            expect_model("frame");
            break;
        }
        }
        // An ASSERT inside expect_model() leaves that function but not this one, so the loop has
        // to stop itself after the first difference.
        if (HasFatalFailure())
            return;
    }
}

// A focus rectangle drawn twice leaves every byte as it was.
TEST_P(fill_model_test, a_focus_rectangle_twice_changes_nothing)
{
    std::mt19937 random(7 * GetParam());
    for (int round = 0; round < 100; ++round) {
        prepare(random);
        // Taken after prepare() and with the guard bytes, so the comparison covers the whole
        // memory.
        const std::vector<uint8_t> before = memory_of(*bitmap.object());
        const rect_t rect = random_rect(random, scene.width, scene.height);
        dc_t& target = *dc.object();
        (target.*target.ops->focus_rect)(rect);
        (target.*target.ops->focus_rect)(rect);
        // The dots invert stored bits, so a second call restores them exactly, even at depths
        // where several table entries share a colour.
        ASSERT_EQ(memory_of(*bitmap.object()), before);
    }
}

// 3, 5 and 15 are not depths of their own. They cover surfaces whose stored bit count has to be
// rounded before pixels can be addressed.
INSTANTIATE_TEST_SUITE_P(depths, fill_model_test, ::testing::Values(1, 2, 3, 4, 5, 8, 15, 16, 24, 32),
                         [](const ::testing::TestParamInfo<uint16_t>& info) {
                             // GoogleTest accepts only letters, digits and underscores in a
                             // generated name, and it must be unique for each parameter.
                             return "bits_" + std::to_string(info.param);
                         });

} // namespace
} // namespace windows_test
