// The 16-bit layer: chained NE relocations as a large 16-bit program
// carries them, and KERNEL's global blocks through their thunks, in a
// hand-built 16-bit process.

#include "tests/windows/core/process_fixture.h"

#include "windows/core/export_tables.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

class bench_process_t : public windows_test::process_fixture_t {
public:
    bench_process_t()
    {
        process = add_process(0, true);
        p().descriptor_tables = descriptor_block.data();
        p().create_api_stubs();
        p().process_heap = add_heap(process, 0x20000);
        stack = p().reserve_virtual(0x10000, 0);
        p().cpu->seg[i386::SS].base = stack.address;
        p().cpu->regs[i386::ESP] = 0x1000;
    }
    void TestBody() override {}
    using process_fixture_t::environment;
    windows::windows_process_t& p() { return *process->process; }

    // The row through its thunk with the words pushed first to last.
    uint32_t call(const windows::api_table_entry_t& row, std::initializer_list<uint16_t> words)
    {
        uint32_t at = 0x1004 + 2 * uint32_t(words.size());
        for (uint16_t word : words) {
            at -= 2;
            std::memcpy(stack.host + at, &word, 2);
        }
        return (p().*row.handler)(row);
    }
    static const windows::api_table_entry_t& row(const char* name)
    {
        const windows::api_table_entry_t* entry = windows::api_table16;
        while (entry->name && !(std::strcmp(entry->name, name) == 0 && entry->handler))
            ++entry;
        return *entry;
    }

    std::vector<uint8_t> descriptor_block = std::vector<uint8_t>(0x11000, 0);
    windows::live_handle_t<windows::process_t> process;
    windows::windows_process_t::reservation_t stack;
};

constexpr uint32_t segment_count = 4;
constexpr uint32_t chain_length = 25000;

// 100,000 offset fixups: one chain of 25,000 words through each of four
// 64 KiB segments, restored before every pass (the fixups overwrite the
// links). The copy is part of the figure.
void ne_relocate_chains(benchmark::State& state)
{
    bench_process_t fixture;
    windows::windows_process_t& p = fixture.p();
    const windows::windows_process_t::reservation_t reserved = p.reserve_virtual(segment_count * 0x10000, 0);
    windows::guest_block_t block(&fixture.environment(), fixture.process.handle());
    block.size = block.capacity = segment_count * 0x10000;
    block.guest_address = reserved.address;
    block.host = reserved.host;
    windows::module_t module(dospath_t("C:\\GAME.EXE"), std::move(block), 0, 0, 0, 3, 0);
    module.sections.push_back({0, 0, 0, {}});
    std::vector<uint8_t> links(0x10000, 0);
    for (uint32_t k = 0; k < chain_length; ++k) {
        const uint16_t next = k + 1 < chain_length ? uint16_t(2 * (k + 1)) : 0xFFFF;
        std::memcpy(links.data() + 2 * k, &next, 2);
    }
    for (uint32_t n = 0; n < segment_count; ++n)
        module.sections.push_back({n * 0x10000, 0x10000, 0x1007 + 8 * n, {}});
    // One internal offset fixup to segment 1, chained from offset 0.
    const uint8_t records[] = {1, 0, 5, 0, 0, 0, 1, 0, 0x34, 0x12};
    const std::vector<windows::module_t*> references{nullptr};
    for (auto _ : state) {
        for (uint32_t n = 1; n <= segment_count; ++n) {
            std::memcpy(module.image.host + module.sections[n].address, links.data(), links.size());
            p.ne_relocate_segment(module, references, n, zul::safe_buffer_t(records, sizeof records), {});
        }
    }
    state.SetItemsProcessed(state.iterations() * segment_count * chain_length);
}
BENCHMARK(ne_relocate_chains)->Unit(benchmark::kMicrosecond);

// GLOBALHANDLE through its thunk: the words read, the trace filter, DX.
void global_handle16(benchmark::State& state)
{
    bench_process_t fixture;
    const windows::api_table_entry_t& row = bench_process_t::row("GLOBALHANDLE");
    for (auto _ : state)
        benchmark::DoNotOptimize(fixture.call(row, {0x1237}));
}
BENCHMARK(global_handle16);

// GLOBALALLOC, GLOBALLOCK and GLOBALFREE of 64 KiB through their thunks.
void global_block16(benchmark::State& state)
{
    bench_process_t fixture;
    const windows::api_table_entry_t& allocate = bench_process_t::row("GLOBALALLOC");
    const windows::api_table_entry_t& lock = bench_process_t::row("GLOBALLOCK");
    const windows::api_table_entry_t& release = bench_process_t::row("GLOBALFREE");
    for (auto _ : state) {
        const uint16_t handle = uint16_t(fixture.call(allocate, {0, 1, 0}));
        benchmark::DoNotOptimize(fixture.call(lock, {handle}));
        fixture.call(release, {handle});
    }
}
BENCHMARK(global_block16);

} // namespace
