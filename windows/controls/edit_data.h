#pragma once

#include "lib/string.h"
#include "windows/gdi/dc.h"
#include "windows/user/window.h"

#include <cstdint>
#include <vector>

namespace windows {

// Edit styles the control honours.
constexpr uint32_t es_center = 0x1;
constexpr uint32_t es_right = 0x2;
constexpr uint32_t es_multiline = 0x4;
constexpr uint32_t es_readonly = 0x800;

// The state of an edit control: its text, broken into rows, with a caret and
// a selection. The selection indexes are kept as the guest set them
// (EM_SETSEL stores any pair) and clamped to the text where they are used.
struct edit_data_t : wnd_t::extra_t {
    using row_entry_t = font_row_entry_t;

    // The host bytes a character of the text may cost, counted against the
    // window texts' budget: the window's text, the control's copy and, for
    // a text of line breaks, a row each.
    static constexpr uint32_t text_cost = 2 * sizeof(char16_t) + sizeof(row_entry_t);

    // A half-open range of the text, within it.
    struct range_t {
        int32_t start;
        int32_t end;
        bool empty() const { return end <= start; }
    };

    // Bit 0 disabled, bit 2 focused.
    uint32_t flags = 0;
    int32_t top_row = 0;
    int32_t caret = 0;
    int32_t sel_start = 0;
    // Past any text, so that the first refresh selects it all.
    int32_t sel_end = 1000000;
    int32_t anchor = 0;
    uint8_t caret_on = 0;
    // Typing stops when the length equals it; 0 for none.
    uint32_t limit = 32767;
    zul::string_t<char16_t> text;
    std::vector<row_entry_t> rows;
    std::vector<row_entry_t> scratch;

    bool disabled() const { return flags & 1; }
    bool focused() const { return flags & 4; }
    int32_t length() const { return text.length(); }
    int32_t clamp_index(int64_t index) const
    {
        return int32_t(index < 0 ? 0 : index > length() ? length() : index);
    }
    // The selection to edit: an end below 0 (EM_SETSEL's -1) reaches the
    // end of the text.
    range_t edit_selection() const
    {
        return {clamp_index(sel_start), sel_end < 0 ? length() : clamp_index(sel_end)};
    }
    // The selection to draw, both ends within the text.
    range_t shown_selection() const { return {clamp_index(sel_start), clamp_index(sel_end)}; }

    // The clamp after every layout: indexes past the end come back to it,
    // the top row to the last row.
    void clamp_to_text();
    // A key of WM_KEYDOWN; the answer says whether to beep.
    bool key_down(uint32_t key, bool shift, bool control, bool read_only);
    // A character of WM_CHAR; the answer says whether to beep.
    bool character(char16_t code, bool multiline, bool read_only);
    // The selection erased, the caret at its start; false for none.
    bool erase_selection();
    // The character index a point of the client area names; `advance`
    // gives a character's width in pixels.
    template <class Advance>
    int32_t index_at(int32_t x, int32_t y, int32_t row_height, int32_t client_width, uint32_t style,
                     Advance&& advance) const;
};

template <class Advance>
int32_t edit_data_t::index_at(int32_t x, int32_t y, int32_t row_height, int32_t client_width, uint32_t style,
                              Advance&& advance) const
{
    if (rows.empty())
        return 0;
    const int64_t wanted = int64_t(top_row) + (row_height > 0 ? y / row_height : 0);
    const int64_t last_row = int64_t(rows.size()) - 1;
    const row_entry_t& row = rows[size_t(wanted < 0 ? 0 : wanted > last_row ? last_row : wanted)];
    int32_t left = 0;
    if (style & es_center)
        left = client_width / 2 - row.width / 2;
    else if (style & es_right)
        left = client_width - row.width;
    if (x <= left)
        return int32_t(row.first);
    // The row's characters, never past the text.
    const int32_t first = clamp_index(row.first), last = clamp_index(int64_t(row.last) + 1) - 1;
    int32_t edge = left;
    for (int32_t i = first; i <= last; ++i) {
        const int32_t right = edge + advance(text[size_t(i)]);
        if (right >= x || i == last)
            return right - x < x - edge ? i + 1 : i;
        edge = right;
    }
    return first;
}

} // namespace windows
