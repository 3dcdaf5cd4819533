// The blits of all 49 depth pairs against a reference written from the
// pixel layouts, the colour rules and the truth table of a raster operation,
// sharing nothing with the blit code: seeded random sizes, stretches, clip
// regions, origins, row orders, colour tables and codes; the whole
// destination memory is compared, guard bytes included, and the source must
// stay as it was.

#include "tests/windows/gdi/blit_reference.h"
#include "tests/windows/gdi/surface_fixture.h"

#include <random>

namespace windows_test {
namespace {

using namespace reference;

// Sets draw_bitmap against reference_blit over random cases and one fixed scroll. For a case,
// run_case makes the bitmaps, snapshots their memory, lets the reference draw on a copy of the
// target, then draws for real and compares every byte. The snapshots must be taken before the real
// draw, since a blit within one bitmap overwrites its own source. All random choices come from the
// fixture's single generator, so adding or removing one draw changes every later case in that
// test.
constexpr uint32_t depths[] = {1, 2, 4, 8, 16, 24, 32};

// Both rectangles are in bitmap pixels; the origin is taken off dst only when draw_bitmap is
// called.
struct blit_case_t {
    uint32_t d, s;
    bool same;
    rect_t dst, src;
    point_t origin;
    uint32_t rop;
};

class blit_reference_test : public surface_fixture_t {
protected:
    // The seed is fixed and each test gets a new fixture, so a test repeats its cases whatever ran
    // before it. Distribution results may still differ between standard libraries.
    std::mt19937 random{20261227};

    // Both ends are included and low must not exceed high, so pick(0, 2) == 0 holds about one time
    // in three.
    int32_t pick(int32_t low, int32_t high) { return std::uniform_int_distribution<int32_t>(low, high)(random); }

    std::vector<uint8_t> noise(size_t size)
    {
        std::vector<uint8_t> bytes(size);
        for (uint8_t& byte : bytes)
            byte = uint8_t(random());
        return bytes;
    }

    // Full, duplicated, short or empty tables of random colours.
    std::vector<uint32_t> table_for(uint32_t bits)
    {
        if (bits > 8)
            return {};
        const uint32_t full = 1u << bits;
        std::vector<uint32_t> table(full);
        for (uint32_t& entry : table)
            entry = random();
        // Half the draws keep a full random table. A short one leaves pixel values past its end,
        // which the reference reads as colour 0. Case 1 makes pairs that differ only in the top
        // byte, so a nearest match has a tie and the lower index must win. With case 2 every entry
        // ties and index 0 must win.
        switch (pick(0, 5)) {
        case 0: table.resize(size_t(pick(0, int32_t(full) - 1))); break;
        case 1:
            for (uint32_t i = 1; i < full; i += 2)
                table[i] = table[i - 1] ^ 0xFF000000;
            break;
        case 2: table.assign(full, 0xFF808080); break;
        default: break;
        }
        return table;
    }

    live_handle_t<bitmap_t> random_bitmap(uint32_t bits)
    {
        // The sign of the height picks the row order: negative stores the top row first, positive
        // the bottom row first.
        const int32_t width = pick(1, 70), height = pick(1, 70) * (pick(0, 1) ? -1 : 1);
        const size_t size = size_t(height < 0 ? -height : height) * windows::row_stride(uint32_t(width), bits);
        // Held by the case alone, so that it goes with the case.
        live_handle_t<bitmap_t> made = make_bitmap(width, height, uint16_t(bits), table_for(bits), noise(size));
        made->release(made.handle());
        return made;
    }

    // A clip region inside the area: all of it, nothing, or a few pieces.
    windows::rgn_t random_clip(int32_t width, int32_t height)
    {
        windows::rgn_t region;
        // One draw in five clips nothing and one clips everything. The pieces may start outside
        // the area, so they are cut back to it afterwards and can also end up empty.
        switch (pick(0, 4)) {
        case 0: region.set_rect({0, 0, width, height}); return region;
        case 1: return region;
        default:
            for (int k = pick(1, 4); k > 0; --k) {
                const int32_t left = pick(-5, width), top = pick(-5, height);
                region.union_rect({left, top, left + pick(1, 40), top + pick(1, 40)});
            }
            region.intersect_rect({0, 0, width, height});
            return region;
        }
    }

