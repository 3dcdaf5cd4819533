/*
 * Serves the guest's text calls: making a font, reading its metrics, measuring text and drawing
 * it. Each A and W pair is one template, where W tells get_ustring how the guest's string is
 * stored; past that point both work on UTF-16. A call finds its font through font_of, returns 0
 * when there is none, and writes its answer to guest memory with write_guest. TextOut and
 * ExtTextOut meet in text_out, which turns the reference point and the DC's alignment into a box
 * for the DC's draw_text.
 */
#include "board/system.h"
#include "windows/gdi/dc.h"
#include "windows/gdi/font.h"
#include "windows/gdi/gdi_object.h"

namespace windows {

namespace {

// The ExtTextOut options that text_out acts on, and only when the call also passes a rectangle;
// other bits are ignored.
constexpr uint32_t eto_opaque = 0x2;
constexpr uint32_t eto_clipped = 0x4;

// TEXTMETRICW: the i32 fields, then the four characters as 16-bit units
// and the five byte fields.
struct textmetric_wide_t {
    int32_t fields[11];
    uint16_t tmFirstChar, tmLastChar, tmDefaultChar, tmBreakChar;
    uint8_t tmItalic, tmUnderlined, tmStruckOut, tmPitchAndFamily, tmCharSet;
    uint8_t padding[3];
};
// The struct goes to the guest byte for byte, so its size is part of the interface: 44 bytes of
// fields, 8 of characters, 5 single bytes and 3 of padding.
static_assert(sizeof(textmetric_wide_t) == 60);

// The font selected in the DC; empty for a bad DC or none.
live_handle_t<font_t> font_of(const live_handle_t<dc_t>& dc)
{
    return dc ? dc->font.holder() : live_handle_t<font_t>();
}

} // namespace

// Only the face, the height, the weight and the three style flags choose
// the font; every request gives one.
template <bool W>
uint32_t windows_process_t::CreateFontAW(uint32_t nHeight, uint32_t, uint32_t, uint32_t, uint32_t fnWeight,
                                         uint32_t fdwItalic, uint32_t fdwUnderline, uint32_t fdwStrikeOut, uint32_t,
                                         uint32_t, uint32_t, uint32_t, uint32_t, uint32_t lpszFace)
{
    const zul::string_t<char16_t> face = get_ustring<W>(lpszFace, -1);
    // The height is passed on as signed, so FFFFFFF4h arrives as -12. Any nonzero style flag
    // counts as set.
    return make_font(*handles, face, int32_t(nHeight), int32_t(fnWeight), fdwItalic != 0, fdwUnderline != 0,
                     fdwStrikeOut != 0)
        .handle();
}

// The W form writes TEXTMETRICW, its characters widened.
template <bool W>
uint32_t windows_process_t::GetTextMetricsAW(uint32_t hdc, uint32_t lptm)
{
    const live_handle_t<font_t> font = font_of(gdi_object<dc_t>(hdc));
    if (!font)
        return 0;
    const textmetric_t& metrics = font->textmetrics;
    if constexpr (W) {
        // Zeroed first, so that the padding reaches the guest as zeros and not as leftover host
        // memory.
        textmetric_wide_t wide{};
        // One copy serves all eleven fields, which requires textmetric_t to begin with the same
        // eleven in the same order.
        std::memcpy(wide.fields, &metrics, sizeof(wide.fields));
        wide.tmFirstChar = metrics.tmFirstChar;
        wide.tmLastChar = metrics.tmLastChar;
        wide.tmDefaultChar = metrics.tmDefaultChar;
        wide.tmBreakChar = metrics.tmBreakChar;
        wide.tmItalic = metrics.tmItalic;
        wide.tmUnderlined = metrics.tmUnderlined;
        wide.tmStruckOut = metrics.tmStruckOut;
        wide.tmPitchAndFamily = metrics.tmPitchAndFamily;
        wide.tmCharSet = metrics.tmCharSet;
        write_guest(lptm, &wide, sizeof(wide));
    } else {
        write_guest(lptm, &metrics, sizeof(metrics));
    }
    return 1;
}

// Every unit counts with its glyph's advance, up to the first NUL. A
// counted text is measured a piece at a time and never held whole.
template <bool W>
uint32_t windows_process_t::GetTextExtentPoint32AW(uint32_t hdc, uint32_t lpString, uint32_t c, uint32_t lpSize)
{
    const live_handle_t<font_t> font = font_of(gdi_object<dc_t>(hdc));
    if (!font)
        return 0;
    constexpr uint32_t piece = 0x800;
    uint32_t width = 0;
    // A negative count, or an address in the lowest 64K, goes to get_ustring once and unchanged;
    // only a plain counted string is cut into pieces.
    if (lpString <= 0xFFFF || int32_t(c) < 0) {
        const zul::string_t<char16_t> text = get_ustring<W>(lpString, int32_t(c));
        width = font->text_width(text.data(), uint32_t(text.size()), false);
    } else {
        // c is at most 7FFFFFFFh here, so done cannot wrap. A count of 5,000 is read as 2,048,
        // 2,048 and 904 units.
        for (uint32_t done = 0; done < c; done += piece) {
            const zul::string_t<char16_t> text =
                get_ustring<W>(lpString + done * (W ? 2 : 1), int32_t(std::min(piece, c - done)));
            width += font->text_width(text.data(), uint32_t(text.size()), false);
            // text_width stops at a NUL only within its own piece; without this test the pieces
            // after it would still be added.
            if (text.find(u'\0') >= 0)
                break;
        }
    }
    // The height is that of one row, whatever the text holds, and an empty text still reports it.
    const int32_t size[2] = {int32_t(width), font->height()};
    write_guest(lpSize, size, sizeof(size));
    return 1;
}

template <bool W>
uint32_t windows_process_t::GetTextExtentPointAW(uint32_t hdc, uint32_t lpString, uint32_t c, uint32_t lpSize)
{
    return GetTextExtentPoint32AW<W>(hdc, lpString, c, lpSize);
}

// Both forms take UTF-16 codes; the walk stops after uLastChar and never
// wraps.
template <bool W>
uint32_t windows_process_t::GetCharABCWidthsAW(uint32_t hdc, uint32_t uFirstChar, uint32_t uLastChar, uint32_t lpabc)
{
    const live_handle_t<font_t> font = font_of(gdi_object<dc_t>(hdc));
    if (!font)
        return 0;
    for (uint64_t code = uFirstChar; code <= uLastChar; ++code) {
        // The whole advance goes into the middle width with nothing before or after it, so the
        // three add up to the distance the drawing moves. Codes above FFFFh are measured by their
        // low 16 bits.
        const int32_t abc[3] = {0, font->advance(char16_t(code & 0xFFFF)), 0};
        // Entries lie 12 bytes apart: with uFirstChar 65, code 67 goes to lpabc + 24. A range
        // whose end lies before its start writes nothing and still returns 1.
        write_guest(lpabc + uint32_t(12 * (code - uFirstChar)), abc, sizeof(abc));
    }
    return 1;
}

template <bool W>
uint32_t windows_process_t::TextOutAW(uint32_t hdc, uint32_t x, uint32_t y, uint32_t lpString, uint32_t c)
{
    // No options, rectangle or spacing array: nothing is filled beforehand and the box is not
    // narrowed.
    return text_out<W>(hdc, int32_t(x), int32_t(y), lpString, c, 0, 0, 0);
}

template <bool W>
uint32_t windows_process_t::ExtTextOutAW(uint32_t hdc, uint32_t x, uint32_t y, uint32_t options, uint32_t lprect,
                                         uint32_t lpString, uint32_t c, uint32_t lpDx)
{
    return text_out<W>(hdc, int32_t(x), int32_t(y), lpString, c, options, lprect, lpDx);
}

// The row is laid out with DT_SINGLELINE | DT_NOPREFIX in a box 1,000
// pixels wide from the reference point (2,000 around it when centred), so
// '&', CR and LF are ordinary units. TA_UPDATECP is not honoured.
template <bool W>
uint32_t windows_process_t::text_out(uint32_t hdc, int32_t x, int32_t y, uint32_t lpString, uint32_t c,
                                     uint32_t options, uint32_t lprect, uint32_t lpDx)
{
    const live_handle_t<dc_t> dc = gdi_object<dc_t>(hdc);
    const live_handle_t<font_t> font = font_of(dc);
    // font_of gives an empty font for a bad DC too, so this one test also covers the uses of dc
    // below.
    if (!font)
        return 0;
    // The layout moves only by the font's own advances and has no place for distances set by the
    // caller.
    if (lpDx)
        machine->fatal_error("ExtTextOut called with non-NULL pdx");
    const zul::string_t<char16_t> text = get_ustring<W>(lpString, int32_t(c));
    const uint32_t align = dc->text_align;
    // Goes through unsigned because the guest may pass any coordinate: 7FFFFFFFh plus 1,000 wraps
    // to a negative value, where a signed sum would be undefined.
    auto add = [](int32_t a, int64_t b) { return int32_t(uint32_t(a) + uint32_t(b)); };
    wintypes::rect_t box;
    uint32_t flags = draw_text_flags::dt_singleline | draw_text_flags::dt_noprefix;
    // TA_CENTER (6) contains the bit of TA_RIGHT (2), so it has to be tested first and as a whole.
    if ((align & 6) == 6) {
        box.left = add(x, -1000);
        box.right = add(x, 1000);
        flags |= draw_text_flags::dt_center;
    } else if (align & 2) {
        box.left = add(x, -1000);
        box.right = x;
        flags |= draw_text_flags::dt_right;
    } else {
        box.left = x;
        box.right = add(x, 1000);
    }
    // TA_BASELINE (18h) likewise contains TA_BOTTOM (8). For y = 100, an ascent of 12 and a height
    // of 16, the top is 88 on the baseline, 84 for the bottom and 100 otherwise.
    box.top = (align & 0x18) == 0x18 ? add(y, -int64_t(font->ascent()))
              : align & 8            ? add(y, -int64_t(font->height()))
                                     : y;
    box.bottom = add(box.top, font->height());
    if (lprect) {
        wintypes::rect_t rect;
        read_guest(lprect, &rect, sizeof(rect));
        // Filled before the text is drawn, or it would cover it. The fill uses the background
        // colour whatever the background mode is.
        if (options & eto_opaque)
            (dc.object()->*dc->ops->fill_rect)(rect, dc->bk_color);
        // The box shrinks to what it shares with the rectangle: 100 to 1,100 against 50 to 300
        // leaves 100 to 300.
        if (options & eto_clipped)
            box = {std::max(box.left, rect.left), std::max(box.top, rect.top), std::min(box.right, rect.right),
                   std::min(box.bottom, rect.bottom)};
    }
    wintypes::rect_t bounds;
    // draw_text requires somewhere to put the bounds; they are not used here.
    dc->draw_text(box, text, flags, bounds);
    return 1;
}

// The template bodies are in this source file, so callers elsewhere link only against the forms
// instantiated here; a new A and W pair needs its two lines as well. text_out needs none, since
// TextOutAW and ExtTextOutAW bring it in.
template uint32_t windows_process_t::CreateFontAW<false>(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t,
                                                         uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t,
                                                         uint32_t, uint32_t);
template uint32_t windows_process_t::CreateFontAW<true>(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t,
                                                        uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t,
                                                        uint32_t, uint32_t);
template uint32_t windows_process_t::GetTextMetricsAW<false>(uint32_t, uint32_t);
template uint32_t windows_process_t::GetTextMetricsAW<true>(uint32_t, uint32_t);
template uint32_t windows_process_t::GetTextExtentPoint32AW<false>(uint32_t, uint32_t, uint32_t, uint32_t);
template uint32_t windows_process_t::GetTextExtentPoint32AW<true>(uint32_t, uint32_t, uint32_t, uint32_t);
template uint32_t windows_process_t::GetTextExtentPointAW<false>(uint32_t, uint32_t, uint32_t, uint32_t);
template uint32_t windows_process_t::GetTextExtentPointAW<true>(uint32_t, uint32_t, uint32_t, uint32_t);
template uint32_t windows_process_t::GetCharABCWidthsAW<false>(uint32_t, uint32_t, uint32_t, uint32_t);
template uint32_t windows_process_t::GetCharABCWidthsAW<true>(uint32_t, uint32_t, uint32_t, uint32_t);
template uint32_t windows_process_t::TextOutAW<false>(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t);
template uint32_t windows_process_t::TextOutAW<true>(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t);
template uint32_t windows_process_t::ExtTextOutAW<false>(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t,
                                                         uint32_t, uint32_t);
template uint32_t windows_process_t::ExtTextOutAW<true>(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t,
                                                        uint32_t, uint32_t);

} // namespace windows
