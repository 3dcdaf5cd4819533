// The font and text costs: a CreateFont's match and index, the layout of a
// message box's text (2,000 units at width 520), and an 80-character
// Tahoma line through slot 11 on a 32-bpp surface in both background
// modes.

#include "windows/core/handle_table.h"
#include "windows/gdi/dc.h"
#include "windows/gdi/font.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

using windows::font_t;
using windows::live_handle_t;

// Words of varying length with a line break now and then.
std::u16string message_text(size_t units)
{
    std::u16string text;
    // Word k has 3 + k % 7 copies of one letter, so the lengths run from 3 to 9 and the letters
    // cycle through the alphabet: "aaa", "bbbb", "ccccc". The text depends on the size alone, so
    // each run measures the same input.
    for (uint32_t k = 0; text.size() < units; ++k) {
        text.append(size_t(3 + k % 7), char16_t('a' + k % 26));
        // The break follows every 23rd word, first at k = 22; a space follows the others.
        text.push_back(k % 23 == 22 ? u'\n' : u' ');
    }
    // The loop stops only after a whole word, so the text can overshoot; the cut gives exactly the
    // units asked for.
    text.resize(units);
    return text;
}

void create_font(benchmark::State& state)
{
    windows::handle_table_t table;
    // One font of the same description is made before timing, so work done only for a first
    // request stays out of the figure.
    windows::make_font(table, u"Tahoma", 13, 400);
    for (auto _ : state) {
        const live_handle_t<font_t> font = windows::make_font(table, u"Tahoma", 13, 400);
        benchmark::DoNotOptimize(font.object());
        // Closing inside the loop keeps the table from gaining a font each round; the time
        // therefore covers the close too.
        table.close(font.handle());
    }
    table.clear();
}
BENCHMARK(create_font);

void layout_message(benchmark::State& state)
{
    windows::handle_table_t table;
    const live_handle_t<font_t> font = windows::make_font(table, u"Tahoma", 13, 400);
    const std::u16string text = message_text(2000);
    std::vector<font_t::row_entry_t> rows;
    for (auto _ : state) {
        font->layout_text(text, rows, 520, 0);
        benchmark::DoNotOptimize(rows.data());
    }
    state.counters["rows"] = double(rows.size());
    table.clear();
}
BENCHMARK(layout_message);

void text_line(benchmark::State& state)
{
    windows::handle_table_t table;
    {
        const live_handle_t<windows::dc_t> screen = table.create<windows::dc_t>(0u, false);
        const live_handle_t<windows::dc_t> dc = windows::dc_t::dc_t_memory(*screen.object());
        const live_handle_t<windows::bitmap_t> bitmap =
            windows::bitmap_t::create(table, 640, 32, 32, windows::guest_block_t(), false);
        dc->select_bitmap(bitmap);
        const live_handle_t<font_t> font = windows::make_font(table, u"Tahoma", 13, 400);
        dc->set_font(font);
        dc->bk_mode = uint32_t(state.range(0));
        // The first twelve words and their spaces take 79 units, so the 80th is a single 'm' of
        // the thirteenth. The first line break would come after word 23, so this text has none.
        const zul::string_t<char16_t> text(message_text(80));
        std::vector<font_t::row_entry_t> rows;
        const uint32_t flags = windows::draw_text_flags::dt_singleline | windows::draw_text_flags::dt_noprefix;
        // The layout is done once, outside the loop and with the flags the draw gets, so only the
        // drawing from finished rows is timed.
        font->layout_text(text, rows, 0, flags);
        const wintypes::rect_t box{2, 2, 640, 30};
        for (auto _ : state)
            (dc.object()->*dc->ops->draw_text)(box, text, rows, 0, flags);
    }
    // The inner block has ended by now, so the live handles to the DCs, bitmap and font are gone
    // before the table is cleared.
    table.clear();
}
BENCHMARK(text_line)->Arg(1)->Arg(2)->ArgName("bk_mode");

} // namespace
