// The painting paths of the window manager: GetDC + ReleaseDC through
// their stubs, the visible region of a window under 16 overlapping
// siblings, and one round of InvalidateRect, PeekMessage (which makes the
// WM_PAINT), BeginPaint and EndPaint through their stubs.

#include "tests/windows/user/tree_fixture.h"

#include <benchmark/benchmark.h>

namespace {

using windows::live_handle_t;
using windows::wnd_t;
using windows::ws_popup;
using windows::ws_visible;

// Times window-manager calls on guest windows that a test fixture provides. Each benchmark builds
// its own fixture, whose constructor runs SetUp because no test runner does, and leaves early if
// ready() is false. Windows are created and stubs looked up before the loop, so that only the
// calls themselves are timed. Two benchmarks enter through the addresses of user32 exports, while
// the visible-region one calls the window object directly.
class bench_paint_t : public windows_test::tree_fixture_t {
public:
    bench_paint_t() { SetUp(); }
    void TestBody() override {}
    bool ready(benchmark::State& state) const
    {
        // SkipWithError only marks the run as failed and does not leave the benchmark, so the
        // caller has to return on false.
        if (procedures.host == nullptr || !desktop_class)
            state.SkipWithError("the CPU lacks the procedures' families");
        return procedures.host != nullptr && desktop_class;
    }
    uint32_t stub(const char* name) { return process().get_proc_address("user32.dll", name); }
    using tree_fixture_t::at;
    using tree_fixture_t::create;
    using tree_fixture_t::process;
    using tree_fixture_t::through_stub;
    using tree_fixture_t::wnd;
    using tree_fixture_t::caller;
};

void get_dc_release_dc(benchmark::State& state)
{
    bench_paint_t fixture;
    if (!fixture.ready(state))
        return;
    const uint32_t window = fixture.create(0, ws_popup | ws_visible, 100, 50, 200, 150);
    const uint32_t get = fixture.stub("GetDC"), release = fixture.stub("ReleaseDC");
    for (auto _ : state) {
        const uint32_t dc = fixture.through_stub(get, {window});
        // Each round gives back the DC it got, so none stays held from one iteration to the next.
        benchmark::DoNotOptimize(fixture.through_stub(release, {window, dc}));
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(get_dc_release_dc);

void visible_region_under_16_siblings(benchmark::State& state)
{
    bench_paint_t fixture;
    if (!fixture.ready(state))
        return;
    const uint32_t bottom = fixture.create(0, ws_popup | ws_visible, 0, 0, 640, 480);
    // Sibling i sits at (20i, 15i): the last spans 300 to 500 across and 225 to 375 down, so all
    // sixteen lie inside the 640 x 480 window.
    for (int i = 0; i < 16; ++i)
        fixture.create(0, ws_popup | ws_visible, 20 * i, 15 * i, 200, 150);
    windows::rgn_t out;
    const live_handle_t<wnd_t> window = fixture.wnd(bottom);
    for (auto _ : state) {
        window->compute_visible_region(out);
        benchmark::DoNotOptimize(out.bands.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(visible_region_under_16_siblings);

void invalidate_peek_begin_end_paint(benchmark::State& state)
{
    bench_paint_t fixture;
    if (!fixture.ready(state))
        return;
    const uint32_t window = fixture.create(0, ws_popup | ws_visible, 100, 50, 200, 150);
    // The first BeginPaint would send WM_ERASEBKGND to the guest, and the
    // activation's mouse move a hit test; the round measured has neither.
    fixture.wnd(window)->erase_pending = 0;
    fixture.caller->mouse_move_due = 0;
    const uint32_t invalidate = fixture.stub("InvalidateRect"), peek = fixture.stub("PeekMessageA"),
                   begin = fixture.stub("BeginPaint"), end = fixture.stub("EndPaint");
    const uint32_t msg = fixture.at(0x800), paint = fixture.at(0x900);
    for (auto _ : state) {
        // The null rectangle invalidates the whole client area, and the last 0 asks for no erase,
        // which keeps WM_ERASEBKGND out of later rounds too.
        fixture.through_stub(invalidate, {window, 0, 0});
        // PM_REMOVE (1) does not take a WM_PAINT away; BeginPaint does, by validating the window,
        // so each round has to reach it before the next invalidation.
        fixture.through_stub(peek, {msg, 0, 0, 0, 1});
        fixture.through_stub(begin, {window, paint});
        benchmark::DoNotOptimize(fixture.through_stub(end, {window, paint}));
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(invalidate_peek_begin_end_paint);

} // namespace
