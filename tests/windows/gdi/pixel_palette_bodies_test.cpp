// GetPixel and SetPixel, the palette bodies and GetDeviceCaps as a program
// calls them.

#include "tests/windows/gdi/gdi_fixture.h"

#include "windows/core/windows.h"

namespace windows_test {
namespace {

// The answer of SetPixel and GetPixel for a point outside the clip or the bitmap and for a handle
// that is no DC.
constexpr uint32_t clr_invalid = 0xFFFFFFFF;
// Sits in the flags byte above an entry's three colour bytes. AnimatePalette changes the entries
// that carry it and passes over the others.
constexpr uint32_t pc_reserved = 0x01000000;

// Calls the functions by name with raw dword arguments, then looks into the objects behind the
// handles to see what was really stored. Colours passed in and answered have red in the low byte,
// while bitmaps and their colour tables have blue there, so many expected values are the argument
// with its bytes swapped. Buffers for a call lie in guest memory at fixed offsets.
class pixel_palette_bodies_test : public gdi_fixture_t {
protected:
    bitmap_t& surface(uint32_t dc) { return *object<dc_t>(dc)->bitmap.object(); }
    const uint8_t* row(uint32_t dc, int32_t y) { return surface(dc).bits.host + surface(dc).row_offset(uint32_t(y)); }
    // A LOGPALETTE of the entries at 0x100.
    uint32_t palette(const std::vector<uint32_t>& entries)
    {
        // The version is the low word and the count the high one, so 256 entries give 0x01000300.
        // Such a list ends at 0x504, below the colours that the animation test keeps at 0x800
        // while it makes further palettes.
        put32(at(0x100), 0x300 | uint32_t(entries.size()) << 16);
        for (size_t i = 0; i < entries.size(); ++i)
            put32(at(0x104 + 4 * uint32_t(i)), entries[i]);
        return gdi("CreatePalette", {at(0x100)});
    }
    // The palette's own vector and not a copy, so tests can also write entries through it.
    std::vector<uint32_t>& entries(uint32_t handle) { return object<palette_t>(handle)->entries; }
};

TEST_F(pixel_palette_bodies_test, set_pixel_stores_by_depth_and_answers_the_colour_set)
{
    const uint32_t wide = memory_dc(4, 4, 32);
    EXPECT_EQ(gdi("SetPixel", {wide, 1, 2, 0xFF}), 0xFFu);
    // Pixel 1 starts at byte 4. The colour 0xFF is red, the third byte in memory, and the fourth
    // stays 0. The length is given because the text contains zero bytes.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(row(wide, 2) + 4), 4), std::string("\0\0\xFF\0", 4));
    EXPECT_EQ(gdi("GetPixel", {wide, 1, 2}), 0xFFu);
    const uint32_t high = memory_dc(4, 4, 16);
    // Red 0x56, green 0x34 and blue 0x12 are cut to 10, 13 and 2, stored as 0x51A2. The answer is
    // those values shifted back up, 0x50, 0x34 and 0x10, so it shows the colour stored and not the
    // one asked for.
    EXPECT_EQ(gdi("SetPixel", {high, 0, 0, 0x123456}), 0x103450u);
    EXPECT_EQ(row(high, 0)[0] | row(high, 0)[1] << 8, 0x51A2);
    const uint32_t deep = memory_dc(4, 4, 24);
    // Cleared first so that the 1 below can only come from SetPixel.
    surface(deep).changed = 0;
    EXPECT_EQ(gdi("SetPixel", {deep, 3, 1, 0x123456}), 0x123456u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(row(deep, 1) + 9), 3), "\x12\x34\x56");
    EXPECT_EQ(surface(deep).changed, 1);
    // Black at 0 and white at 255, nothing nearer: white; of two equal
    // entries the lower.
    const uint32_t indexed = memory_dc(4, 4, 8);
    EXPECT_EQ(gdi("SetPixel", {indexed, 2, 0, 0xFAFAFA}), 0xFFFFFFu);
    EXPECT_EQ(row(indexed, 0)[2], 255);
    // 0xFF102030 in the table is the colour 0x302010 in a call. Both entries match exactly, and
    // index 7 has to win over 9.
    surface(indexed).colors[7] = surface(indexed).colors[9] = 0xFF102030;
    EXPECT_EQ(gdi("SetPixel", {indexed, 3, 0, 0x302010}), 0x302010u);
    EXPECT_EQ(row(indexed, 0)[3], 7);
    EXPECT_EQ(gdi("GetPixel", {indexed, 3, 0}), 0x302010u);
}

TEST_F(pixel_palette_bodies_test, pixels_follow_the_origin_and_the_clip)
{
    const uint32_t dc = memory_dc(40, 40, 32);
    // The origin is added to the point: (0, 0) lands on pixel (10, 20).
    object<dc_t>(dc)->origin = {10, 20};
    gdi("SetPixel", {dc, 0, 0, 0x010203});
    EXPECT_EQ(pixel32(dc, 10, 20), 0x00030201u);
    const uint32_t mono = memory_dc(8, 1, 1);
    object<dc_t>(mono)->origin = {3, 0};
    // 0x10 is pixel 3 of the byte. With the origin at 3, x = 0 reads it and x = 1 reads the clear
    // pixel after it.
    surface(mono).bits.host[0] = 0x10;
    EXPECT_EQ(gdi("GetPixel", {mono, 0, 0}), 0xFFFFFFu);
    EXPECT_EQ(gdi("GetPixel", {mono, 1, 0}), 0u);
    // X equal to a span's right is outside; nothing is written or marked.
    object<dc_t>(dc)->clip.object()->set_rect({5, 5, 15, 25});
    object<dc_t>(dc)->origin = {};
    surface(dc).changed = 0;
    EXPECT_EQ(gdi("SetPixel", {dc, 15, 6, 0xFFFFFF}), clr_invalid);
    EXPECT_EQ(gdi("GetPixel", {dc, 15, 6}), clr_invalid);
    EXPECT_EQ(pixel32(dc, 15, 6), 0u);
    EXPECT_EQ(surface(dc).changed, 0);
    // The left edge belongs to the span, so of 5 to 15 the pixels 5 to 14 can be drawn.
    EXPECT_EQ(gdi("SetPixel", {dc, 5, 6, 0xFFFFFF}), 0xFFFFFFu);
    EXPECT_EQ(gdi("SetPixel", {0x1234, 0, 0, 0}), clr_invalid);
    EXPECT_EQ(gdi("GetPixel", {0x1234, 0, 0}), clr_invalid);
}

// A clip region wider than its bitmap (a screen DC's after the screen
// shrank) gives CLR_INVALID off the bitmap, and every pixel on it keeps
// what was set there.
TEST_F(pixel_palette_bodies_test, a_clip_wider_than_the_bitmap_stops_at_its_edges)
{
    const uint32_t dc = memory_dc(8, 8, 32);
    object<dc_t>(dc)->clip.object()->set_rect({-4, -4, 16, 16});
    // A different colour for each pixel of the bitmap, and none of them 0, so neither an unwritten
    // pixel nor one written from the wrong place can pass.
    const auto colour = [](int32_t x, int32_t y) { return uint32_t(0x10000 | y << 8 | x); };
    uint32_t refused = 0;
    for (int32_t y = -4; y < 16; ++y)
        for (int32_t x = -4; x < 16; ++x) {
            const bool on = x >= 0 && y >= 0 && x < 8 && y < 8;
            const uint32_t set = gdi("SetPixel", {dc, uint32_t(x), uint32_t(y), colour(x, y)});
            EXPECT_EQ(set, on ? colour(x, y) : clr_invalid) << x << "," << y;
            if (!on) {
                EXPECT_EQ(gdi("GetPixel", {dc, uint32_t(x), uint32_t(y)}), clr_invalid) << x << "," << y;
                ++refused;
            }
        }
    // 20 x 20 points lie in the clip and 64 of them on the bitmap, which leaves 336 refused.
    EXPECT_EQ(refused, 20u * 20 - 64);
    // Read back after all the writes. Rows are 32 bytes without padding, so x = -1 or x = 8, if
    // stored, would fall into a neighbouring row and show up here.
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 8; ++x)
            ASSERT_EQ(gdi("GetPixel", {dc, uint32_t(x), uint32_t(y)}), colour(x, y)) << x << "," << y;
}

