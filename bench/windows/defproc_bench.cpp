// TranslateAcceleratorA through its stub over a table of 32 entries: a key
// none of them names, the walk every message of a program's loop with an
// accelerator table pays, and (argument 1) the last entry matching, which
// adds the WM_COMMAND sent to the guest's window procedure.
//
// DefWindowProcA through its stub with WM_NCHITTEST and WM_SETCURSOR, the
// two messages every mouse move costs, and with WM_NCPAINT, the whole
// non-client drawing of a 640 x 480 overlapped window at 32 bpp with its
// DC and caption text.

#include "tests/windows/user/defproc_fixture.h"

#include "windows/user/accel_table.h"

#include <benchmark/benchmark.h>

namespace {

class bench_accelerators_t : public windows_test::tree_fixture_t {
public:
    bench_accelerators_t() { SetUp(); }
    void TestBody() override {}
    bool ready(benchmark::State& state) const
    {
        if (procedures.host == nullptr || !desktop_class)
            state.SkipWithError("the CPU lacks the procedures' families");
        return procedures.host != nullptr && desktop_class;
    }
    using tree_fixture_t::at;
    using tree_fixture_t::caller;
    using tree_fixture_t::create;
    using tree_fixture_t::process;
    using tree_fixture_t::put32;
    using tree_fixture_t::through_stub;
    using tree_fixture_t::wnd;
};

void translate_accelerator_over_32_entries(benchmark::State& state)
{
    bench_accelerators_t fixture;
    if (!fixture.ready(state))
        return;
    const uint32_t window = fixture.create(0, windows::ws_popup | windows::ws_visible, 0, 0, 200, 100);
    fixture.caller->active_window = fixture.wnd(window);
    const windows::live_handle_t<windows::acceltable_t> table =
        fixture.process().handles->create<windows::acceltable_t>();
    for (uint16_t i = 0; i < 32; ++i)
        table->entries.push_back({uint8_t(0x09 | (i == 31 ? 0x80 : 0)), uint16_t(0x41 + i), uint16_t(100 + i)});
    const uint32_t msg = fixture.at(0x40);
    fixture.put32(msg, window);
    fixture.put32(msg + 4, 0x100);
    fixture.put32(msg + 8, state.range(0) ? 0x41 + 31 : 0x20);
    fixture.process().modifier_keys = 0x04;
    const uint32_t stub = fixture.process().get_proc_address("user32.dll", "TranslateAcceleratorA");
    for (auto _ : state)
        benchmark::DoNotOptimize(fixture.through_stub(stub, {window, table.handle(), msg}));
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(translate_accelerator_over_32_entries)->Arg(0)->Arg(1);

class bench_defproc_t : public windows_test::defproc_fixture_t {
public:
    bench_defproc_t() { SetUp(); }
    void TestBody() override {}
    // A shown, active 640 x 480 overlapped window of the default procedure
    // with a caption text; 0 when the fixture could not be made.
    uint32_t framed(benchmark::State& state)
    {
        if (procedures.host == nullptr || !desktop_class) {
            state.SkipWithError("the CPU lacks the procedures' families");
            return 0;
        }
        const uint32_t window =
            create(0, windows_test::ws_overlappedwindow | windows::ws_visible, 0, 0, 640, 480, 0, default_class());
        call("SetActiveWindow", {window});
        call("SetWindowTextA", {window, put(at(0x200), "Benchmark window")});
        return window;
    }
    uint32_t stub() { return process().get_proc_address("user32.dll", "DefWindowProcA"); }
    using defproc_fixture_t::through_stub;
};

void def_window_proc_a(benchmark::State& state, uint32_t msg, uint32_t wparam, uint32_t lparam)
{
    bench_defproc_t fixture;
    const uint32_t window = fixture.framed(state);
    if (!window)
        return;
    const uint32_t stub = fixture.stub();
    // WM_SETCURSOR names the window under the cursor.
    if (wparam == 0xFFFFFFFF)
        wparam = window;
    for (auto _ : state)
        benchmark::DoNotOptimize(fixture.through_stub(stub, {window, msg, wparam, lparam}));
    state.SetItemsProcessed(int64_t(state.iterations()));
}
// Over the close button; over the left frame of a thick-framed window.
BENCHMARK_CAPTURE(def_window_proc_a, nchittest, 0x84, 0, 12u << 16 | 620);
BENCHMARK_CAPTURE(def_window_proc_a, setcursor, 0x20, 0xFFFFFFFF, 0x02000000 | 10);
BENCHMARK_CAPTURE(def_window_proc_a, ncpaint_640x480, 0x85, 1, 0);

} // namespace
