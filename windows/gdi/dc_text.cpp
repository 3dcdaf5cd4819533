/*
 * Lays text out in the selected font, reports the aligned box it covers and passes the lines to
 * the text slot for the surface's depth. The box comes back through bounds even when dt_calcrect
 * suppresses the drawing.
 */
#include "windows/gdi/dc.h"
#include "windows/gdi/font.h"

#include <algorithm>

namespace windows {

void dc_t::draw_text(const rect_t& rect, const zul::string_t<char16_t>& text, uint32_t flags, rect_t& bounds)
{
    using namespace draw_text_flags;
    const font_t* selected = font.object();
    if (!selected) {
        bounds = {rect.left, rect.top, rect.left, rect.top};
        return;
    }
    // Without dt_singleline the vertical flags are dropped, so the block starts at the top of the
    // rectangle.
    const uint32_t f = flags & dt_singleline ? flags : flags & ~(dt_vcenter | dt_bottom);
    std::vector<font_row_entry_t> lines;
    selected->layout_text(text, lines, int32_t(uint32_t(rect.right) - uint32_t(rect.left)), f);
    int64_t w = 0;
    for (const font_row_entry_t& line : lines)
        w = std::max<int64_t>(w, line.width);
    const int64_t h = int64_t(lines.size()) * selected->height();
    const int64_t width = int64_t(rect.right) - rect.left, height = int64_t(rect.bottom) - rect.top;
    const int64_t x = f & dt_center ? rect.left + width / 2 - w / 2 : f & dt_right ? rect.right - w : rect.left;
    const int64_t y = f & dt_vcenter ? rect.top - h / 2 + height / 2 : f & dt_bottom ? rect.bottom - h : rect.top;
    auto clamp = [](int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
    // Text larger than the rectangle is cut to it: 140 pixels centred in 0 to 100 start at -20,
    // yet bounds says 0 to 100.
    bounds = {clamp(std::max<int64_t>(x, rect.left)), clamp(std::max<int64_t>(y, rect.top)),
              clamp(std::min<int64_t>(x + w, rect.right)), clamp(std::min<int64_t>(y + h, rect.bottom))};
    if (!(flags & dt_calcrect))
        (this->*ops->draw_text)(rect, text, lines, 0, f);
}

} // namespace windows
