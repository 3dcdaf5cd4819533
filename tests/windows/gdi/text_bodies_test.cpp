// The font and text bodies as a program calls them: the font slot of the
// DC state, CreateFont, the metrics and extents, GetCharABCWidths, and
// TextOut and ExtTextOut with their alignment, rectangle and failures.

#include "tests/windows/core/test_row.h"
#include "tests/windows/gdi/gdi_fixture.h"

#include "windows/gdi/font.h"

#include <cstring>
#include <string>

namespace windows_test {
namespace {

using windows::font_t;

// Option bits of the Win32 ExtTextOut: 2 fills the rectangle with the background colour, 4 clips
// the text to it. They can be combined.
constexpr uint32_t eto_opaque = 2, eto_clipped = 4;

// The helpers put strings into guest memory, call a body by its export name through `gdi`, and
// read back the result, the guest memory or the pixels. Many tests draw the same text by two
// routes and compare whole surfaces, so they need no stored picture of the glyphs. Strings share
// fixed offsets, text at 0x2000 and face names at 0x3000, so a string is good only until the next
// one is written there.
class text_bodies_test : public gdi_fixture_t {
protected:
    void SetUp() override
    {
        // The fonts go into the handle table once the base has been set up, and before any test
        // makes a DC: the tests expect a new DC to hold stock object 13.
        gdi_fixture_t::SetUp();
        windows::install_system_fonts(handles());
    }

