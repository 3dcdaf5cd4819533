// Emulated threads: a register swap between two threads of one process, a
// pick over 32 threads that wait on an event, a wait on a signalled event
// through an API row, and a host job's round trip.

#include "tests/windows/core/thread_fixture.h"

#include "windows/core/event.h"

#include <benchmark/benchmark.h>

namespace {

using windows::live_handle_t;
using windows::thread_t;

// The thread fixture, set up.
class bench_threads_t : public windows_test::thread_fixture_t {
public:
    bench_threads_t() { SetUp(); }
    void TestBody() override {}
    using thread_fixture_t::call_row;
    using thread_fixture_t::environment;
    using thread_fixture_t::make_running_thread;
    using thread_fixture_t::make_thread;
    using thread_fixture_t::process;
    using thread_fixture_t::run;
};

// A running thread and an event to wait on; a manual-reset event when it
// starts signalled, so that it stays so.
struct event_bench_t : bench_threads_t {
    explicit event_bench_t(bool signalled)
        : event(windows::make_event_handle(*environment().handle_table, signalled, signalled))
    {}

    const live_handle_t<windows::event_t> event;
    const live_handle_t<thread_t> thread = make_running_thread();
};

void switch_within_a_process(benchmark::State& state)
{
    bench_threads_t fixture;
    const live_handle_t<thread_t> a = fixture.make_thread(), b = fixture.make_thread();
    windows::windows_t& w = fixture.environment();
    for (auto _ : state) {
        w.switch_thread(a.handle());
        w.switch_thread(b.handle());
    }
    state.SetItemsProcessed(2 * int64_t(state.iterations()));
}
BENCHMARK(switch_within_a_process);

void pick_over_32_waiting_threads(benchmark::State& state)
{
    event_bench_t fixture(false);
    windows::windows_t& w = fixture.environment();
    std::vector<live_handle_t<thread_t>> waiting;
    for (int i = 0; i < 32; ++i) {
        waiting.push_back(fixture.make_thread());
        waiting.back()->begin_wait(fixture.event.handle(), 0xFFFFFFFF, 0);
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(w.pick_next_thread(true));
}
BENCHMARK(pick_over_32_waiting_threads);

void wait_on_a_signalled_event(benchmark::State& state)
{
    event_bench_t fixture(true);
    fixture.process().charge = false;
    const windows::api_table_entry_t row = windows_test::test_row("Wait", &windows_test::thread_process_t::waiting);
    for (auto _ : state) {
        fixture.thread->begin_wait(fixture.event.handle(), 0xFFFFFFFF, 0);
        fixture.call_row(row);
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(wait_on_a_signalled_event);

void host_job_round_trip(benchmark::State& state)
{
    bench_threads_t fixture;
    windows::windows_t& w = fixture.environment();
    const live_handle_t<thread_t> caller = fixture.make_running_thread();
    fixture.process().job = [] { return 7u; };
    const windows::api_table_entry_t row = windows_test::test_row("Job", &windows_test::thread_process_t::running_job);
    for (auto _ : state) {
        fixture.call_row(row);
        while (!w.active_calls.empty())
            fixture.run(10);
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(host_job_round_trip)->UseRealTime();

} // namespace
