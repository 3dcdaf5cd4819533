/*
 * Measures text by its font's advances and breaks it into rows. text_width sums one run of units;
 * layout_text replaces the caller's list with rows, each holding its first and last unit, its
 * width and whether dots follow. Both leave a prefix '&' out of the width, as draw_row leaves it
 * out of the drawing, so a change to the prefix rule touches all three.
 */
#include "windows/gdi/font.h"

#include <cstdint>

namespace windows {

namespace {

// isspace in the "C" locale, below 80h.
bool blank(char16_t c) { return c == ' ' || (c >= 9 && c <= 13); }

} // namespace

// With prefix set, "&&" counts as one '&', and a '&' at the very end counts as itself.
uint32_t font_t::text_width(const char16_t* text, uint32_t count, bool prefix) const
{
    uint32_t width = 0;
    for (uint32_t k = 0; k < count && text[k]; ++k) {
        if (prefix && text[k] == '&' && k + 1 < count)
            ++k;
        width += uint32_t(advance(text[k]));
    }
    return width;
}

void font_t::layout_text(std::u16string_view text, std::vector<row_entry_t>& rows, int32_t width,
                         uint32_t flags) const
{
    using namespace draw_text_flags;
    rows.clear();
    const uint32_t n = uint32_t(text.size());
    const bool single = flags & dt_singleline, prefix = !(flags & dt_noprefix), ellipsis = flags & dt_end_ellipsis;
    // Width 0 is no limit; a negative one is narrower than every text.
    const int64_t limit = width == 0 ? INT64_MAX : width;
    // The unit read at j, by the prefix rule; j moves past a prefix.
    auto read = [&](uint32_t& j) {
        if (prefix && text[j] == '&' && j + 1 < n)
            ++j;
        return text[j];
    };
    const int64_t dots = ellipsis ? 3 * int64_t(advance('.')) : 0;
    for (uint32_t p = 0; p < n;) {
        const uint32_t first = p;
        int64_t running = 0;
        uint32_t i = first;
        bool overflow = false;
        for (;;) {
            const char16_t c = read(i);
            running += advance(c);
            if ((c == '\n' || c == '\r') && !single) {
                if (c == '\r' && i + 1 < n && text[i + 1] == '\n')
                    ++i;
                break;
            }
            if (running > limit) {
                overflow = true;
                break;
            }
            if (++i == n) {
                i = n - 1;
                break;
            }
        }
        uint32_t last = i;
        uint8_t cut = 0;
        // Word wrap: with units 10 wide and a limit of 45, "ab cde" overflows at 'd' (i = 4), j
        // walks back to 3, and the row ends with the blank at 2. Without such a blank the word is
        // split before i, but one unit stays even when it alone is too wide.
        if (overflow && !single && !ellipsis) {
            const char16_t c = text[i];
            if (!(blank(c) || c == 0xA0)) {
                uint32_t j = i;
                while (j > first + 1 && !blank(text[j - 1]))
                    --j;
                last = j > first + 1 ? j - 1 : (i == first ? first : i - 1);
            }
        } else if (overflow) {
            // Units 10 wide, dots of 15 and a limit of 45 take test from 65 through 55 to 45, so
            // three units stay.
            int64_t test = running + dots;
            while (test > limit && i > first) {
                // A prefix takes no room: the unit before it goes instead.
                const uint32_t k = prefix && text[i] == '&' ? i - 1 : i;
                test -= advance(text[k]);
                i = k > first ? k - 1 : first;
            }
            last = i;
            cut = ellipsis;
        }
        // Blanks after a wrapped or trimmed row join it, so the next row does not start with them;
        // their advances count in the width.
        if (text[last] != '\n' && text[last] != '\r')
            while (last + 1 < n && (text[last + 1] == 0xA0 || text[last + 1] == ' ' || text[last + 1] == '\t' ||
                                    text[last + 1] == 0x0B || text[last + 1] == 0x0C))
                ++last;
        int64_t sum = cut ? dots : 0;
        for (uint32_t j = first; j <= last; ++j) {
            uint32_t k = j;
            const char16_t c = prefix && text[k] == '&' && k < last ? text[++k] : text[k];
            j = k;
            sum += advance(c);
        }
        rows.push_back({first, last, int32_t(sum), cut});
        // last is never below first, so every turn consumes a unit and the loop ends.
        p = last + 1;
        if (single)
            break;
    }
}

} // namespace windows
