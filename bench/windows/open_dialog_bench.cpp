// The open dialog's refresh over a folder of 1,000 files: the folder
// listed, the list view emptied and filled again with the three texts of
// every row, on a hidden dialog so that no paint is counted.

#include "tests/windows/controls/open_save_fixture.h"

#include <benchmark/benchmark.h>

namespace {

class bench_open_dialog_t : public windows_test::open_save_fixture_t {
public:
    bench_open_dialog_t() { SetUp(); }
    void TestBody() override {}
    bool ready(benchmark::State& state) const
    {
        if (procedures.host == nullptr)
            state.SkipWithError("the CPU lacks the procedures' families");
        return procedures.host != nullptr;
    }
    using open_save_fixture_t::list;
    using open_save_fixture_t::ofn;
    using open_save_fixture_t::open;
    using open_save_fixture_t::post;
    using open_save_fixture_t::run;
    using open_save_fixture_t::tick;
    bool caller_runs() { return running() == caller.object(); }
    using open_save_fixture_t::save_folder;
    using open_save_fixture_t::state;
    using open_save_fixture_t::write;
    using open_save_fixture_t::wnd;
};

void open_dialog_refresh_1000_files(benchmark::State& state)
{
    bench_open_dialog_t fixture;
    if (!fixture.ready(state))
        return;
    for (int i = 0; i < 997; ++i)
        fixture.write(fixture.save_folder / ("SAVE" + std::to_string(i) + ".SAV"), size_t(i));
    fixture.ofn("");
    const uint32_t dialog = fixture.open(false);
    if (!dialog || fixture.list(dialog).items.size() != 1000) {
        state.SkipWithError("the dialog did not list the folder");
        return;
    }
    *fixture.wnd(dialog)->long_entry(windows::gwl_style) &= ~windows::ws_visible;
    windows::listview_data_t& items = const_cast<windows::listview_data_t&>(fixture.list(dialog));
    int64_t rounds = 0;
    for (auto _ : state) {
        // The last row's time text comes last in a rebuild.
        items.items.back().texts[2].clear();
        fixture.post(dialog, windows::open_save_refresh, 0);
        int round = 0;
        const auto rebuilt = [&] {
            return items.items.size() == 1000 && items.items.back().texts.size() == 3 &&
                   !items.items.back().texts[2].empty();
        };
        for (; round < 100000 && !rebuilt(); ++round) {
            // The posting thread spins once it is done: no time to it.
            for (int switches = 0; switches < 100 && !fixture.caller_runs(); ++switches)
                fixture.tick();
            fixture.run(100000);
        }
        if (round == 100000) {
            state.SkipWithError("the refresh did not end");
            return;
        }
        rounds += round;
    }
    state.counters["rounds"] = benchmark::Counter(double(rounds), benchmark::Counter::kAvgIterations);
    fixture.post(dialog, 0x111, 2);
}
BENCHMARK(open_dialog_refresh_1000_files)->Unit(benchmark::kMillisecond);

} // namespace
