// The controls' repainting paths through SendMessageA: a character typed
// into a focused multi-line edit of 4,000 characters and taken out again,
// the WM_PAINT of a 20-row list box holding 10,000 items, and a thumb drag
// of a scroll bar (each mouse move sends WM_VSCROLL to the parent and
// repaints the bar).

#include "tests/windows/controls/controls_fixture.h"

#include "windows/controls/listbox_data.h"
#include "windows/controls/scroll_data.h"
#include "windows/core/messages.h"
#include "windows/core/virtual_keys.h"
#include "windows/gdi/font.h"

#include <benchmark/benchmark.h>

namespace {

using windows::lb_addstring;
using windows::sbm_setrangeredraw;
using windows::vk_back;
using windows::wm_char;
using windows::wm_paint;
using windows::wm_setfocus;
using windows::wm_setfont;
using windows::wm_settext;
using windows::ws_child;
using windows::ws_popup;
using windows::ws_visible;

// Each benchmark makes one control under a shared popup parent, brings it into a steady state by
// messages, and then times the messages that make it repaint. The fixture's constructor does the
// setup and creates the parent; a benchmark must pass ready(state) before it calls make(), which
// needs that parent. The loops are built so that a pass leaves the control able to do the same
// work again: a typed character is deleted, a painted area is invalidated, a dragged thumb moves
// back.
constexpr uint32_t es_multiline = 4, sbs_vert = 1;

class bench_controls_t : public windows_test::controls_fixture_t {
public:
    bench_controls_t()
    {
        SetUp();
        // Without the procedures or the desktop class no window is created and parent stays 0;
        // ready(state) then skips the benchmark.
        if (ready())
            parent = create(0, ws_popup | ws_visible, 0, 0, 400, 400);
    }
    void TestBody() override {}
    bool ready() const { return procedures.host != nullptr && desktop_class; }
    bool ready(benchmark::State& state) const
    {
        if (!ready())
            state.SkipWithError("the CPU lacks the procedures' families");
        return ready();
    }
    uint32_t make(const char* row_name, uint32_t style, int32_t cx, int32_t cy)
    {
        return control(row_name, 8, ws_child | ws_visible | style, parent, cx, cy);
    }
    using controls_fixture_t::at;
    using controls_fixture_t::call;
    using controls_fixture_t::host;
    using controls_fixture_t::put;
    using controls_fixture_t::process;
    using controls_fixture_t::send;
    using controls_fixture_t::wnd;

    uint32_t parent = 0;
};

void edit_char_into_4000_characters(benchmark::State& state)
{
    bench_controls_t fixture;
    if (!fixture.ready(state))
        return;
    const uint32_t field = fixture.make("__EditWndProc", es_multiline, 300, 200);
    // Declared after the fixture, so the handle is released before the process that owns the
    // handle table goes away.
    const windows::live_handle_t<windows::font_t> font =
        windows::make_font(*fixture.process().handles, u"tahoma", 13, 400);
    fixture.send(field, wm_setfont, font.handle(), 0);
    // 50 rows of 78 characters and a line break.
    std::string text;
    // A row is 78 + 2 = 80 characters, so the loop ends after 50 rows at exactly 4000 and the
    // resize below changes nothing. It would matter if the row length no longer divided 4000.
    while (text.size() < 4000)
        text += std::string(78, 'w') + "\r\n";
    text.resize(4000);
    // The extra byte is the terminator, which WM_SETTEXT needs to find the end of the text in
    // guest memory.
    std::memcpy(fixture.host(fixture.at(0x1000)), text.c_str(), text.size() + 1);
    fixture.send(field, wm_settext, 0, fixture.at(0x1000));
    fixture.send(field, wm_setfocus, 0, 0);
    for (auto _ : state) {
        // The backspace takes out the character just typed, so the text does not grow with the
        // number of iterations. The pair counts as two items in the rate.
        fixture.send(field, wm_char, 'a', 0);
        benchmark::DoNotOptimize(fixture.send(field, windows_test::wm_keydown, vk_back, 0));
    }
    state.SetItemsProcessed(int64_t(2 * state.iterations()));
}
BENCHMARK(edit_char_into_4000_characters);

void listbox_paint_of_20_rows_of_10000(benchmark::State& state)
{
    bench_controls_t fixture;
    if (!fixture.ready(state))
        return;
    const windows::live_handle_t<windows::font_t> font =
        windows::make_font(*fixture.process().handles, u"tahoma", 13, 400);
    // The height is a multiple of the font's own line height, so the font has to be made before
    // the list.
    const uint32_t list = fixture.make("__ListboxWndProc", 0, 150, 20 * font->height());
    // Creation leaves WM_NCCREATE to the default procedure; the state is
    // put in as WM_CREATE would.
    fixture.wnd(list)->extra = std::make_unique<windows::listbox_data_t>();
    fixture.send(list, wm_setfont, font.handle(), 0);
    const uint32_t item = fixture.put(fixture.at(0x1000), "Item");
    // All the items are added from the same guest string, so the rows that show have equal text to
    // draw.
    for (int i = 0; i < 10000; ++i)
        fixture.send(list, lb_addstring, 0, item);
    for (auto _ : state) {
        // Invalidation is needed before every paint but is kept out of the time, so the figure is
        // for WM_PAINT alone.
        state.PauseTiming();
        fixture.call("InvalidateRect", {list, 0, 0});
        state.ResumeTiming();
        benchmark::DoNotOptimize(fixture.send(list, wm_paint, 0, 0));
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(listbox_paint_of_20_rows_of_10000);

void scroll_thumb_drag_move(benchmark::State& state)
{
    bench_controls_t fixture;
    if (!fixture.ready(state))
        return;
    const uint32_t bar = fixture.make("__ScrollbarWndProc", sbs_vert, 16, 300);
    fixture.send(bar, sbm_setrangeredraw, 0, 100);
    const auto& layout = *dynamic_cast<const windows::scroll_data_t*>(fixture.wnd(bar)->extra.get());
    const int32_t* thumb = layout.parts[windows::part_thumb].rect;
    // The rectangle is left, top, right, bottom; a bottom not below the top means there is no
    // thumb to take hold of.
    if (thumb[3] <= thumb[1]) {
        state.SkipWithError("the bar laid out no thumb");
        return;
    }
    // The middle of the thumb is copied before the drag starts, because the layout may change as
    // the thumb moves. A thumb from 0 to 16 across gives x = 8. In the messages x is the low word
    // and y the high word.
    const uint32_t x = uint32_t((thumb[0] + thumb[2]) / 2), y = uint32_t((thumb[1] + thumb[3]) / 2);
    // The button press starts the drag and must come before the moves; the release after the loop
    // ends it outside the timing.
    fixture.send(bar, windows_test::wm_lbuttondown, 1, y << 16 | x);
    uint32_t step = 0;
    for (auto _ : state) {
        // The pointer alternates between 40 pixels below the start on odd steps and the start
        // itself on even ones, so no two moves in a row name the same point and the thumb has
        // somewhere to go every time.
        const uint32_t to = y + (++step & 1 ? 40u : 0u);
        benchmark::DoNotOptimize(fixture.send(bar, windows_test::wm_mousemove, 1, to << 16 | x));
    }
    fixture.send(bar, windows_test::wm_lbuttonup, 0, y << 16 | x);
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(scroll_thumb_drag_move);

} // namespace