    // A NUL-terminated guest string of bytes or of 16-bit units.
    uint32_t ansi(uint32_t offset, const std::string& text)
    {
        // The length comes from `size`, so zero bytes inside the text are copied too; the extra
        // byte is the final NUL.
        std::memcpy(host(at(offset)), text.c_str(), text.size() + 1);
        return at(offset);
    }
    uint32_t wide(uint32_t offset, const std::u16string& text)
    {
        // The count is in bytes, two for each unit, and the final NUL is a whole 16-bit unit.
        std::memcpy(host(at(offset)), text.c_str(), 2 * (text.size() + 1));
        return at(offset);
    }
    uint32_t create_font(int32_t height, int32_t weight, const std::string& face)
    {
        // An empty face is passed as a null pointer, not as an empty string. A negative height
        // goes through as its 32-bit pattern, so -13 becomes 0xFFFFFFF3.
        return gdi("CreateFontA", {uint32_t(height), 0, 0, 0, uint32_t(weight), 0, 0, 0, 0, 0, 0, 0, 0,
                                   face.empty() ? 0 : ansi(0x3000, face)});
    }
    // A font's description points into the `builtin_fonts` array, so the difference is the index
    // of the entry that was chosen. The tests compare these indexes, and reordering the array
    // would change them.
    long chosen(uint32_t font) { return object<font_t>(font)->description - windows::builtin_fonts; }
    // A 64 x 48 32-bpp memory DC, zeroed, drawing red text on blue.
    uint32_t text_dc()
    {
        const uint32_t dc = memory_dc(64, 48, 32);
        const bitmap_t& surface = *object<dc_t>(dc)->bitmap.object();
        // Both colours are stored with a top byte of 0xFF, so a pixel that reads 0 has not been
        // drawn on.
        std::memset(surface.bits.host, 0, surface.bits.size);
        // A Win32 colour value keeps red in its low byte while a 32-bpp pixel keeps blue there:
        // 0x0000FF is stored as 0xFFFF0000, and the background 0xFF0000 as 0xFF0000FF.
        gdi("SetTextColor", {dc, 0x0000FF});
        gdi("SetBkColor", {dc, 0xFF0000});
        return dc;
    }
    std::vector<uint32_t> pixels(uint32_t dc)
    {
        // Copies the surface row by row, so that two drawings can be compared as one value.
        std::vector<uint32_t> out;
        for (int32_t y = 0; y < 48; ++y)
            for (int32_t x = 0; x < 64; ++x)
                out.push_back(pixel32(dc, x, y));
        return out;
    }
    uint32_t text_out(uint32_t dc, int32_t x, int32_t y, const std::string& text)
    {
        // The count is passed separately from the string, as the body takes it from the caller.
        return gdi("TextOutA", {dc, uint32_t(x), uint32_t(y), ansi(0x2000, text), uint32_t(text.size())});
    }
};

TEST(text_rows, every_row_has_a_body)
{
    for (const char* name : {"CreateFontA", "CreateFontW", "GetTextMetricsA", "GetTextMetricsW",
                             "GetTextExtentPointA", "GetTextExtentPointW", "GetTextExtentPoint32A",
                             "GetTextExtentPoint32W", "GetCharABCWidthsA", "GetCharABCWidthsW", "TextOutA",
                             "TextOutW", "ExtTextOutA", "ExtTextOutW"}) {
        // A row can be in the table without a handler, so both are checked. The first is an ASSERT
        // because the next line reads through the pointer.
        const windows::api_table_entry_t* row = find_row32("gdi32.dll", name);
        ASSERT_NE(row, nullptr) << name;
        EXPECT_NE(row->handler, nullptr) << name;
    }
}

TEST_F(text_bodies_test, the_font_slot_of_the_dc_state)
{
    // Stock object 13 is the system font in Win32.
    const uint32_t system = handles().stock_object(13).handle();
    const uint32_t dc = gdi("CreateCompatibleDC", {0});
    EXPECT_EQ(object<dc_t>(dc)->font.handle(), system);
    // A memory DC made from it copies its font.
    const uint32_t tahoma = create_font(13, 400, "Tahoma");
    // SelectObject returns what was selected before, so this also shows which font the DC held
    // until now.
    EXPECT_EQ(gdi("SelectObject", {dc, tahoma}), system);
    const uint32_t copy = gdi("CreateCompatibleDC", {dc});
    EXPECT_EQ(object<dc_t>(copy)->font.handle(), tahoma);
    // SaveDC keeps it, RestoreDC brings it back.
    gdi("SaveDC", {dc});
    // Tahoma is the selected font when SaveDC runs, and Arial replaces it afterwards. The -1 asks
    // for the most recently saved state, so Tahoma must be back.
    const uint32_t arial = create_font(24, 400, "Arial");
    EXPECT_EQ(gdi("SelectObject", {dc, arial}), tahoma);
    EXPECT_EQ(gdi("RestoreDC", {dc, uint32_t(-1)}), 1u);
    EXPECT_EQ(object<dc_t>(dc)->font.handle(), tahoma);
    // A selected font stays while the DC holds it.
    EXPECT_EQ(gdi("DeleteObject", {tahoma}), 1u);
    // DeleteObject reports success, yet the object can still be looked up by its handle, since the
    // DC and its copy both have it selected.
    EXPECT_NE(object<font_t>(tahoma), nullptr);
}

TEST_F(text_bodies_test, create_font_reads_the_face_and_never_fails)
{
    // The face is compared without regard to case, and an unknown name or none at all gives entry
    // 0.
    EXPECT_EQ(chosen(create_font(13, 400, "Tahoma")), 6);
    EXPECT_EQ(chosen(create_font(24, 400, "arial")), 13);
    EXPECT_EQ(chosen(create_font(-13, 400, "No Such Face")), 0);
    EXPECT_EQ(chosen(create_font(0, 0, "")), 0);
    // The same face and height as entry 6 but with weight 700, which picks the entry after it.
    // This also covers the wide form reading its own kind of string.
    const uint32_t w = gdi("CreateFontW", {13, 0, 0, 0, 700, 0, 0, 0, 0, 0, 0, 0, 0, wide(0x3000, u"TAHOMA")});
    EXPECT_EQ(chosen(w), 7);
    // Any non-zero style value asks for the style.
    const uint32_t italic = gdi("CreateFontA", {24, 0, 0, 0, 400, 0x100, 0, 0, 0, 0, 0, 0, 0, ansi(0x3000, "Arial")});
    EXPECT_EQ(object<font_t>(italic)->textmetrics.tmItalic, 0);
    // The argument is printed in hexadecimal at the front, followed by face, height and weight.
    // The face reads Tahoma although the font was asked for as TAHOMA.
    const std::string described = object<font_t>(w)->describe(0xABC).c_str();
    EXPECT_EQ(described, "ABCh[Font:Tahoma,13,700]");
}

TEST_F(text_bodies_test, text_metrics_in_both_layouts)
{
    const uint32_t dc = gdi("CreateCompatibleDC", {0});
    ASSERT_EQ(gdi("GetTextMetricsA", {dc, at(0)}), 1u);
    const windows::textmetric_t& metrics = object<font_t>(handles().stock_object(13).handle())->textmetrics;
    // The font keeps its metrics in the layout of the ANSI structure, 56 bytes, so the whole of it
    // can be compared at once.
    EXPECT_EQ(std::memcmp(host(at(0)), &metrics, 56), 0);
    EXPECT_EQ(get32(at(0)), 16u);
    EXPECT_EQ(get32(at(4)), 13u);
    EXPECT_EQ(get32(at(24)), 16u);
    // Offset 46 is the default character: eleven 32-bit fields take 44 bytes, then the first and
    // last character take one byte each. The same 0xAC turns up below as the glyph for codes that
    // have none.
    EXPECT_EQ(*host(at(46)), 0xAC);
    EXPECT_EQ(*host(at(56)), guard);

    ASSERT_EQ(gdi("GetTextMetricsW", {dc, at(0x100)}), 1u);
    // The first 44 bytes are the same in both layouts. After them the four characters widen from
    // one byte to two, which makes the wide structure 60 bytes long.
    EXPECT_EQ(std::memcmp(host(at(0x100)), &metrics, 44), 0);
    // First character 0, last 0xFF, default 0xAC and break 0x20 as 16-bit units, then five single
    // bytes, of which the fourth is 1, and three bytes of padding.
    const uint8_t tail[16] = {0, 0, 0xFF, 0, 0xAC, 0, 0x20, 0, 0, 0, 0, 1, 0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(host(at(0x100 + 44)), tail, 16), 0);
    EXPECT_EQ(*host(at(0x100 + 60)), guard);

    // No DC, or no font: 0 and nothing written.
    EXPECT_EQ(gdi("GetTextMetricsA", {3, at(0x200)}), 0u);
    object<dc_t>(dc)->set_font({});
    EXPECT_EQ(gdi("GetTextMetricsW", {dc, at(0x200)}), 0u);
    EXPECT_EQ(*host(at(0x200)), guard);
    // The structure is written through the CPU.
    gdi("GetTextMetricsA", {gdi("CreateCompatibleDC", {0}), hole() - 8});
    EXPECT_NE(report, "");
}

TEST_F(text_bodies_test, extents_count_every_unit_up_to_a_nul)
{
    const uint32_t dc = gdi("CreateCompatibleDC", {0});
    const font_t& font = *object<font_t>(handles().stock_object(13).handle());
    // Measures straight from the font, so the expected widths follow its glyphs and are not fixed
    // numbers.
    auto width = [&](std::u16string_view text) { return font.text_width(text.data(), uint32_t(text.size()), false); };
    // The ampersand is measured as a character of its own. The result has the width at offset 0
    // and the height at offset 4.
    EXPECT_EQ(gdi("GetTextExtentPoint32A", {dc, ansi(0x100, "A&B"), 3, at(0)}), 1u);
    EXPECT_EQ(get32(at(0)), width(u"A&B"));
    EXPECT_EQ(get32(at(4)), 16u);
    // The tab has no glyph, so it counts with the width of character 0xAC and is neither skipped
    // nor expanded.
    EXPECT_EQ(gdi("GetTextExtentPointA", {dc, ansi(0x100, "a\tb"), 3, at(0)}), 1u);
    EXPECT_EQ(get32(at(0)), width(u"a") + width(u"b") + font.advance(0xAC));
    // The length 5 is needed when the string is built, since otherwise it would end at the zero
    // inside it. All five units reach the guest, but only the two before the zero are measured.
    gdi("GetTextExtentPoint32W", {dc, wide(0x100, std::u16string(u"ab\0cd", 5)), 5, at(0)});
    EXPECT_EQ(get32(at(0)), width(u"ab"));
    // The ANSI reading keeps the unassigned byte 81h as U+0081, so it is
    // measured rather than ending the text.
    gdi("GetTextExtentPoint32A", {dc, ansi(0x100, "ab\x81" "cd"), 5, at(0)});
    EXPECT_EQ(get32(at(0)), width(u"ab\x81" u"cd"));
    gdi("GetTextExtentPointW", {dc, wide(0x100, u"\x20AC"), 1, at(0)});
    EXPECT_EQ(get32(at(0)), width(u"\x20AC"));
    // No characters is a success, with width 0 and the full height of the font.
    EXPECT_EQ(gdi("GetTextExtentPoint32A", {dc, at(0x100), 0, at(0)}), 1u);
    EXPECT_EQ(get32(at(0)), 0u);
    EXPECT_EQ(get32(at(4)), 16u);
    // A handle that is no DC gives 0 and leaves the result's memory as it was.
    EXPECT_EQ(gdi("GetTextExtentPoint32A", {5, at(0x100), 1, at(0x200)}), 0u);
    EXPECT_EQ(*host(at(0x200)), guard);
}

TEST_F(text_bodies_test, abc_widths_walk_inclusively_and_never_wrap)
{
    const uint32_t dc = gdi("CreateCompatibleDC", {0});
    const font_t& font = *object<font_t>(handles().stock_object(13).handle());
    // The last code is below the first, so the range is empty: the call succeeds and writes
    // nothing.
    EXPECT_EQ(gdi("GetCharABCWidthsA", {dc, 0x41, 0x40, at(0)}), 1u);
    EXPECT_EQ(*host(at(0)), guard);
    // Each code gets three 32-bit numbers, 12 bytes, with the whole advance in the middle one. The
    // second record begins at offset 12, so B's advance is at 16 and the first byte past both is
    // at 24.
    EXPECT_EQ(gdi("GetCharABCWidthsA", {dc, 0x41, 0x42, at(0)}), 1u);
    EXPECT_EQ(get32(at(0)), 0u);
    EXPECT_EQ(get32(at(4)), uint32_t(font.advance('A')));
    EXPECT_EQ(get32(at(8)), 0u);
    EXPECT_EQ(get32(at(16)), uint32_t(font.advance('B')));
    EXPECT_EQ(*host(at(24)), guard);
    // Codes are UTF-16 units in both forms: 80h has no glyph.
    gdi("GetCharABCWidthsA", {dc, 0x80, 0x80, at(0x40)});
    EXPECT_EQ(get32(at(0x44)), uint32_t(font.advance(0xAC)));
    // The range ends at the largest 32-bit number, where a loop that runs while the code is not
    // above the last would never stop. Exactly two records are expected, and the width is that of
    // the low 16 bits, 0xFFFE.
    EXPECT_EQ(gdi("GetCharABCWidthsW", {dc, 0xFFFFFFFE, 0xFFFFFFFF, at(0x80)}), 1u);
    EXPECT_EQ(get32(at(0x84)), uint32_t(font.advance(0xFFFE)));
    EXPECT_EQ(*host(at(0x80 + 24)), guard);
    EXPECT_EQ(gdi("GetCharABCWidthsA", {3, 0x41, 0x42, at(0x100)}), 0u);
}

TEST_F(text_bodies_test, ext_text_out_fills_and_clips_to_its_rectangle)
{
    const uint32_t dc = text_dc();
    const uint32_t rect = rect_at(0x400, {10, 10, 50, 30});
    // The text is meant to be too long for the 40 pixels of the rectangle, so it has to be cut at
    // the right side.
    EXPECT_EQ(gdi("ExtTextOutA", {dc, 12, 12, eto_opaque | eto_clipped, rect, ansi(0x2000, "Hi WWWWWWWW"), 11, 0}), 1u);
    bool text = false;
    for (int32_t y = 0; y < 48; ++y)
        for (int32_t x = 0; x < 64; ++x) {
            const uint32_t p = pixel32(dc, x, y);
            if (x >= 10 && x < 50 && y >= 10 && y < 30) {
                // Every pixel in the rectangle must be either background or text, including the
                // rows the text doesn't reach. Finding text at all is checked apart, as the fill
                // alone would satisfy this line.
                EXPECT_TRUE(p == 0xFF0000FF || p == 0xFFFF0000) << x << ", " << y;
                text |= p == 0xFFFF0000;
            } else {
                EXPECT_EQ(p, 0u) << x << ", " << y;
            }
        }
    EXPECT_TRUE(text);

    // Clipped at left 20, text from x 0 starts at 20, as TextOut there.
    const uint32_t clipped = text_dc(), plain = text_dc();
    // Mode 1 is TRANSPARENT in Win32, so the box behind the glyphs is not filled and the
    // comparison rests on the glyph pixels.
    gdi("SetBkMode", {clipped, 1});
    gdi("SetBkMode", {plain, 1});
    gdi("ExtTextOutA", {clipped, 0, 5, eto_clipped, rect_at(0x400, {20, 0, 64, 48}), ansi(0x2000, "Left"), 4, 0});
    text_out(plain, 20, 5, "Left");
    EXPECT_EQ(pixels(clipped), pixels(plain));

    // A rectangle missing the box draws nothing; an empty string still
    // fills.
    const uint32_t missed = text_dc();
    // The text's box covers rows 0 to 15 and the rectangle starts at row 30, so the two don't
    // meet. The call still returns 1.
    EXPECT_EQ(gdi("ExtTextOutA", {missed, 0, 0, eto_clipped, rect_at(0x400, {0, 30, 64, 40}), ansi(0x2000, "x"), 1, 0}),
              1u);
    EXPECT_EQ(pixels(missed), std::vector<uint32_t>(64 * 48, 0));
    // Right and bottom are left out, so the filled pixels are columns 1 and 2 of rows 2 and 3. The
    // surface is still blank from the call before.
    EXPECT_EQ(gdi("ExtTextOutA", {missed, 0, 0, eto_opaque, rect_at(0x400, {1, 2, 3, 4}), 0, 0, 0}), 1u);
    EXPECT_EQ(pixel32(missed, 1, 2), 0xFF0000FFu);
    EXPECT_EQ(pixel32(missed, 2, 3), 0xFF0000FFu);
    EXPECT_EQ(pixel32(missed, 3, 3), 0u);
    // Without a rectangle the options do nothing.
    const uint32_t bare = text_dc(), reference = text_dc();
    gdi("ExtTextOutA", {bare, 3, 4, eto_opaque | eto_clipped, 0, ansi(0x2000, "Ab"), 2, 0});
    text_out(reference, 3, 4, "Ab");
    EXPECT_EQ(pixels(bare), pixels(reference));
}

TEST_F(text_bodies_test, text_out_failures)
{
    const uint32_t dc = text_dc();
    EXPECT_EQ(text_out(3, 0, 0, "x"), 0u);
    // The last argument points to the spacing array. Any non-null value makes the call fail, with
    // a message in the report.
    EXPECT_EQ(gdi("ExtTextOutA", {dc, 0, 0, 0, 0, ansi(0x2000, "x"), 1, at(0x500)}), 0u);
    EXPECT_NE(report.find("ExtTextOut called with non-NULL pdx"), std::string::npos) << report;
    // No font: 0, and neither the fill nor the spacing check.
    object<dc_t>(dc)->set_font({});
    // The same spacing pointer and an opaque rectangle, but the missing font is noticed first: the
    // report stays empty and pixel 0,0 is not filled.
    EXPECT_EQ(gdi("ExtTextOutA", {dc, 0, 0, eto_opaque, rect_at(0x400, {0, 0, 8, 8}), 0, 0, at(0x500)}), 0u);
    EXPECT_EQ(report, "");
    EXPECT_EQ(pixel32(dc, 0, 0), 0u);
    // The string is read through the CPU.
    text_out(text_dc(), 0, 0, "");
    // Two bytes can be read before the hole and four are asked for, so the read must be reported.
    gdi("TextOutA", {text_dc(), 0, 0, hole() - 2, 4});
    EXPECT_NE(report, "");
}

TEST_F(text_bodies_test, text_align_places_the_row)
{
    const font_t& font = *object<font_t>(handles().stock_object(13).handle());
    const int32_t w = int32_t(font.text_width(u"Mid", 3, false));
    // Each case says where the text would have to be drawn with alignment 0 to give the same
    // pixels, measured from the point 30,20.
    const struct {
        uint32_t align;
        int32_t left, top;
    } cases[] = {
        {0, 30, 20},
        {1, 30, 20}, // TA_UPDATECP changes nothing
        {2, 30 - w, 20},
        {6, 30 - 1000 + (2000 - w) / 2, 20},
        {8, 30, 20 - 16},
        {0x18, 30, 20 - 13},
    };
    for (const auto& c : cases) {
        const uint32_t aligned = text_dc(), reference = text_dc();
        object<dc_t>(aligned)->text_align = c.align;
        text_out(aligned, 30, 20, "Mid");
        text_out(reference, c.left, c.top, "Mid");
        EXPECT_EQ(pixels(aligned), pixels(reference)) << std::hex << c.align;
        // The DC's position must stay at 0,0 for every alignment, including value 1, which in
        // Win32 would move it.
        EXPECT_EQ(object<dc_t>(aligned)->position, wintypes::point_t{});
    }
}

TEST_F(text_bodies_test, byte_80h_draws_the_euro_sign)
{
    const uint32_t ansi_dc = text_dc(), wide_dc = text_dc();
    // TextOutA converts bytes to UTF-16 before it draws, so byte 80h becomes U+20AC.
    // GetCharABCWidthsA above takes the same number as a code and finds no glyph.
    text_out(ansi_dc, 2, 2, "\x80");
    gdi("TextOutW", {wide_dc, 2, 2, wide(0x2000, u"\x20AC"), 1});
    EXPECT_EQ(pixels(ansi_dc), pixels(wide_dc));
    // Two blank surfaces would also be equal, so one of them has to be shown to hold something.
    EXPECT_NE(pixels(ansi_dc), std::vector<uint32_t>(64 * 48, 0));
}

} // namespace
} // namespace windows_test