TEST_F(pixel_palette_bodies_test, depths_without_a_pixel_rule)
{
    const uint32_t odd = memory_dc(4, 4, 3);
    EXPECT_EQ(gdi("SetPixel", {odd, 0, 0, 0xFFFFFF}), clr_invalid);
    const uint32_t high = memory_dc(4, 4, 16);
    // SetPixel handles 16 bits, but GetPixel doesn't: it reports the depth as unsupported.
    gdi("GetPixel", {high, 0, 0});
    EXPECT_EQ(report, "Unsupported bitmap depth in GetPixel");
}

TEST_F(pixel_palette_bodies_test, a_palette_whose_other_entries_all_animate_animates_whole)
{
    std::vector<uint32_t> colours(256, pc_reserved | 0x102030);
    colours[0] = 0x405060;
    const uint32_t whole = palette(colours);
    // Entry 0 came in without the flag and has it now. That takes 256 entries with 1 to 255 all
    // flagged.
    EXPECT_EQ(entries(whole)[0], pc_reserved | 0x405060);
    // The top byte 0xAA must not get into the palette: an animated entry takes the three colour
    // bytes and keeps its own flag.
    for (uint32_t i = 0; i < 256; ++i)
        put32(at(0x800 + 4 * i), 0xAA000000 | i);
    EXPECT_EQ(gdi("AnimatePalette", {whole, 0, 256, at(0x800)}), 1u);
    EXPECT_EQ(entries(whole)[0], pc_reserved | 0);
    EXPECT_EQ(entries(whole)[255], pc_reserved | 255);
    // One more entry without the flag, and entry 0 is left as given. AnimatePalette still answers
    // 1 but passes over entries 0 and 5.
    colours[5] = 0x777777;
    const uint32_t partial = palette(colours);
    EXPECT_EQ(entries(partial)[0], 0x405060u);
    EXPECT_EQ(gdi("AnimatePalette", {partial, 0, 256, at(0x800)}), 1u);
    EXPECT_EQ(entries(partial)[0], 0x405060u);
    EXPECT_EQ(entries(partial)[5], 0x777777u);
    EXPECT_EQ(entries(partial)[6], pc_reserved | 6);
    colours.resize(255);
    EXPECT_EQ(entries(palette(colours))[0], 0x405060u);
    // 250 + 10 runs past 256, and the whole call is refused instead of being cut short. Entry 250
    // would have become the first new colour, 0, but keeps 250 from the call before.
    EXPECT_EQ(gdi("AnimatePalette", {partial, 250, 10, at(0x800)}), 0u);
    EXPECT_EQ(entries(partial)[250], pc_reserved | 250);
}

