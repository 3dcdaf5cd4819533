// The message paths of the window manager: PeekMessageA through its stub on
// an empty queue (10 windows, 4 timers not due), SendMessageA to a guest
// procedure of the same thread, and a synchronous send to a window of
// another thread that answers from its GetMessage loop.

#include "tests/windows/user/user_fixture.h"

#include <benchmark/benchmark.h>

namespace {

using windows::live_handle_t;
using windows::thread_t;
using windows::wnd_t;

// The user fixture, set up.
class bench_messages_t : public windows_test::user_fixture_t {
public:
    bench_messages_t() { SetUp(); }
    void TestBody() override {}
    // False, with the benchmark skipped, when the procedures could not run.
    bool ready(benchmark::State& state) const
    {
        if (procedures.host == nullptr)
            state.SkipWithError("the CPU lacks the procedures' families");
        return procedures.host != nullptr;
    }
    // Ten windows of the calling thread; the first has four timers that do
    // not come due.
    uint32_t populate()
    {
        const uint32_t first = window().handle();
        for (int i = 0; i < 9; ++i)
            window();
        for (uint32_t id = 1; id <= 4; ++id)
            call("SetTimer", {first, id, 1000000, 0});
        return first;
    }
    using user_fixture_t::at;
    using user_fixture_t::cpu;
    using user_fixture_t::environment;
    using user_fixture_t::make_thread;
    using user_fixture_t::process;
    using user_fixture_t::run;
    using user_fixture_t::start;
    using user_fixture_t::through_stub;
    using user_fixture_t::tick;
    using user_fixture_t::ended;
    using user_fixture_t::procedures;
};

void peek_message_empty_queue(benchmark::State& state)
{
    bench_messages_t fixture;
    if (!fixture.ready(state))
        return;
    fixture.populate();
    const uint32_t peek = fixture.process().get_proc_address("user32.dll", "PeekMessageA");
    const uint32_t msg = fixture.at(0x800);
    for (auto _ : state)
        benchmark::DoNotOptimize(fixture.through_stub(peek, {msg, 0, 0, 0, 1}));
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(peek_message_empty_queue);

void send_message_same_thread(benchmark::State& state)
{
    bench_messages_t fixture;
    if (!fixture.ready(state))
        return;
    const uint32_t h = fixture.populate();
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
BENCHMARK(send_message_same_thread);

void send_message_round_trip(benchmark::State& state)
{
    bench_messages_t fixture;
    if (!fixture.ready(state))
        return;
    windows::windows_process_t& p = fixture.process();
    const live_handle_t<thread_t> a = fixture.make_thread();
    const live_handle_t<thread_t> b = fixture.make_thread();
    const uint32_t hb = windows_test::make_window(p, b, windows_test::make_class(p, windows_test::window_procedure), 0)
                            .handle();
    const uint32_t msg = fixture.at(0x800);
    fixture.start(b, [&] {
        while (p.GetMessageAW<false>(msg, 0, 0, 0))
            p.DispatchMessageAW<false>(msg);
        return 0u;
    });
    const std::function<uint32_t()> send = [&] { return p.SendMessageAW<false>(hb, 0x400, 0, 0); };
    for (auto _ : state) {
        fixture.start(a, send);
        while (!fixture.ended.count(a.object())) {
            fixture.tick();
            fixture.run(200);
        }
        fixture.procedures.clear_log();
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(send_message_round_trip);

} // namespace
