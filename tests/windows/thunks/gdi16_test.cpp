// The 16-bit GDI through its thunks: the structures GETOBJECT,
// GETTEXTMETRICS and GETCLIPBOX narrow, GETTEXTEXTENT's DX:AX, and the
// drawing bodies' signed coordinates on a memory DC.

#include "tests/windows/thunks/bodies16_fixture.h"

#include "windows/gdi/dc.h"
#include "windows/gdi/font.h"
#include "windows/gdi/gdi_object.h"
#include "windows/gdi/palette.h"

namespace windows_test {
namespace {

// Feeds GDI rows their arguments as 16-bit words, then checks the result, DX and the bytes left in
// guest memory. A far pointer takes two words, the selector data and then an offset; put fills
// that segment before a call, and bytes or get reads it afterwards. The drawing, text and fault
// tests start from memory_dc, and pixel reads drawn colours back. Font and palette expectations
// are taken from the 32-bit objects behind the handles, so those checks are about layout and
// narrowing, not about one font's measurements.
constexpr uint16_t srccopy_high = 0x00CC, srccopy_low = 0x0020;
// Raster operations travel as two words, high word first, so PATBLT and BITBLT receive 0x00F00021
// and 0x00CC0020.
constexpr uint16_t patcopy_high = 0x00F0, patcopy_low = 0x0021;

struct gdi16_test : bodies16_fixture_t {
    // A memory DC over a 16 x 16 32-bpp bitmap.
    uint16_t memory_dc()
    {
        const uint16_t dc = uint16_t(call("CREATECOMPATIBLEDC", {0}));
        const uint16_t bitmap = uint16_t(call("CREATEBITMAP", {16, 16, 1, 32, 0, 0}));
        // EXPECT and not ASSERT, because gtest's fatal assertions cannot be used in a function
        // that returns a value.
        EXPECT_NE(dc, 0);
        EXPECT_NE(bitmap, 0);
        // Until this selection a memory DC has only its default 1 x 1 monochrome bitmap, so the
        // colour checks at other pixels would fail.
        call("SELECTOBJECT", {dc, bitmap});
        return dc;
    }
    uint32_t pixel(uint16_t dc, uint16_t x, uint16_t y) { return call("GETPIXEL", {dc, x, y}); }
};

TEST_F(gdi16_test, getobject_writes_the_win16_structures)
{
    const uint16_t pen = uint16_t(call("CREATEPEN", {0, 3, 0x0000, 0x00FF}));
    const uint16_t brush = uint16_t(call("CREATESOLIDBRUSH", {0x0000, 0x00FF}));
    const char face[] = "Courier New";
    put(0x200, face, sizeof face);
    const uint16_t font = uint16_t(call("CREATEFONT", {0xFFF4, 0, 0, 0, 700, 1, 0, 0, 0, 0, 0, 0, 0, data, 0x200}));
    const uint16_t palette = uint16_t(call("GETSTOCKOBJECT", {15}));
    const windows::logfont_t& logfont = p().gdi_object<windows::font_t>(font)->logfont;
    // The 50 bytes are five words (10), the eight single-byte fields from lfItalic on (8) and the
    // 32-byte face name.
    std::string logfont16(50, '\0');
    const uint16_t narrow_words[5] = {uint16_t(logfont.lfHeight), uint16_t(logfont.lfWidth), 0, 0,
                                      uint16_t(logfont.lfWeight)};
    std::memcpy(logfont16.data(), narrow_words, 10);
    std::memcpy(logfont16.data() + 10, &logfont.lfItalic, 8);
    std::memcpy(logfont16.data() + 18, logfont.lfFaceName, 32);
    const uint16_t entries = uint16_t(p().gdi_object<windows::palette_t>(palette)->entries.size());
    // The byte strings carry explicit lengths because the zeros inside them would otherwise end
    // the literal early.
    const struct {
        uint16_t object;
        std::string written;
    } cases[] = {
        // Style, the width twice, then the COLORREF red first.
        {pen, std::string("\0\0\x03\0\x03\0\xFF\0\0\0", 10)},
        {brush, std::string("\0\0\xFF\0\0\0\0\0", 8)},
        {font, logfont16},
        {palette, std::string(reinterpret_cast<const char*>(&entries), 2)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.object);
        const uint16_t size = uint16_t(c.written.size());
        // A null buffer asks for the size alone.
        EXPECT_EQ(call("GETOBJECT", {c.object, 0, 0, 0}), size);
        // The 0x5A fill exposes stray writes: a count one byte short must leave the first byte
        // alone, and after a full write the byte just behind the structure must still be 0x5A.
        put(0, std::string(64, '\x5A').data(), 64);
        EXPECT_EQ(call("GETOBJECT", {c.object, uint16_t(size - 1), data, 0}), 0u);
        EXPECT_EQ(bytes(0, 1), "\x5A");
        EXPECT_EQ(call("GETOBJECT", {c.object, 64, data, 0}), size);
        EXPECT_EQ(dx(), 0u);
        EXPECT_EQ(bytes(0, size + 1), c.written + "\x5A");
    }
    // -12 points at 96 dpi; 65524 would have matched the largest font.
    EXPECT_EQ(logfont.lfHeight, 16);
    EXPECT_EQ(call("GETOBJECT", {0x1234, 64, data, 0}), 0u);
    EXPECT_EQ(call("GETOBJECT", {memory_dc(), 64, data, 0}), 0u);
}

TEST_F(gdi16_test, text_extent_and_metrics_of_the_selected_font)
{
    const uint16_t dc = memory_dc();
    const windows::font_t& font = *p().gdi_object<windows::dc_t>(dc)->font.object();
    // No characters still gives the font's height in the high word, with a width of 0.
    const uint32_t empty = call("GETTEXTEXTENT", {dc, data, 0, 0});
    EXPECT_EQ(empty, uint32_t(font.height()) << 16);
    EXPECT_EQ(dx(), uint32_t(font.height()));
    put(0, "Wig", 3);
    const uint32_t width = uint32_t(font.advance(u'W') + font.advance(u'i') + font.advance(u'g'));
    EXPECT_EQ(call("GETTEXTEXTENT", {dc, data, 0, 3}), uint32_t(font.height()) << 16 | width);
    EXPECT_EQ(call("GETTEXTEXTENT", {0x1234, data, 0, 3}), 0u);
    // Selector 0 with a small offset is that linear address's bytes.
    p().cpu->memory_write_block(0x1234, reinterpret_cast<const uint8_t*>("Wig"), 3, false);
    EXPECT_EQ(call("GETTEXTEXTENT", {dc, 0, 0x1234, 3}), uint32_t(font.height()) << 16 | width);

    EXPECT_EQ(call("GETTEXTMETRICS", {dc, data, 0x40}), 1u);
    const windows::textmetric_t& metrics = font.textmetrics;
    EXPECT_EQ(get<int16_t>(0x40), metrics.tmHeight);
    EXPECT_EQ(get<int16_t>(0x42), metrics.tmAscent);
    EXPECT_EQ(get<int16_t>(0x4E), metrics.tmWeight);
    EXPECT_EQ(get<uint8_t>(0x53), metrics.tmFirstChar);
    EXPECT_EQ(get<uint8_t>(0x54), metrics.tmLastChar);
    EXPECT_EQ(get<uint8_t>(0x58), metrics.tmCharSet);
    // Eight words (0x40 to 0x4F) and nine bytes (0x50 to 0x58) come first, so this word lies at
    // the odd offset 0x59; alignment padding would shift it.
    EXPECT_EQ(get<int16_t>(0x59), metrics.tmOverhang);
    EXPECT_EQ(get<int16_t>(0x5D), metrics.tmDigitizedAspectY);
}

// x and y are signed, widths and heights not; FILLRECT's edges are
// signed too.
TEST_F(gdi16_test, drawing_bodies_widen_their_coordinates)
{
    const uint16_t dc = memory_dc();
    EXPECT_EQ(call("GETCLIPBOX", {dc, data, 0}), 2u);
    const int16_t whole[4] = {0, 0, 16, 16};
    EXPECT_EQ(bytes(0, 8), std::string(reinterpret_cast<const char*>(whole), 8));

    const uint16_t red = uint16_t(call("CREATESOLIDBRUSH", {0x0000, 0x00FF}));
    // Right and bottom are exclusive, so -5 to 3 paints pixels 0 to 2 on each axis. Read as
    // unsigned, the left edge would be 65531, far beyond the bitmap.
    const int16_t rect[4] = {-5, -5, 3, 3};
    put(0x10, rect, sizeof rect);
    EXPECT_NE(call("FILLRECT", {dc, data, 0x10, red}), 0u);
    EXPECT_EQ(pixel(dc, 2, 2), 0x0000FFu);
    EXPECT_EQ(pixel(dc, 3, 3), 0u);

    call("SELECTOBJECT", {dc, red});
    // 0xFFFE is x = -2, so a width of 4 covers -2 to 1: pixel 1 turns red and pixel 2 keeps its 0.
    EXPECT_EQ(call("PATBLT", {dc, 0xFFFE, 8, 4, 1, patcopy_high, patcopy_low}), 1u);
    EXPECT_EQ(pixel(dc, 1, 8), 0x0000FFu);
    EXPECT_EQ(pixel(dc, 2, 8), 0u);
    // A point outside the bitmap, here x = -1, reads as CLR_INVALID and not as a colour.
    EXPECT_EQ(pixel(dc, 0xFFFF, 8), 0xFFFFFFFFu);

    EXPECT_EQ(call("SETPIXEL", {dc, 5, 12, 0x0000, 0xFF00}), 0x00FF00u);
    const uint16_t copy = memory_dc();
    // Destination x = -1 pairs with source x = 4, so the green pixel at (5, 12) lands on (0, 12).
    // The width 0xFFFF counts as 65535 and is cut off at the bitmap's edge.
    EXPECT_EQ(call("BITBLT", {copy, 0xFFFF, 11, 0xFFFF, 2, dc, 4, 11, srccopy_high, srccopy_low}), 1u);
    EXPECT_EQ(pixel(copy, 0, 12), 0x00FF00u);
    EXPECT_EQ(pixel(copy, 1, 12), 0u);

    EXPECT_EQ(call("MOVETO", {dc, 0xFFFF, 0xFFFF}), 1u);
    EXPECT_EQ(dx(), 0u);
    EXPECT_EQ(call("MOVETO", {0x1234, 0, 0}), 0u);
}

// A far pointer to memory nothing maps gives the guest its page fault; the
// blocks are gone from the stack.
TEST_F(gdi16_test, a_bad_far_pointer_faults_in_the_guest)
{
    const uint16_t dc = memory_dc();
    // The selector has a descriptor of its own, so what fails is the access to linear address
    // 0x7FFF0000.
    const uint16_t unmapped = windows::ldt_t(descriptor_block.data()).allocate(0x7FFF0000, 0x1000, false);
    const uint32_t esp = p().cpu->regs[i386::ESP];
    const struct {
        const char* row;
        std::vector<uint16_t> words;
    } cases[] = {
        {"GETCLIPBOX", {dc, unmapped, 0}},
        {"FILLRECT", {dc, unmapped, 0, uint16_t(call("GETSTOCKOBJECT", {0}))}},
        {"GETTEXTMETRICS", {dc, unmapped, 0}},
        {"WINGRECOMMENDDIBFORMAT", {unmapped, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        EXPECT_THROW(call(c.row, c.words), i386::i386_exception_t);
        EXPECT_EQ(p().cpu->regs[i386::ESP], esp);
    }
}

} // namespace
} // namespace windows_test
