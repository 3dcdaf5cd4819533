// The built-in controls' paints: a 400 x 200 list view of 10,000 items in
// three columns, scrolled into the middle, invalidated and painted through
// SendMessageA (header, background and the rows that show).

#include "tests/windows/controls/controls_fixture.h"

#include "windows/controls/listview_data.h"

#include <benchmark/benchmark.h>

namespace {

using windows::listview_data_t;

// Builds a list view inside a popup parent and fills its model directly, so that only the painting
// goes through window messages. The fixture sets itself up in its constructor, and ready() has to
// be asked before any window is made, since it marks the benchmark as skipped when the procedures
// or the desktop class are absent. The filled model then stays the same for the whole timed loop.
class bench_controls_t : public windows_test::controls_fixture_t {
public:
    bench_controls_t() { SetUp(); }
    void TestBody() override {}
    bool ready(benchmark::State& state) const
    {
        if (procedures.host == nullptr || !desktop_class)
            state.SkipWithError("the CPU lacks the procedures' families");
        return procedures.host != nullptr && desktop_class;
    }
    // An 8-pixel font.
    uint32_t font()
    {
        return files_fixture_t::call("CreateFontA", {8, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, 0}, "gdi32.dll").eax;
    }
    using controls_fixture_t::call;
    using controls_fixture_t::control;
    using controls_fixture_t::create;
    using controls_fixture_t::send;
    using controls_fixture_t::wnd;
};

void listview_paint_10000_items(benchmark::State& state)
{
    bench_controls_t fixture;
    if (!fixture.ready(state))
        return;
    const uint32_t parent = fixture.create(0, windows::ws_popup | windows::ws_visible, 50, 50, 420, 220);
    const uint32_t list =
        fixture.control("__ListviewWndProc", 0, windows::ws_child | windows::ws_visible, parent, 400, 200);
    fixture.send(list, 0x30, fixture.font(), 0);
    auto* model = dynamic_cast<listview_data_t*>(fixture.wnd(list)->extra.get());
    if (!model) {
        state.SkipWithError("the list view made no state");
        return;
    }
    std::array<uint32_t, 11> column{};
    // Element 2 is the column width: three columns of 150 come to 450 pixels, more than the 400 of
    // the window.
    column[2] = 150;
    for (uint32_t c = 0; c < 3; ++c)
        model->insert_column(c, column, zul::string_t<char16_t>(u"Column"));
    for (int i = 0; i < 10000; ++i) {
        std::array<uint32_t, 15> lvitem{};
        // The position asked for is all ones, which names no existing row; insert returns the row
        // the item got, and the two set_text calls below rely on that index.
        lvitem[1] = 0xFFFFFFFF;
        const zul::string_t<char16_t> name(u"SAVEGAME.");
        const int32_t index = model->insert(lvitem, &name, 0);
        model->set_text(index, 1, zul::string_t<char16_t>(u"1,500,000"), 0);
        model->set_text(index, 2, zul::string_t<char16_t>(u"12/27/26 11:59:00 PM"), 0);
    }
    model->top_index = 5000;
    // Row 5003 is three below the top row, so the painted part includes one row whose state
    // differs from the others.
    model->items[5003].state() = 3;
    model->flags = 4;
    for (auto _ : state) {
        // A paint uses up the invalid region, so each pass must invalidate the whole client area
        // again. This call is inside the timing.
        fixture.call("InvalidateRect", {list, 0, 0});
        benchmark::DoNotOptimize(fixture.send(list, 0x0F, 0, 0));
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(listview_paint_10000_items)->Unit(benchmark::kMicrosecond);

} // namespace