TEST_F(pixel_palette_bodies_test, palette_ranges_and_nearest_entries)
{
    const uint32_t halftone = gdi("CreateHalftonePalette", {0});
    EXPECT_EQ(entries(halftone), std::vector<uint32_t>(256, 0));
    entries(halftone)[255] = 0x00ABCDEF;
    // Reading is cut at the end: entries 250 to 255 are 6, and the last lands at byte 20. A start
    // of 256 gives 0.
    EXPECT_EQ(gdi("GetPaletteEntries", {halftone, 250, 10, at(0x200)}), 6u);
    EXPECT_EQ(get32(at(0x200 + 20)), 0x00ABCDEFu);
    EXPECT_EQ(gdi("GetPaletteEntries", {halftone, 256, 1, at(0x200)}), 0u);
    put32(at(0x300), 0x02112233);
    // Writing is cut in the same way, to one entry. The dword is stored whole, with its top byte
    // 0x02.
    EXPECT_EQ(gdi("SetPaletteEntries", {halftone, 255, 4, at(0x300)}), 1u);
    EXPECT_EQ(entries(halftone)[255], 0x02112233u);
    EXPECT_EQ(gdi("GetSystemPaletteEntries", {0, 0, 2, at(0x200)}), 2u);
    const uint32_t pair = palette({0x000000, 0x0000FF, 0x0000FF});
    // The top byte takes no part in the comparison. Red 0xF0 is nearest to 0xFF, which entries 1
    // and 2 share, and the lower index wins.
    EXPECT_EQ(gdi("GetNearestPaletteIndex", {pair, 0x020000F0}), 1u);
    EXPECT_EQ(gdi("GetNearestPaletteIndex", {pair, 0x01000010}), 0u);
    // An empty palette and an unknown handle both answer 0, the same as a real match at entry 0.
    EXPECT_EQ(gdi("GetNearestPaletteIndex", {palette({}), 0x123456}), 0u);
    EXPECT_EQ(gdi("GetNearestPaletteIndex", {0x1234, 0x123456}), 0u);
}

