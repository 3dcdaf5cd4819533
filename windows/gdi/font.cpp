/*
 * Turns a font request into the closest entry of a fixed table of descriptions. The constructor
 * scores the entries and keeps the best, then load_description decodes that entry's packed metrics
 * words into the LOGFONT and TEXTMETRIC fields, so a font reports what was chosen and not what was
 * asked for. Fonts with the same metrics block share one glyph index. At start-up
 * install_system_fonts makes the stock and UI fonts by the same matching.
 */
#include "windows/gdi/font.h"

#include "windows/core/handle_table.h"

#include <algorithm>
#include <memory>
#include <unordered_map>

namespace windows {

namespace {

// Case is folded for A to Z alone, and both names must end together, so a prefix is no match.
bool same_face(std::u16string_view a, const char16_t* b)
{
    auto lower = [](char16_t c) { return c >= 'A' && c <= 'Z' ? char16_t(c + 32) : c; };
    size_t k = 0;
    for (; k < a.size() && b[k]; ++k)
        if (lower(a[k]) != lower(b[k]))
            return false;
    return k == a.size() && !b[k];
}

// The penalty for a value outside [low, high], each step of `per` a point.
int64_t outside(int64_t value, int64_t low, int64_t high, int64_t per)
{
    // Rounds up, so a partial step costs a whole point: with per = 300, a value 1 below the range
    // costs 1 and one 301 below costs 2.
    if (value < low)
        return (low - value + per - 1) / per;
    if (value > high)
        return (value - high + per - 1) / per;
    return 0;
}

// A leaking program makes thousands of fonts: they share one index per
// description (keyed by its metrics block, which outlives every font).
const uint16_t* shared_index(const font_description_t& description)
{
    // The map is static, so an index stays valid for the pointers that fonts keep to it, even
    // after the font that first built it is gone.
    static std::unordered_map<const uint32_t*, std::unique_ptr<uint16_t[]>> indexes;
    std::unique_ptr<uint16_t[]>& index = indexes[description.metrics];
    if (!index) {
        index = std::make_unique<uint16_t[]>(65536);
        const uint32_t* words = description.metrics;
        // A zero word ends the records. The low half of a record's first word is the character,
        // and the index maps it to the record's word offset; characters without a record keep the
        // 0 from make_unique.
        for (uint32_t at = font_metrics::first_record; words[at]; at += font_metrics::record_words)
            index[words[at] & 0xFFFF] = uint16_t(at);
    }
    return index.get();
}

} // namespace

font_t::font_t(handle_table_t& owner, std::u16string_view face, int32_t height, int32_t weight, bool italic,
               bool underline, bool strikeout, const font_description_t* fonts)
    : gdiobj_t(owner, handle_type), description(fonts)
{
    const int64_t wanted = matched_height(height);
    // The first entry is the fallback: its score is raised to at least 0, so a later entry needs a
    // positive score to replace it. The table must therefore hold at least one entry before the
    // one with a null face that ends it.
    int64_t best = std::max<int64_t>(0, match_score(fonts[0], face, wanted, uint32_t(weight), italic, underline,
                                                    strikeout));
    for (const font_description_t* candidate = fonts + 1; candidate->face; ++candidate) {
        const int64_t score = match_score(*candidate, face, wanted, uint32_t(weight), italic, underline, strikeout);
        // The strict comparison lets the earlier entry win a tie, so table order matters.
        if (score > best) {
            best = score;
            description = candidate;
        }
    }
    load_description();
}

int64_t font_t::matched_height(int32_t height)
{
    // A negative height is converted at 96 units to 72 and rounded down: -12 gives (1152 - 36) /
    // 72 = 15. Positive heights and 0 pass unchanged. The product is 64-bit, so the lowest int32_t
    // does not overflow.
    return height < 0 ? (-96 * int64_t(height) - 36) / 72 : height;
}

int64_t font_t::match_score(const font_description_t& description, std::u16string_view face, int64_t height,
                            uint32_t weight, bool italic, bool underline, bool strikeout)
{
    const uint32_t style = description.metrics[font_metrics::style_word];
    // A matching face is worth 3 points more than another, so fit can outweigh the name: the right
    // face 4 units outside its height range scores 6 and loses to a different face that fits fully
    // with 7.
    return (same_face(face, description.face) ? 10 : 7) -
           outside(height, description.min_height, description.max_height, 1) -
           outside(weight, description.min_weight, description.max_weight, 300) - (italic != bool(style & 0x10000)) -
           (underline != bool(style & 0x20000)) - (strikeout != bool(style & 0x40000));
}

void font_t::load_description()
{
    const uint32_t* words = description->metrics;
    // Both halves are sign-extended from 16 bits, so a packed 0xFFFE reads as -2.
    auto low = [](uint32_t word) { return int32_t(int16_t(word & 0xFFFF)); };
    auto high = [](uint32_t word) { return int32_t(int16_t(word >> 16)); };
    const uint32_t style = words[font_metrics::style_word];
    const uint32_t characters = words[font_metrics::character_word];
    const uint8_t italic = (style >> 16) & 1, underline = (style >> 17) & 1, strikeout = (style >> 18) & 1;

    logfont = {};
    logfont.lfHeight = low(words[font_metrics::size_word]);
    logfont.lfWidth = high(words[font_metrics::size_word]);
    logfont.lfWeight = low(style);
    logfont.lfItalic = italic;
    logfont.lfUnderline = underline;
    logfont.lfStrikeOut = strikeout;
    // Stops one short of the array, so the zero left by the clearing above ends even a cut name.
    for (size_t k = 0; k < sizeof(logfont.lfFaceName) - 1 && description->face[k]; ++k)
        logfont.lfFaceName[k] = char(description->face[k]);

    textmetrics = {};
    textmetrics.tmHeight = low(words[font_metrics::size_word]);
    textmetrics.tmAscent = high(words[font_metrics::ascent_word]);
    textmetrics.tmDescent = low(words[font_metrics::ascent_word]);
    textmetrics.tmInternalLeading = high(words[font_metrics::leading_word]);
    textmetrics.tmExternalLeading = low(words[font_metrics::leading_word]);
    textmetrics.tmAveCharWidth = high(words[font_metrics::size_word]);
    // The widest character is found by walking the same zero-terminated records as the glyph
    // index, taking the second word of each as the width.
    for (uint32_t at = font_metrics::first_record; words[at]; at += font_metrics::record_words)
        textmetrics.tmMaxCharWidth = std::max(textmetrics.tmMaxCharWidth, int32_t(words[at + 1]));
    textmetrics.tmWeight = low(style);
    textmetrics.tmDigitizedAspectX = 1;
    textmetrics.tmDigitizedAspectY = 1;
    textmetrics.tmLastChar = 0xFF;
    textmetrics.tmDefaultChar = uint8_t(characters >> 16);
    textmetrics.tmBreakChar = uint8_t(characters);
    textmetrics.tmItalic = italic;
    textmetrics.tmUnderlined = underline;
    textmetrics.tmStruckOut = strikeout;
    textmetrics.tmPitchAndFamily = 1;

    glyph_index = shared_index(*description);
    fallback = uint8_t(characters >> 16);
}

live_handle_t<font_t> make_font(handle_table_t& table, std::u16string_view face, int32_t height, int32_t weight,
                                bool italic, bool underline, bool strikeout)
{
    // No table is passed, so the constructor's default font table is the one searched.
    return table.create<font_t>(face, height, weight, italic, underline, strikeout);
}

void install_system_fonts(handle_table_t& table)
{
    const struct {
        // A font made for one stock number repeats it, which just sets the same object twice; 10
        // and 11 share one courier font.
        uint32_t stock[2];
        const char16_t* face;
        int32_t height, weight;
    } fonts[] = {{{10, 11}, u"courier", 12, 400},   {{12, 12}, u"ms sans serif", 12, 400},
                 {{13, 14}, u"system", 16, 700},    {{16, 16}, u"fixedsys", 15, 400},
                 {{17, 17}, u"ms shell dlg", 13, 400}};
    for (const auto& font : fonts) {
        const live_handle_t<font_t> made = make_font(table, font.face, font.height, font.weight);
        table.set_stock_object(font.stock[0], made);
        table.set_stock_object(font.stock[1], made);
    }
    table.set_ui_font_bold(make_font(table, u"tahoma", 13, 700));
    table.set_ui_font(make_font(table, u"tahoma", 13, 400));
}

zul::string_t<char> font_t::describe(uint32_t handle_value) const
{
    // Prints the loaded description's name and sizes, which can differ from those requested.
    return zul::string_t<char>().format("%Xh[Font:%s,%d,%d]", handle_value, logfont.lfFaceName, logfont.lfHeight,
                                        logfont.lfWeight);
}

} // namespace windows