    void run_case(uint32_t d, uint32_t s, bool same)
    {
        const live_handle_t<bitmap_t> target = random_bitmap(d);
        const live_handle_t<bitmap_t> source = same ? target : random_bitmap(s);
        const int32_t sw = source->header.biWidth, sh = int32_t(source->height());
        const int32_t tw = target->header.biWidth, th = int32_t(target->height());
        blit_case_t c{d, s, same, {}, {}, {pick(-8, 8), pick(-8, 8)}, srccopy};
        // The source rectangle holds at least one pixel and stays inside the bitmap, as the
        // reference reads source pixels without a bounds check.
        c.src.left = pick(0, sw - 1);
        c.src.top = pick(0, sh - 1);
        c.src.right = pick(c.src.left + 1, sw);
        c.src.bottom = pick(c.src.top + 1, sh);
        // About a third of the cases pick the destination size freely, each axis by itself, so one
        // axis can shrink while the other grows.
        const bool stretch = pick(0, 2) == 0;
        const int32_t w = stretch ? pick(1, 70) : c.src.right - c.src.left;
        const int32_t h = stretch ? pick(1, 70) : c.src.bottom - c.src.top;
        // The destination may hang off any edge. With w = 10 it starts as far left as -5, and a
        // start at tw puts it wholly outside.
        c.dst.left = pick(-w / 2, tw);
        c.dst.top = pick(-h / 2, th);
        c.dst.right = c.dst.left + w;
        c.dst.bottom = c.dst.top + h;
        // Half the cases stay SRCCOPY. 0x00CC0000 has the same truth table but is a different
        // code, so the reference takes it through combine(). Setting the low bit keeps a random
        // code from being SRCCOPY itself.
        if (pick(0, 1))
            c.rop = pick(0, 7) == 0 ? 0x00CC0000 : uint32_t(random()) | 0x01;
        dc_t& into = draw_on(target);
        // Assigning through the rgn_t base replaces only the region data inside the clip object
        // the DC already holds.
        static_cast<windows::rgn_t&>(*into.clip.object()) = random_clip(tw, th);
        into.origin = c.origin;
        // A copy, so that the reference's visibility test does not depend on the live DC.
        const windows::rgn_t clip = *into.clip.object();

        std::vector<uint8_t> expected = memory_of(*target.object());
        const std::vector<uint8_t> source_before = memory_of(*source.object());
        // The cast only satisfies layout_t's pointer type; the reference calls nothing but get()
        // on this layout. The vectors must outlive the layouts that point into them.
        const layout_t in = layout_of(*source.object(), const_cast<uint8_t*>(source_before.data()));
        const layout_t out = layout_of(*target.object(), expected.data());
        const std::vector<uint8_t> target_before = memory_of(*target.object());
        const layout_t old = layout_of(*target.object(), const_cast<uint8_t*>(target_before.data()));
        reference_blit(out, old, in, source->colors, target->colors, same, c.dst, c.src, c.rop,
                       [&](int32_t x, int32_t y) { return clip.contains(x, y); });

        // The DC adds its origin again, so it is subtracted here: a left edge of 12 with origin 5
        // is passed as 7.
        into.draw_bitmap({c.dst.left - c.origin.x, c.dst.top - c.origin.y, c.dst.right - c.origin.x,
                          c.dst.bottom - c.origin.y},
                         source, &c.src, c.rop);
        const std::vector<uint8_t> got = memory_of(*target.object());
        if (got != expected) {
            // The search has no bound of its own. It ends because both copies are of the same
            // bitmap's memory and are known to differ.
            size_t at = 0;
            while (got[at] == expected[at])
                ++at;
            ADD_FAILURE() << "D " << d << " S " << s << (same ? " same" : "") << " rop " << std::hex << c.rop
                          << std::dec << " dst " << c.dst.left << "," << c.dst.top << "," << c.dst.right << ","
                          << c.dst.bottom << " src " << c.src.left << "," << c.src.top << "," << c.src.right << ","
                          << c.src.bottom << " target " << tw << "x" << target->header.biHeight << " source " << sw
                          << "x" << source->header.biHeight << " first difference at byte " << at;
        }
        // Within one bitmap the source is the target and is meant to change.
        if (!same)
            EXPECT_EQ(memory_of(*source.object()), source_before) << "D " << d << " S " << s;
        // Checked for every case, including those where the clip lets no pixel through.
        EXPECT_EQ(target->changed, 1);
        EXPECT_EQ(source->changed, 1);
    }
};

TEST_F(blit_reference_test, every_pair_matches_the_reference)
{
    add_stock_objects();
    // 49 pairs by 24 make 1176 cases. Equal depths here still use two separate bitmaps, so colours
    // are matched between their tables; the test below covers raw copies.
    for (const uint32_t d : depths)
        for (const uint32_t s : depths)
            for (int k = 0; k < 24; ++k)
                run_case(d, s, false);
}

TEST_F(blit_reference_test, blits_within_one_bitmap_read_the_source_as_it_was)
{
    add_stock_objects();
    for (const uint32_t d : depths)
        for (int k = 0; k < 40; ++k)
            run_case(d, d, true);
}

// A scroll one row down over a clip of two bands: the bands go top first,
// so the lower one would read rows the upper one has already moved.
TEST_F(blit_reference_test, a_scroll_over_two_bands_reads_the_rows_as_they_were)
{
    add_stock_objects();
    for (const int32_t height : {16, -16}) {
        const live_handle_t<bitmap_t> bitmap = make_bitmap(8, height, 32, {}, noise(8 * 16 * 4));
        dc_t& into = draw_on(bitmap);
        windows::rgn_t& clip = *into.clip.object();
        // The upper band is rows 0-5 at full width, the lower one rows 6-15 in columns 0-3.
        // Destination row 6 takes source row 5, which by then holds row 4 if the upper band was
        // moved in place.
        clip.set_rect({0, 0, 8, 6});
        clip.union_rect({0, 6, 4, 16});
        const windows::rgn_t visible = clip;
        std::vector<uint8_t> expected = memory_of(*bitmap.object());
        const std::vector<uint8_t> before = expected;
        const layout_t out = layout_of(*bitmap.object(), expected.data());
        const layout_t old = layout_of(*bitmap.object(), const_cast<uint8_t*>(before.data()));
        // One snapshot serves as both the old destination and the source, which is what a correct
        // overlapping move must look like.
        reference_blit(out, old, old, {}, {}, true, {0, 1, 8, 16}, {0, 0, 8, 15}, srccopy,
                       [&](int32_t x, int32_t y) { return visible.contains(x, y); });
        const rect_t source{0, 0, 8, 15};
        into.draw_bitmap({0, 1, 8, 16}, bitmap, &source, srccopy);
        EXPECT_EQ(memory_of(*bitmap.object()), expected) << height;
    }
}

} // namespace
} // namespace windows_test
