// The 16-bit GDI: adaptors over the 32-bit bodies, and the structures
// whose Win16 layout differs (LOGPEN, LOGBRUSH, LOGFONT, BITMAP,
// TEXTMETRIC, RECT) narrowed here.

#include "windows/core/cp1252.h"
#include "windows/core/handle_table.h"
#include "windows/core/windows_process.h"
#include "windows/gdi/bitmap.h"
#include "windows/gdi/brush.h"
#include "windows/gdi/dc.h"
#include "windows/gdi/font.h"
#include "windows/gdi/gdi_object.h"
#include "windows/gdi/palette.h"
#include "windows/gdi/pen.h"
#include "windows/core/guest_stack_buffer.h"
#include "windows/thunks/blocks16.h"

#include <cstring>
#include <vector>

namespace windows {

namespace {

// Little-endian fields of a 16-bit structure being built.
struct narrow_writer_t {
    std::vector<uint8_t> bytes;
    explicit narrow_writer_t(size_t size) : bytes(size) {}
    void word(size_t at, uint32_t value)
    {
        const uint16_t low = uint16_t(value);
        std::memcpy(&bytes[at], &low, 2);
    }
    void dword(size_t at, uint32_t value) { std::memcpy(&bytes[at], &value, 4); }
};

narrow_writer_t logfont16(const logfont_t& font)
{
    narrow_writer_t out(50);
    out.word(0, uint32_t(font.lfHeight));
    out.word(2, uint32_t(font.lfWidth));
    out.word(4, uint32_t(font.lfEscapement));
    out.word(6, uint32_t(font.lfOrientation));
    out.word(8, uint32_t(font.lfWeight));
    std::memcpy(&out.bytes[10], &font.lfItalic, 8);
    std::memcpy(&out.bytes[18], font.lfFaceName, 32);
    return out;
}

narrow_writer_t textmetric16(const textmetric_t& metrics)
{
    narrow_writer_t out(31);
    const int32_t first[8] = {metrics.tmHeight,         metrics.tmAscent,        metrics.tmDescent,
                              metrics.tmInternalLeading, metrics.tmExternalLeading, metrics.tmAveCharWidth,
                              metrics.tmMaxCharWidth,   metrics.tmWeight};
    for (size_t k = 0; k < 8; ++k)
        out.word(2 * k, uint32_t(first[k]));
    const uint8_t bytes[9] = {metrics.tmItalic,      metrics.tmUnderlined, metrics.tmStruckOut,
                              metrics.tmFirstChar,   metrics.tmLastChar,   metrics.tmDefaultChar,
                              metrics.tmBreakChar,   metrics.tmPitchAndFamily, metrics.tmCharSet};
    std::memcpy(&out.bytes[16], bytes, sizeof bytes);
    out.word(25, uint32_t(metrics.tmOverhang));
    out.word(27, uint32_t(metrics.tmDigitizedAspectX));
    out.word(29, uint32_t(metrics.tmDigitizedAspectY));
    return out;
}

} // namespace

uint32_t windows_process_t::SETBKCOLOR(uint16_t hdc, uint16_t colour_high, uint16_t colour_low)
{
    return SetBkColor(hdc, joined(colour_high, colour_low));
}

uint32_t windows_process_t::SETBKMODE(uint16_t hdc, uint16_t mode) { return SetBkMode(hdc, mode); }

uint32_t windows_process_t::SETTEXTCOLOR(uint16_t hdc, uint16_t colour_high, uint16_t colour_low)
{
    return SetTextColor(hdc, joined(colour_high, colour_low));
}

uint32_t windows_process_t::LINETO(uint16_t hdc, uint16_t x, uint16_t y)
{
    return ax_result(LineTo(hdc, sign_extended(x), sign_extended(y)));
}

uint32_t windows_process_t::MOVETO(uint16_t hdc, uint16_t x, uint16_t y)
{
    return ax_result(MoveToEx(hdc, sign_extended(x), sign_extended(y), 0));
}

uint32_t windows_process_t::PIE(uint16_t hdc, uint16_t left, uint16_t top, uint16_t right, uint16_t bottom,
                                uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2)
{
    return ax_result(Pie(hdc, sign_extended(left), sign_extended(top), sign_extended(right), sign_extended(bottom),
                  sign_extended(x1), sign_extended(y1), sign_extended(x2), sign_extended(y2)));
}

uint32_t windows_process_t::CHORD(uint16_t hdc, uint16_t left, uint16_t top, uint16_t right, uint16_t bottom,
                                  uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2)
{
    return ax_result(Chord(hdc, sign_extended(left), sign_extended(top), sign_extended(right), sign_extended(bottom),
                    sign_extended(x1), sign_extended(y1), sign_extended(x2), sign_extended(y2)));
}

uint32_t windows_process_t::ROUNDRECT(uint16_t hdc, uint16_t left, uint16_t top, uint16_t right, uint16_t bottom,
                                      uint16_t ellipse_width, uint16_t ellipse_height)
{
    return ax_result(RoundRect(hdc, sign_extended(left), sign_extended(top), sign_extended(right), sign_extended(bottom),
                        ellipse_width, ellipse_height));
}

uint32_t windows_process_t::PATBLT(uint16_t hdc, uint16_t x, uint16_t y, uint16_t width, uint16_t height,
                                   uint16_t rop_high, uint16_t rop_low)
{
    return ax_result(PatBlt(hdc, sign_extended(x), sign_extended(y), width, height, joined(rop_high, rop_low)));
}

uint32_t windows_process_t::SETPIXEL(uint16_t hdc, uint16_t x, uint16_t y, uint16_t colour_high, uint16_t colour_low)
{
    return SetPixel(hdc, sign_extended(x), sign_extended(y), joined(colour_high, colour_low));
}

uint32_t windows_process_t::GETPIXEL(uint16_t hdc, uint16_t x, uint16_t y)
{
    return GetPixel(hdc, sign_extended(x), sign_extended(y));
}

uint32_t windows_process_t::TEXTOUT(uint16_t hdc, uint16_t x, uint16_t y, uint16_t text_selector,
                                    uint16_t text_offset, uint16_t count)
{
    return TextOutAW<false>(hdc, sign_extended(x), sign_extended(y), far_to_linear(text_selector, text_offset), count);
}

uint32_t windows_process_t::BITBLT(uint16_t hdc, uint16_t x, uint16_t y, uint16_t width, uint16_t height,
                                   uint16_t source_hdc, uint16_t source_x, uint16_t source_y, uint16_t rop_high,
                                   uint16_t rop_low)
{
    return ax_result(BitBlt(hdc, sign_extended(x), sign_extended(y), width, height, source_hdc, sign_extended(source_x),
                     sign_extended(source_y), joined(rop_high, rop_low)));
}

uint32_t windows_process_t::POLYGON(uint16_t hdc, uint16_t points_selector, uint16_t points_offset, uint16_t count)
{
    return ax_result(Polygon(hdc, far_to_linear(points_selector, points_offset), count));
}

uint32_t windows_process_t::SELECTOBJECT(uint16_t hdc, uint16_t object) { return SelectObject(hdc, object); }

uint32_t windows_process_t::CREATEBITMAP(uint16_t width, uint16_t height, uint16_t planes, uint16_t bits_per_pixel,
                                         uint16_t bits_selector, uint16_t bits_offset)
{
    return CreateBitmap(width, height, planes, bits_per_pixel, far_to_linear(bits_selector, bits_offset));
}

uint32_t windows_process_t::CREATECOMPATIBLEDC(uint16_t hdc) { return CreateCompatibleDC(hdc); }

uint32_t windows_process_t::CREATEFONT(uint16_t height, uint16_t width, uint16_t escapement, uint16_t orientation,
                                       uint16_t weight, uint16_t italic, uint16_t underline, uint16_t strike_out,
                                       uint16_t character_set, uint16_t output_precision, uint16_t clip_precision,
                                       uint16_t quality, uint16_t pitch_and_family, uint16_t face_selector,
                                       uint16_t face_offset)
{
    return CreateFontAW<false>(sign_extended(height), width, escapement, orientation, weight, italic, underline,
                               strike_out, character_set, output_precision, clip_precision, quality,
                               pitch_and_family, far_to_linear(face_selector, face_offset));
}

uint32_t windows_process_t::CREATEPEN(uint16_t style, uint16_t width, uint16_t colour_high, uint16_t colour_low)
{
    return CreatePen(style, width, joined(colour_high, colour_low));
}

uint32_t windows_process_t::CREATESOLIDBRUSH(uint16_t colour_high, uint16_t colour_low)
{
    return CreateSolidBrush(joined(colour_high, colour_low));
}

uint32_t windows_process_t::DELETEDC(uint16_t hdc) { return ax_result(DeleteDC(hdc)); }

uint32_t windows_process_t::DELETEOBJECT(uint16_t object) { return ax_result(DeleteObject(object)); }

uint32_t windows_process_t::GETBITMAPBITS(uint16_t bitmap, uint16_t count_high, uint16_t count_low,
                                          uint16_t bits_selector, uint16_t bits_offset)
{
    return GetBitmapBits(bitmap, joined(count_high, count_low), far_to_linear(bits_selector, bits_offset));
}

uint32_t windows_process_t::SETBITMAPBITS(uint16_t bitmap, uint16_t count_high, uint16_t count_low,
                                          uint16_t bits_selector, uint16_t bits_offset)
{
    return SetBitmapBits(bitmap, joined(count_high, count_low), far_to_linear(bits_selector, bits_offset));
}

uint32_t windows_process_t::GETCLIPBOX(uint16_t hdc, uint16_t rect_selector, uint16_t rect_offset)
{
    return narrowed_from_block<rect16_t, rect32_t>(far_to_linear(rect_selector, rect_offset), narrow_rect,
                                                   [&](uint32_t rect) { return GetClipBox(hdc, rect); });
}

uint32_t windows_process_t::GETDEVICECAPS(uint16_t hdc, uint16_t index) { return GetDeviceCaps(hdc, index); }

uint32_t windows_process_t::GETOBJECT(uint16_t object, uint16_t size, uint16_t buffer_selector,
                                      uint16_t buffer_offset)
{
    const handle_base_t* found = handles->lookup(object);
    if (!found || !(found->category & handle_base_t::gdi))
        return 0;
    narrow_writer_t out(0);
    switch (found->type) {
    case palette_t::handle_type: {
        const live_handle_t<palette_t> palette = gdi_object<palette_t>(object);
        if (!palette)
            return 0;
        out = narrow_writer_t(2);
        out.word(0, uint32_t(palette->entries.size()));
        break;
    }
    case font_t::handle_type: {
        const live_handle_t<font_t> font = gdi_object<font_t>(object);
        if (!font)
            return 0;
        out = logfont16(font->logfont);
        break;
    }
    case brush_t::handle_type: {
        const live_handle_t<brush_t> brush = gdi_object<brush_t>(object);
        if (!brush)
            return 0;
        out = narrow_writer_t(8);
        out.word(0, brush->style);
        out.dword(2, color_to_colorref(brush->colour));
        out.word(6, brush->hatch);
        break;
    }
    case pen_t::handle_type: {
        const live_handle_t<pen_t> pen = gdi_object<pen_t>(object);
        if (!pen)
            return 0;
        out = narrow_writer_t(10);
        out.word(0, pen->style);
        out.word(2, uint32_t(pen->width));
        out.word(4, uint32_t(pen->width));
        out.dword(6, color_to_colorref(pen->colour));
        break;
    }
    case bitmap_t::handle_type: {
        const live_handle_t<bitmap_t> bitmap = gdi_object<bitmap_t>(object);
        if (!bitmap)
            return 0;
        out = narrow_writer_t(14);
        out.word(2, bitmap->width());
        out.word(4, bitmap->height());
        out.word(6, bitmap->stride);
        out.bytes[8] = uint8_t(bitmap->header.biPlanes);
        out.bytes[9] = uint8_t(bitmap->header.biBitCount);
        out.word(12, bitmap->bits_selector16());
        break;
    }
    default: return 0;
    }
    const uint32_t needed = uint32_t(out.bytes.size());
    if (buffer_selector == 0 && buffer_offset == 0)
        return needed;
    if (size < needed)
        return 0;
    write_guest(far_to_linear(buffer_selector, buffer_offset), out.bytes.data(), needed);
    return needed;
}

uint32_t windows_process_t::GETSTOCKOBJECT(uint16_t index) { return GetStockObject(index); }

uint32_t windows_process_t::GETTEXTEXTENT(uint16_t hdc, uint16_t text_selector, uint16_t text_offset, uint16_t count)
{
    const live_handle_t<dc_t> dc = gdi_object<dc_t>(hdc);
    if (!dc)
        return 0;
    // The bytes themselves: a text at a linear address below 10000h is no
    // resource number here.
    const zul::string_t<char> bytes = get_string(far_to_linear(text_selector, text_offset), count);
    zul::string_t<char16_t> text;
    for (const char c : bytes)
        text.push_back(cp1252_to_unicode(uint8_t(c)));
    const font_t* font = dc->font.object();
    const uint32_t width = font ? font->text_width(text.data(), uint32_t(text.size()), false) : 0;
    const uint32_t height = font ? uint32_t(font->height()) : 0;
    return (height << 16) + (width & 0xFFFF);
}

uint32_t windows_process_t::GETTEXTMETRICS(uint16_t hdc, uint16_t metrics_selector, uint16_t metrics_offset)
{
    textmetric_t metrics{};
    uint32_t result;
    {
        guest_stack_buffer_t block(*cpu, sizeof metrics, &metrics, sizeof metrics, true);
        result = GetTextMetricsAW<false>(hdc, block.address());
    }
    const narrow_writer_t narrow = textmetric16(metrics);
    write_guest(far_to_linear(metrics_selector, metrics_offset), narrow.bytes.data(), uint32_t(narrow.bytes.size()));
    return result;
}

uint32_t windows_process_t::CREATEPALETTE(uint16_t palette_selector, uint16_t palette_offset)
{
    return CreatePalette(far_to_linear(palette_selector, palette_offset));
}

uint32_t windows_process_t::GETPALETTEENTRIES(uint16_t palette, uint16_t first, uint16_t count,
                                              uint16_t entries_selector, uint16_t entries_offset)
{
    return GetPaletteEntries(palette, first, count, far_to_linear(entries_selector, entries_offset));
}

uint32_t windows_process_t::ANIMATEPALETTE(uint16_t palette, uint16_t first, uint16_t count,
                                           uint16_t entries_selector, uint16_t entries_offset)
{
    return ax_result(AnimatePalette(palette, first, count, far_to_linear(entries_selector, entries_offset)));
}

uint32_t windows_process_t::GETNEARESTPALETTEINDEX(uint16_t palette, uint16_t colour_high, uint16_t colour_low)
{
    return GetNearestPaletteIndex(palette, joined(colour_high, colour_low));
}

uint32_t windows_process_t::GETSYSTEMPALETTEENTRIES(uint16_t hdc, uint16_t first, uint16_t count,
                                                    uint16_t entries_selector, uint16_t entries_offset)
{
    return GetSystemPaletteEntries(hdc, first, count, far_to_linear(entries_selector, entries_offset));
}

uint32_t windows_process_t::FILLRECT(uint16_t hdc, uint16_t rect_selector, uint16_t rect_offset, uint16_t brush)
{
    return widened_through_block<rect16_t, rect32_t>(far_to_linear(rect_selector, rect_offset), widen_rect, nullptr,
                                                     [&](uint32_t rect) { return FillRect(hdc, rect, brush); });
}

uint32_t windows_process_t::DRAWICON(uint16_t hdc, uint16_t x, uint16_t y, uint16_t icon)
{
    return DrawIcon(hdc, sign_extended(x), sign_extended(y), icon);
}

} // namespace windows
