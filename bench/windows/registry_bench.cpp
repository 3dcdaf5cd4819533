// The registry of a game with 1,000 values: one save (the text built and
// written through the temporary file on a RAM drive), one load, and a value
// lookup as RegQueryValueEx and GetPrivateProfileString make it; and one key
// of 116,507 values enumerated whole, as RegEnumValue walks it.

#include "fs/filesystem_collection.h"
#include "windows/kernel/registry.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using text_t = windows::registry_t::text_t;

text_t text_of(const std::string& narrow) { return text_t(std::u16string(narrow.begin(), narrow.end())); }

// Ten keys of 100 values each: strings, dwords and binary values.
struct bench_registry_t {
    bench_registry_t()
    {
        drives.mount("C:", "ram", "", 0, false);
        for (int k = 0; k < 10; ++k) {
            const text_t key = text_of("HKEY_LOCAL_MACHINE\\SOFTWARE\\Quillane\\Game\\Section" + std::to_string(k));
            for (int v = 0; v < 100; ++v) {
                const text_t name = text_of("Value" + std::to_string(v));
                switch (v % 3) {
                case 0: registry.set_value(key, name, windows::registry_t::value_t(text_of("C:\\GAME\\DATA\\FILE.DAT"))); break;
                case 1: registry.set_value(key, name, {windows::registry_t::reg_dword, {uint8_t(v), 0, 0, 0}}); break;
                default: registry.set_value(key, name, {windows::registry_t::reg_binary, std::vector<uint8_t>(40, uint8_t(v))});
                }
            }
        }
    }
    filesystem_collection_t drives;
    windows::registry_t registry;
};

void registry_save_1000_values(benchmark::State& state)
{
    bench_registry_t bench;
    for (auto _ : state) {
        bench.registry.changed = 1;
        bench.registry.save(bench.drives);
    }
}
BENCHMARK(registry_save_1000_values);

void registry_load_1000_values(benchmark::State& state)
{
    bench_registry_t bench;
    bench.registry.changed = 1;
    bench.registry.save(bench.drives);
    windows::registry_t loaded;
    for (auto _ : state) {
        loaded.load(bench.drives);
        benchmark::DoNotOptimize(loaded.keys.size());
    }
}
BENCHMARK(registry_load_1000_values);

void registry_get_value(benchmark::State& state)
{
    bench_registry_t bench;
    const text_t key = u"hkey_local_machine\\software\\quillane\\game\\section7";
    const text_t name = u"value50";
    for (auto _ : state)
        benchmark::DoNotOptimize(bench.registry.get_value(key, name));
}
BENCHMARK(registry_get_value);

void registry_enumerate_116507_values(benchmark::State& state)
{
    constexpr uint32_t count = 116507;
    windows::registry_t registry;
    const text_t key = u"HKEY_CURRENT_USER\\Software\\Quillane\\Game";
    for (uint32_t k = 0; k < count; ++k)
        registry.set_value(key, text_of("Value" + std::to_string(k)), {windows::registry_t::reg_dword, {1, 0, 0, 0}});
    for (auto _ : state) {
        for (uint32_t k = 0; k < count; ++k)
            benchmark::DoNotOptimize(registry.get_value_at(key, k));
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * count);
}
BENCHMARK(registry_enumerate_116507_values)->Unit(benchmark::kMillisecond);

} // namespace
