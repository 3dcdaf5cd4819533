#pragma once

#include "lib/string.h"
#include "windows/gdi/builtin_fonts.h"
#include "windows/gdi/dc.h"
#include "windows/gdi/gdiobj.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace windows {

// The DrawText flags of the layout and the text primitive.
namespace draw_text_flags {
constexpr uint32_t dt_center = 0x1;
constexpr uint32_t dt_right = 0x2;
constexpr uint32_t dt_vcenter = 0x4;
constexpr uint32_t dt_bottom = 0x8;
constexpr uint32_t dt_singleline = 0x20;
constexpr uint32_t dt_noclip = 0x100;
constexpr uint32_t dt_calcrect = 0x400;
constexpr uint32_t dt_noprefix = 0x800;
constexpr uint32_t dt_end_ellipsis = 0x8000;
constexpr uint32_t dt_hideprefix = 0x100000;
} // namespace draw_text_flags

// LOGFONTA as GetObjectA hands it to the guest.
struct logfont_t {
    int32_t lfHeight = 0;
    int32_t lfWidth = 0;
    int32_t lfEscapement = 0;
    int32_t lfOrientation = 0;
    int32_t lfWeight = 0;
    uint8_t lfItalic = 0;
    uint8_t lfUnderline = 0;
    uint8_t lfStrikeOut = 0;
    uint8_t lfCharSet = 0;
    uint8_t lfOutPrecision = 0;
    uint8_t lfClipPrecision = 0;
    uint8_t lfQuality = 0;
    uint8_t lfPitchAndFamily = 0;
    char lfFaceName[32] = {};
};
static_assert(sizeof(logfont_t) == 60);

// TEXTMETRICA as GetTextMetricsA hands it to the guest.
struct textmetric_t {
    int32_t tmHeight = 0;
    int32_t tmAscent = 0;
    int32_t tmDescent = 0;
    int32_t tmInternalLeading = 0;
    int32_t tmExternalLeading = 0;
    int32_t tmAveCharWidth = 0;
    int32_t tmMaxCharWidth = 0;
    int32_t tmWeight = 0;
    int32_t tmOverhang = 0;
    int32_t tmDigitizedAspectX = 0;
    int32_t tmDigitizedAspectY = 0;
    uint8_t tmFirstChar = 0;
    uint8_t tmLastChar = 0;
    uint8_t tmDefaultChar = 0;
    uint8_t tmBreakChar = 0;
    uint8_t tmItalic = 0;
    uint8_t tmUnderlined = 0;
    uint8_t tmStruckOut = 0;
    uint8_t tmPitchAndFamily = 0;
    uint8_t tmCharSet = 0;
    uint8_t padding[3] = {};
};
static_assert(sizeof(textmetric_t) == 56);

// A GDI font: the built-in description that best matches the request, its
// LOGFONTA and TEXTMETRICA, and the index from UTF-16 code units to glyph
// records. Immutable once made.
class font_t : public gdiobj_t {
public:
    static constexpr uint8_t handle_type = 22;
    using row_entry_t = font_row_entry_t;

    // Height and weight as CreateFont passes them; a negative height is a
    // character height in points at 96 dpi. `fonts` is the table to match
    // in, ended by its zero row.
    font_t(handle_table_t& owner, std::u16string_view face, int32_t height, int32_t weight, bool italic,
           bool underline, bool strikeout, const font_description_t* fonts = builtin_fonts);

    zul::string_t<char> describe(uint32_t handle_value) const override;

    // The request's height as matching sees it, in 64 bits so that no
    // height overflows.
    static int64_t matched_height(int32_t height);
    static int64_t match_score(const font_description_t& description, std::u16string_view face, int64_t height,
                               uint32_t weight, bool italic, bool underline, bool strikeout);
    // The logfont, the text metrics and the glyph index of `description`.
    void load_description();

    // The glyph of a code unit, or the fallback glyph (that of the default
    // character's low byte).
    const glyph_t& glyph(char16_t code) const
    {
        const uint16_t at = glyph_index[code] ? glyph_index[code] : glyph_index[fallback];
        return at ? *reinterpret_cast<const glyph_t*>(description->metrics + at) : no_glyph;
    }
    int32_t advance(char16_t code) const { return glyph(code).advance; }
    int32_t height() const { return textmetrics.tmHeight; }
    int32_t ascent() const { return textmetrics.tmAscent; }
    // The first byte of a glyph's image.
    const uint8_t* image(const glyph_t& g) const { return description->bits + g.offset; }

    // At most `count` units, ending early at a unit 0; with `prefix` a '&'
    // is not measured and the unit after it is, a '&' last within the
    // count is measured as itself.
    uint32_t text_width(const char16_t* text, uint32_t count, bool prefix) const;
    // The whole string's width in the font, 0 without one; flags hold
    // DT_NOPREFIX (800h) for the '&' rule of `text_width`.
    static int32_t string_width(const font_t* font, std::u16string_view text, uint32_t flags)
    {
        return font ? int32_t(font->text_width(text.data(), uint32_t(text.size()), !(flags & 0x800))) : 0;
    }
    // Breaks the text into rows no wider than `width` (0: no limit) by the
    // DrawText flags DT_SINGLELINE, DT_NOPREFIX and DT_END_ELLIPSIS.
    void layout_text(std::u16string_view text, std::vector<row_entry_t>& rows, int32_t width, uint32_t flags) const;

    const font_description_t* description;
    logfont_t logfont;
    textmetric_t textmetrics;
    // 65,536 word positions of records in the metrics block, 0 for none;
    // one table per description, shared by its fonts.
    const uint16_t* glyph_index = nullptr;

private:
    // What a font without its fallback glyph draws: nothing, in no room.
    static constexpr glyph_t no_glyph{};
    uint16_t fallback = 0;
};

// A registered font for the request, as CreateFont and system start make
// them; empty when the handle table is full.
live_handle_t<font_t> make_font(handle_table_t& table, std::u16string_view face, int32_t height, int32_t weight,
                                bool italic = false, bool underline = false, bool strikeout = false);

// System start's fonts: the stock fonts OEM_FIXED_FONT (10, also 11),
// ANSI_VAR_FONT (12), SYSTEM_FONT (13, also 14), SYSTEM_FIXED_FONT (16) and
// DEFAULT_GUI_FONT (17), and the window manager's bold and normal Tahoma,
// all permanent in the table.
void install_system_fonts(handle_table_t& table);

} // namespace windows
