// What a WH_CALLWNDPROC hook adds to every send: SendMessageA through its
// stub to a guest procedure of the same thread, with a guest hook
// procedure installed by SetWindowsHookExA.

#include "tests/windows/user/user_fixture.h"

#include <benchmark/benchmark.h>

namespace {

class bench_hooks_t : public windows_test::user_fixture_t {
public:
    bench_hooks_t() { SetUp(); }
    void TestBody() override {}
    using user_fixture_t::call;
    using user_fixture_t::caller;
    using user_fixture_t::cpu;
    using user_fixture_t::environment;
    using user_fixture_t::procedures;
    using user_fixture_t::process;
    using user_fixture_t::through_stub;
    using user_fixture_t::window;
};

void send_message_with_callwndproc_hook(benchmark::State& state)
{
    bench_hooks_t fixture;
    if (fixture.procedures.host == nullptr) {
        state.SkipWithError("the CPU lacks the procedures' families");
        return;
    }
    const uint32_t h = fixture.window().handle();
    if (!fixture.call("SetWindowsHookExA", {4, windows_test::hook_procedure, 0x400000, fixture.caller->thread_id})) {
        state.SkipWithError("SetWindowsHookExA failed");
        return;
    }
    const uint32_t send = fixture.process().get_proc_address("user32.dll", "SendMessageA");
    windows::windows_t& w = fixture.environment();
    for (auto _ : state) {
        fixture.through_stub(send, {h, 0x400, 1, 2});
        while (!w.active_calls.empty())
            fixture.cpu().run(200);
        fixture.procedures.clear_log();
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(send_message_with_callwndproc_hook);

} // namespace
