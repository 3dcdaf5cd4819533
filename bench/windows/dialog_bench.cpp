// The modal dialog loop over posted WM_MOUSEMOVE messages, the traffic a
// pointer over a dialog makes: each pass takes the message, asks the
// (empty) WH_MSGFILTER chain and IsDialogMessageA, which hands it to the
// push button under the pointer, and peeks for the next one. A batch of
// 256 moves ends with a WM_COMMAND that the message box's procedure turns
// into EndDialog; the dialog's creation stays outside the timing, its
// destruction is shared by the batch.

#include "tests/windows/user/dialog_fixture.h"

#include <benchmark/benchmark.h>

namespace {

constexpr uint32_t moves = 256;

class bench_dialog_t : public windows_test::dialog_fixture_t {
public:
    bench_dialog_t() { SetUp(); }
    void TestBody() override {}
    bool ready(benchmark::State& state)
    {
        if (procedures.host == nullptr || !desktop_class || HasFatalFailure())
            state.SkipWithError("the CPU lacks the procedures' families");
        return procedures.host != nullptr && desktop_class && !HasFatalFailure();
    }
    // A shown dialog with one push button, whose procedure is the message
    // box's.
    windows::live_handle_t<windows::wnd_t> dialog()
    {
        const uint32_t made =
            make_dialog(form(windows::ws_popup | windows::ws_visible, 0, 0, 100, 50,
                             {{windows::ws_child | windows::ws_visible | windows_test::ws_tabstop, 1, 10, 10, 40, 14,
                               windows_test::button_atom, "OK"}}));
        const windows::live_handle_t<windows::wnd_t> window = wnd(made);
        if (window)
            *window->long_entry(windows::dwl_dlgproc) =
                process().get_proc_address("user32.dll", "__MessageBoxDialogProc");
        return window;
    }
    // The loop as the body of the caller's call; its result.
    uint32_t run_loop(const windows::live_handle_t<windows::wnd_t>& window)
    {
        process().body = [this, window] { return process().dialog_modal_loop(window, 0); };
        start_call(caller, script_row, {});
        finish_call(caller);
        return cpu().regs[i386::EAX];
    }
    using dialog_fixture_t::item;
    using dialog_fixture_t::process;
};

void dialog_modal_loop_mouse_move(benchmark::State& state)
{
    bench_dialog_t fixture;
    if (!fixture.ready(state))
        return;
    windows::windows_process_t& p = fixture.process();
    for (auto _ : state) {
        state.PauseTiming();
        const windows::live_handle_t<windows::wnd_t> window = fixture.dialog();
        const uint32_t button = fixture.item(window.handle(), 1);
        for (uint32_t k = 0; k < moves; ++k)
            p.PostMessageAW<false>(button, 0x200, 0, (k & 15) << 16 | (k & 31));
        p.PostMessageAW<false>(window.handle(), windows_test::wm_command, 1, 0);
        state.ResumeTiming();
        benchmark::DoNotOptimize(fixture.run_loop(window));
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * moves);
}
BENCHMARK(dialog_modal_loop_mouse_move)->Unit(benchmark::kMicrosecond);

} // namespace
