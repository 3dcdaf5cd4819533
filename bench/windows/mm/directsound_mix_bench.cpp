// Sixteen looping DirectSound buffers of mixed formats: 1,024-frame pulls
// (23.2 ms of sound) are timed while a second thread runs the 20 ms audio
// tick that streams them, so that the pull meets the tick's queuing on the
// generators' locks. The tick is paced to the pulls, one tick and a sixth
// per pull, as on the host. Reported: the pull's p50, p99 and max in
// milliseconds beside the budget of one buffer, the worst pull's share of
// it, and the tick's p99 and max in microseconds.

#include "tests/windows/mm/mm_fixture.h"

#include "audio/audio_system.h"
#include "windows/mm/directsound.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

constexpr uint32_t buffer_frames = 1024;
constexpr double budget_ms = 1000.0 * buffer_frames / audio_system_t::output_rate;
constexpr uint64_t tick_ticks = machine_test::fake_host_t::tps / 50;

class bench_mix_t : public windows_test::mm_fixture_t {
public:
    void TestBody() override {}
    using mm_fixture_t::SetUp;

    // A looping buffer of `length` bytes of a ramp, playing.
    void play(uint32_t length, uint16_t channels, uint32_t rate, uint16_t bits)
    {
        put_format(at(0x68), channels, rate, bits);
        std::memset(host(at(0x40)), 0, 20);
        write32(at(0x40), 20);
        write32(at(0x48), length);
        write32(at(0x50), at(0x68));
        process().IDS_CreateSoundBuffer(ds, at(0x40), at(0x20), 0);
        const uint32_t buffer = read32(at(0x20));
        process().IDSB_Play(buffer, 0, 0, 1);
    }
    void create() { process().DirectSoundCreate(0, at(0x10), 0), ds = read32(at(0x10)); }
    void tick()
    {
        advance_ticks(tick_ticks);
        audio_tick();
    }
    audio_system_t*& mixer() { return machine->audio; }

    uint32_t ds = 0;
};

double percentile(std::vector<double>& sorted, double fraction)
{
    if (sorted.empty())
        return 0;
    return sorted[std::min(sorted.size() - 1, static_cast<size_t>(fraction * double(sorted.size())))];
}

void sixteen_buffers(benchmark::State& state)
{
    // The generators join a mixer on the steady clock, which the pulling
    // thread may read while the tick moves the machine's stepped one.
    audio_system_t mixer;
    bench_mix_t world;
    world.SetUp();
    audio_system_t* const machine_mixer = world.mixer();
    world.mixer() = &mixer;
    world.create();
    const struct {
        uint16_t channels;
        uint32_t rate;
        uint16_t bits;
    } formats[] = {{2, 44100, 16}, {1, 22050, 8}, {2, 22050, 16}, {1, 11025, 8}};
    for (uint32_t index = 0; index < 16; ++index) {
        const auto& format = formats[index % 4];
        world.play(8192 + 4096 * (index % 3), format.channels, format.rate, format.bits);
    }

    std::atomic<uint32_t> allowed{0};
    std::atomic<bool> done{false};
    std::vector<double> ticks;
    std::thread ticker([&] {
        uint32_t ran = 0;
        while (!done.load()) {
            if (ran * 6 >= allowed.load() * 7) {
                std::this_thread::yield();
                continue;
            }
            const auto start = std::chrono::steady_clock::now();
            world.tick();
            const auto end = std::chrono::steady_clock::now();
            ticks.push_back(std::chrono::duration<double, std::micro>(end - start).count());
            ++ran;
        }
    });

    std::vector<float> out(2 * buffer_frames);
    std::vector<double> pulls;
    for (auto _ : state) {
        allowed.fetch_add(1);
        const auto start = std::chrono::steady_clock::now();
        mixer.pull(out.data(), buffer_frames);
        const auto end = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(out.data());
        pulls.push_back(std::chrono::duration<double, std::milli>(end - start).count());
    }
    done.store(true);
    ticker.join();

    std::sort(pulls.begin(), pulls.end());
    std::sort(ticks.begin(), ticks.end());
    const double max = pulls.empty() ? 0 : pulls.back();
    state.counters["p50_ms"] = percentile(pulls, 0.50);
    state.counters["p99_ms"] = percentile(pulls, 0.99);
    state.counters["max_ms"] = max;
    state.counters["budget_ms"] = budget_ms;
    state.counters["max_of_budget"] = max / budget_ms;
    state.counters["tick_p99_us"] = percentile(ticks, 0.99);
    state.counters["tick_max_us"] = ticks.empty() ? 0 : ticks.back();
    state.SetItemsProcessed(state.iterations() * buffer_frames);

    // The machine deletes its own mixer; the generators leave this one
    // when the world goes, before the mixer does.
    world.mixer() = machine_mixer;
}

BENCHMARK(sixteen_buffers)->Name("directsound_16_looping_buffers_mixed_formats")->Unit(benchmark::kMillisecond);

} // namespace
