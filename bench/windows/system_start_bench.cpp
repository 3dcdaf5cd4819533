// A Windows process's start and end, and the host CPU a machine costs while
// every guest thread waits (targets: under 5 ms, under 5 % of a core).

#include "tests/machine/machine_fixture.h"
#include "tests/windows/core/reserving_host.h"

#include "lib/file.h"
#include "windows/core/process.h"
#include "windows/core/thread.h"
#include "windows/core/windows.h"
#include "windows/core/windows_process.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <fstream>
#include <iterator>
#include <thread>

namespace {

// The host's own clock and sleeps, so that an idle machine really sleeps.
struct real_clock_host_t : windows_test::reserving_host_t {
    uint64_t now() override
    {
        return uint64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(
                            std::chrono::steady_clock::now().time_since_epoch())
                            .count());
    }
    int64_t sleep_until(uint64_t target) override
    {
        const uint64_t start = now();
        if (target == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        else if (target != ~uint64_t{0} && target > start)
            std::this_thread::sleep_for(std::chrono::nanoseconds(target - start));
        return 0;
    }
};

// A win32 machine with the console program at C:\GAME\GAME.EXE.
class windows_machine_t : public machine_test::machine_fixture_t {
public:
    windows_machine_t()
    {
        config.host = &clock;
        start(osenv_t::win32);
        drives.make_directory("C:\\GAME");
        std::ifstream file(VELMOX_BENCH_PE_FIXTURES "/console.exe", std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
        auto game = drives.open("C:\\GAME\\GAME.EXE", 2);
        game->write(reinterpret_cast<const uint8_t*>(bytes.data()), uint32_t(bytes.size()));
    }
    ~windows_machine_t() override { machine.reset(); }
    void TestBody() override {}
    using machine_fixture_t::machine;

    windows::live_handle_t<windows::process_t> create()
    {
        windows::windows_t& w = *machine->windows;
        const uint32_t handle = w.create_process("C:\\GAME\\GAME.EXE", u"alpha", "C:\\GAME", {}, 0);
        return {handle, static_cast<windows::process_t*>(w.handle_table->lookup(handle))};
    }

    real_clock_host_t clock;
};

void process_start_and_end(benchmark::State& state)
{
    windows_machine_t fixture;
    // The system's own initialisation is the first start's, not measured.
    fixture.machine->windows->terminate_process(fixture.create());
    for (auto _ : state)
        fixture.machine->windows->terminate_process(fixture.create());
}
BENCHMARK(process_start_and_end)->Unit(benchmark::kMillisecond);

double thread_seconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// The desktop thread waits for ever and the game's main thread is parked:
// only the idle thread runs, and the machine sleeps between timer ticks.
void all_threads_waiting(benchmark::State& state)
{
    windows_machine_t fixture;
    system_t& m = *fixture.machine;
    const windows::live_handle_t<windows::process_t> game = fixture.create();
    game->process->main_thread->set_wait(0xFFFFFFFF);
    const timers_t::id_t deadline = m.timers.add_timer("deadline", [&m](timers_t::id_t, uint64_t) { m.state = 2; });
    double busy = 0, elapsed = 0;
    for (auto _ : state) {
        m.state = 0;
        m.timers.set_timer(deadline, fixture.clock.now() + real_clock_host_t::tps / 2, 0);
        const auto wall = std::chrono::steady_clock::now();
        const double cpu = thread_seconds();
        m.run();
        busy += thread_seconds() - cpu;
        elapsed += std::chrono::duration<double>(std::chrono::steady_clock::now() - wall).count();
    }
    state.counters["host_cpu_percent"] = 100 * busy / elapsed;
}
BENCHMARK(all_threads_waiting)->Unit(benchmark::kMillisecond)->Iterations(4);

} // namespace
