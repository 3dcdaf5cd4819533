// Font creation: the best match, the LOGFONTA and TEXTMETRICA bytes, the
// description text.

#include "windows/core/handle_table.h"
#include "windows/gdi/font.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

namespace windows_test {
namespace {

using windows::builtin_fonts;
using windows::font_t;

// Each test creates fonts straight through make_font on a handle table of its own, with no process
// or DC. The expected font numbers are indexes into builtin_fonts, so reordering that array
// changes them.
class font_matching_test : public ::testing::Test {
protected:
    // Runs before the table member is itself destroyed, and after the test body's own live handles
    // have gone.
    ~font_matching_test() override { table.clear(); }

    // The number of the built-in font a request gets.
    long chosen(std::u16string_view face, int32_t height, int32_t weight, bool italic = false,
                bool underline = false, bool strikeout = false)
    {
        // The font lives just long enough to tell where its description points. The subtraction is
        // valid because description points into the builtin_fonts array, and the number is taken
        // before the handle is closed.
        const windows::live_handle_t<font_t> font =
            windows::make_font(table, face, height, weight, italic, underline, strikeout);
        const long number = font->description - builtin_fonts;
        table.close(font.handle());
        return number;
    }

    windows::handle_table_t table;
};

TEST_F(font_matching_test, requests_choose_their_fonts)
{
    // Negative heights go through the conversion tested below: -11 is matched as 14 and -12 as 15.
    // Font 0 is System, which is also what requests with no good enough match end up with. The
    // font column is long to compare directly with the result of chosen().
    const struct {
        const char16_t* face;
        int32_t height, weight;
        bool italic, underline, strikeout;
        long font;
    } cases[] = {
        // The system's own fonts.
        {u"system", 16, 700, false, false, false, 0},
        {u"fixedsys", 15, 400, false, false, false, 1},
        {u"courier", 12, 400, false, false, false, 2},
        {u"ms sans serif", 12, 400, false, false, false, 3},
        {u"ms shell dlg", 13, 400, false, false, false, 8},
        {u"tahoma", 13, 700, false, false, false, 7},
        {u"tahoma", 13, 400, false, false, false, 6},
        // Heights in points, names in any case, ties to the earlier font.
        {u"MS Sans Serif", -11, 700, false, false, false, 4},
        {u"MS Sans Serif", -12, 400, false, false, false, 3},
        {u"Arial", -11, 400, false, false, false, 0},
        {u"Arial", -16, 400, false, false, false, 0},
        {u"Times New Roman", -19, 400, false, false, false, 0},
        {u"Arial", 24, 400, false, false, false, 13},
        {u"arial", 24, 400, false, false, false, 13},
        {u"Arial", 0, 0, false, false, false, 0},
        {u"Tahoma", 16, 700, false, false, false, 0},
        {u"Arial", 12, 700, false, false, false, 11},
        {u"Arial", 16, 700, false, false, false, 12},
        {u"Times Roman", 15, 700, false, false, false, 9},
        {u"Times New Roman", 14, 400, false, false, false, 10},
        // A name matches whole.
        {u"Arial Black", 24, 400, false, false, false, 0},
        {u"Aria", 24, 400, false, false, false, 0},
        {u"No Such Face", -13, 400, false, false, false, 0},
        {u"", 0, 0, false, false, false, 0},
        // Each style bit the fonts lack costs a point.
        {u"Arial", 24, 400, true, false, false, 13},
        {u"Arial", 24, 400, true, true, true, 13},
        {u"courier", 12, 400, false, true, false, 2},
        // Sizes and weights far out of every range give System, cleanly.
        {u"Arial", INT32_MIN, 400, false, false, false, 0},
        {u"Arial", INT32_MAX, 400, false, false, false, 0},
        {u"Arial", 24, -1, false, false, false, 0},
        {u"Arial", 24, INT32_MIN, false, false, false, 0},
    };
    // EXPECT keeps the loop going, so one run reports every row that differs. The face is narrowed
    // character by character for the message, which loses nothing as the names are ASCII.
    for (const auto& c : cases)
        EXPECT_EQ(chosen(c.face, c.height, c.weight, c.italic, c.underline, c.strikeout), c.font)
            << std::string(c.face, c.face + std::char_traits<char16_t>::length(c.face)) << ' ' << c.height << ' '
            << c.weight;
}

// Positive heights pass unchanged and negative ones are converted, with -1 coming down to 0.
// INT32_MIN is the reason for the wide type: it has no positive counterpart in 32 bits, and its
// result, 2863311530, is above INT32_MAX.
TEST_F(font_matching_test, heights_in_points_convert_in_64_bits)
{
    const std::pair<int32_t, int64_t> cases[] = {{-8, 10},  {-11, 14}, {-12, 15}, {-13, 16}, {-16, 20},
                                                 {-1, 0},   {0, 0},    {7, 7},    {INT32_MIN, 2863311530}};
    for (const auto& [height, matched] : cases)
        EXPECT_EQ(font_t::matched_height(height), matched) << height;
    // The row {Arial, -11, 400} above as font 11 sees it, since -11 is matched as 14. It scores 7
    // and the table still expects font 0, so a fitting name alone does not beat System here.
    EXPECT_EQ(font_t::match_score(builtin_fonts[11], u"Arial", 14, 400, false, false, false), 7);
    EXPECT_EQ(font_t::match_score(builtin_fonts[4], u"Arial", 0, 0, false, false, false), 5);
    // Face, height and weight all fit font 13. The three style bits it lacks cost a point each, so
    // 7 is 10 less 3.
    EXPECT_EQ(font_t::match_score(builtin_fonts[13], u"Arial", 24, 400, true, true, true), 7);
    // Scores may go below 0, even for System asked for by its own name, so code that compares them
    // must keep them signed. The table above shows that sizes and weights out of range still end
    // at font 0.
    EXPECT_LT(font_t::match_score(builtin_fonts[0], u"System", 2863311530, 0xFFFFFFFF, false, false, false), 0);
}

// The structures as GetObjectA and GetTextMetricsA copy them.
TEST_F(font_matching_test, logfont_and_textmetric_bytes)
{
    const windows::live_handle_t<font_t> system = windows::make_font(table, u"system", 16, 700);
    const windows::live_handle_t<font_t> arial = windows::make_font(table, u"Arial", 24, 400);
    // Copies the raw object, padding included. Comparing the vectors then checks size and every
    // byte at once, so a field that moves or a byte left unset shows up.
    auto bytes = [](const auto& structure) {
        std::vector<uint8_t> out(sizeof(structure));
        std::memcpy(out.data(), &structure, sizeof(structure));
        return out;
    };
    // LOGFONTA is five 32-bit values (20 bytes), eight single bytes and a 32-byte face name from
    // offset 28, 60 in all. The vector starts zeroed, so the eight bytes and the rest of the name
    // are expected to be 0.
    auto logfont = [](int32_t height, int32_t width, int32_t weight, const char* face) {
        std::vector<uint8_t> out(60);
        const int32_t words[5] = {height, width, 0, 0, weight};
        std::memcpy(out.data(), words, sizeof(words));
        std::memcpy(out.data() + 28, face, std::strlen(face));
        return out;
    };
    // TEXTMETRICA is eleven 32-bit values (44 bytes) and nine single bytes, 53 in all, padded to
    // 56. The last three bytes are expected to be 0 as well. The words must number eleven, because
    // 44 bytes are copied whatever the vector holds.
    auto textmetric = [](std::vector<int32_t> words, std::vector<uint8_t> tail) {
        std::vector<uint8_t> out(56);
        std::memcpy(out.data(), words.data(), 44);
        std::memcpy(out.data() + 44, tail.data(), tail.size());
        return out;
    };
    EXPECT_EQ(bytes(system->logfont), logfont(16, 7, 700, "System"));
    EXPECT_EQ(bytes(arial->logfont), logfont(24, 9, 400, "Arial"));
    // Ascent and descent add up to the height: 13 + 3 = 16 here, 19 + 5 = 24 for Arial. The third
    // byte of the tail is the default character, ACh, which the next test gets for missing codes.
    EXPECT_EQ(bytes(system->textmetrics),
              textmetric({16, 13, 3, 3, 0, 7, 16, 700, 0, 1, 1}, {0, 0xFF, 0xAC, 0x20, 0, 0, 0, 1, 0}));
    EXPECT_EQ(bytes(arial->textmetrics),
              textmetric({24, 19, 5, 3, 1, 9, 24, 400, 0, 1, 1}, {0, 0xFF, 0x1F, 0x20, 0, 0, 0, 1, 0}));
    // The handle in the text is the argument, not the one the table gave out, so the expected
    // string does not depend on handle numbering.
    EXPECT_EQ(std::string(system->describe(0x12345678).c_str()), "12345678h[Font:System,16,700]");
}

TEST_F(font_matching_test, missing_codes_take_the_low_byte_of_the_default_character)
{
    const windows::live_handle_t<font_t> system = windows::make_font(table, u"system", 16, 700);
    const windows::live_handle_t<font_t> sans = windows::make_font(table, u"ms sans serif", 12, 400);
    const windows::live_handle_t<font_t> tahoma = windows::make_font(table, u"tahoma", 13, 400);
    // Tab and newline get no special treatment in the lookup: like any code without a glyph they
    // give the glyph of the default character, cut to one byte.
    EXPECT_EQ(system->glyph(u'\t').code, 0xACu);
    EXPECT_EQ(system->glyph(u'\n').code, 0xACu);
    // The font does have a glyph at 20ACh and finds it under the full code. Only the replacement
    // for a missing code is cut to its low byte.
    EXPECT_EQ(system->glyph(0x20AC).code, 0x20ACu);
    EXPECT_EQ(sans->glyph(0x0009).code, 0x81u);
    EXPECT_EQ(tahoma->glyph(0x4E00).code, 0x1Fu);
    // Fonts of one description share their index.
    const windows::live_handle_t<font_t> again = windows::make_font(table, u"system", 16, 700);
    EXPECT_EQ(again->glyph_index, system->glyph_index);
}

TEST_F(font_matching_test, system_fonts_install_as_stock_objects)
{
    windows::install_system_fonts(table);
    // Pairs of GetStockObject index and built-in font number. Index 15 is absent because it is the
    // default palette, not a font.
    const std::pair<uint32_t, long> stock[] = {{10, 2}, {11, 2}, {12, 3}, {13, 0}, {14, 0}, {16, 1}, {17, 8}};
    for (const auto& [index, font] : stock) {
        const windows::live_handle_t<windows::gdiobj_t> object = table.stock_object(index);
        ASSERT_TRUE(object) << index;
        // The table hands out the general GDI object type, and the cast on the next line is valid
        // only for a font, so a wrong type has to stop the test here.
        ASSERT_EQ(object->type, font_t::handle_type);
        EXPECT_EQ(static_cast<font_t*>(object.object())->description - builtin_fonts, font) << index;
    }
    // The two UI fonts are the ones a request for Tahoma at height 13 gets, weight 700 for the
    // bold one and 400 for the other.
    EXPECT_EQ(table.ui_font_bold->description - builtin_fonts, 7);
    EXPECT_EQ(table.ui_font->description - builtin_fonts, 6);
}

} // namespace
} // namespace windows_test