TEST_F(pixel_palette_bodies_test, select_and_realize)
{
    std::vector<uint32_t> colours(16);
    for (uint32_t i = 0; i < 16; ++i)
        colours[i] = 0x010203 * i;
    const uint32_t sixteen = palette(colours);
    const uint32_t dc = memory_dc(4, 4, 8);
    const uint32_t stock = gdi("GetStockObject", {15});
    // Answers the palette selected before, which in a new DC is stock object 15.
    EXPECT_EQ(gdi("SelectPalette", {dc, sixteen, 0}), stock);
    // A handle of another kind is refused with 0, and the earlier selection stays.
    EXPECT_EQ(gdi("SelectPalette", {dc, gdi("CreateSolidBrush", {0}), 0}), 0u);
    EXPECT_EQ(object<dc_t>(dc)->palette.handle(), sixteen);
    // Copies the palette into the bitmap's colour table and answers the number of entries. Entry
    // 1, 0x010203, turns into 0xFF030201. Entries from 16 on keep what the bitmap was made with.
    EXPECT_EQ(gdi("RealizePalette", {dc}), 16u);
    const std::vector<uint32_t>& table = surface(dc).colors;
    EXPECT_EQ(table[1], 0xFF030201u);
    EXPECT_EQ(table[15], 0xFF2D1E0Fu);
    EXPECT_EQ(table[16], 0u);
    EXPECT_EQ(table[255], 0xFFFFFFFFu);
    // A window DC draws on the screen, which keeps its colours.
    const uint32_t window = handles().create<dc_t>(0u, false).handle();
    EXPECT_EQ(gdi("RealizePalette", {window}), 256u);
    EXPECT_EQ(gdi("RealizePalette", {0x1234}), 0xFFFFFFFFu);
}

TEST_F(pixel_palette_bodies_test, device_caps_follow_the_display_mode)
{
    // A 1x1 bitmap of 1 bit, so the sizes and depths answered below can't have come from the DC's
    // own surface.
    const uint32_t dc = memory_dc(1, 1, 1);
    // A reference to the environment's mode: assigning to it in the loop changes the display under
    // the same DC.
    windows::display_mode_t& mode = environment().display_mode;
    struct row_t {
        uint32_t bits;
        int32_t colors, palette, resolution, raster;
    } rows[] = {{8, 20, 256, 18, 0x7F99}, {16, -1, 0, 16, 0x7E99}, {32, -1, 0, 24, 0x7E99}};
    for (const row_t& row : rows) {
        mode = {800, 600, row.bits, 60};
        EXPECT_EQ(int32_t(gdi("GetDeviceCaps", {dc, 24})), row.colors) << row.bits;
        EXPECT_EQ(int32_t(gdi("GetDeviceCaps", {dc, 104})), row.palette) << row.bits;
        EXPECT_EQ(int32_t(gdi("GetDeviceCaps", {dc, 108})), row.resolution) << row.bits;
        EXPECT_EQ(int32_t(gdi("GetDeviceCaps", {dc, 38})), row.raster) << row.bits;
        EXPECT_EQ(gdi("GetDeviceCaps", {dc, 12}), row.bits);
        // Indexes 8 and 118 both give the mode's width, 10 and 117 its height.
        EXPECT_EQ(gdi("GetDeviceCaps", {dc, 8}), 800u);
        EXPECT_EQ(gdi("GetDeviceCaps", {dc, 118}), 800u);
        EXPECT_EQ(gdi("GetDeviceCaps", {dc, 10}), 600u);
        EXPECT_EQ(gdi("GetDeviceCaps", {dc, 117}), 600u);
    }
    // An unknown handle answers 0, while an index that isn't handled is reported by its number.
    EXPECT_EQ(gdi("GetDeviceCaps", {0x1234, 12}), 0u);
    gdi("GetDeviceCaps", {dc, 1});
    EXPECT_EQ(report, "Unsupported GetDeviceCaps index 1");
}

} // namespace
} // namespace windows_test
