// draw_non_client of a shown, active 640 x 480 overlapped window with a
// caption and a six-item menu bar at 32 bpp, through a window DC taken
// once: the frame, caption, buttons and every bar item, the second item
// framed as the one under the mouse.

#include "tests/windows/user/defproc_fixture.h"

#include "windows/gdi/font.h"
#include "windows/user/menu.h"
#include "windows/user/menu_template.h"

#include <benchmark/benchmark.h>

namespace {

class bench_menu_bar_t : public windows_test::defproc_fixture_t {
public:
    bench_menu_bar_t() { SetUp(); }
    void TestBody() override {}
    using defproc_fixture_t::call;
    using defproc_fixture_t::create;
    using defproc_fixture_t::default_class;
    using defproc_fixture_t::process;
    using defproc_fixture_t::wnd;
    // Both are needed: the guest procedures must have been set up in host memory, and the desktop
    // class must exist, before a window is made.
    bool ready() const { return procedures.host != nullptr && desktop_class; }
};

void draw_non_client_with_a_menu_bar(benchmark::State& state)
{
    bench_menu_bar_t fixture;
    if (!fixture.ready()) {
        state.SkipWithError("the CPU lacks the procedures' families");
        return;
    }
    windows::windows_process_t& p = fixture.process();
    windows::handle_table_t& table = *p.handles;
    // Set before the menu and the window are made, so that everything after this line works with
    // the same UI font.
    table.set_ui_font(windows::make_font(table, u"tahoma", 13, 400));
    std::vector<windows::menu_template_item_t> items;
    // Builds one flat list of twelve entries: each title, flagged 0x10 (MF_POPUP), is followed at
    // once by the single item of its popup. The last field is 0 for a title and 1 for the item
    // beneath it, so the order of the pushes matters.
    for (const char16_t* title : {u"&File", u"&Edit", u"&View", u"&Game", u"&Options", u"&Help"}) {
        items.push_back({0x10, 0, title, 0});
        items.push_back({0, 100, u"&Item", 1});
    }
    const uint32_t menu = p.build_menu(items);
    const uint32_t window = fixture.call("CreateWindowExA", {0, fixture.default_class(), 0,
                                                             windows_test::ws_overlappedwindow | windows::ws_visible,
                                                             0, 0, 640, 480, 0, menu, 0x400000, 0});
    // An active window has its caption drawn in the active style, which is the case measured here.
    fixture.call("SetActiveWindow", {window});
    const windows::live_handle_t<windows::wnd_t> framed = fixture.wnd(window);
    framed->set_text(u"Benchmark window");
    // The index counts from zero, so 1 is the second bar item, "Edit".
    framed->hot_button = 1;
    // 0x3 is DCX_WINDOW with DCX_CACHE: a DC over the whole window, not just its client area,
    // which the frame, caption and menu bar lie outside.
    const uint32_t hdc = p.GetDCEx(window, 0, 0x3);
    const windows::live_handle_t<windows::dc_t> dc = windows::lookup_as<windows::dc_t>(table, hdc);
    // The drawing call takes a live handle, not the guest's number, so the handle is resolved once
    // here; a failed GetDCEx also ends up in the test below.
    if (!dc) {
        state.SkipWithError("no window DC");
        return;
    }
    for (auto _ : state)
        p.draw_non_client(framed, dc);
    state.SetItemsProcessed(int64_t(state.iterations()));
    // Given back only after the loop, so neither taking nor releasing the DC is timed.
    p.ReleaseDC(window, hdc);
}
BENCHMARK(draw_non_client_with_a_menu_bar);

} // namespace
