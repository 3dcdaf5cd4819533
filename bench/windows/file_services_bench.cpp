// File services: a ReadFile through its row (the host job's hand-off
// included) at three sizes, writes and reads of small pieces in a row, the
// completion of a guest path, and a search over 1,000 entries.

#include "tests/windows/kernel/files_fixture.h"

#include <benchmark/benchmark.h>

namespace {

class bench_files_t : public windows_test::files_fixture_t {
public:
    void TestBody() override {}
    using files_fixture_t::at;
    using files_fixture_t::call;
    using files_fixture_t::process;
    using files_fixture_t::put;
    using files_fixture_t::SetUp;
    using files_fixture_t::write_file;
};

void read_file(benchmark::State& state)
{
    bench_files_t fixture;
    fixture.SetUp();
    const uint32_t size = uint32_t(state.range(0));
    fixture.write_file("GAME\\DATA.BIN", std::string(size, 'x'));
    const uint32_t handle = fixture.call("CreateFileA", {fixture.put(fixture.at(0), "DATA.BIN"), 0x80000000, 0, 0, 3, 0, 0}).eax;
    for (auto _ : state) {
        fixture.call("SetFilePointer", {handle, 0, 0, 0});
        benchmark::DoNotOptimize(fixture.call("ReadFile", {handle, fixture.at(0x10000), size, fixture.at(0x100), 0}));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * size);
}
BENCHMARK(read_file)->Arg(4)->Arg(512)->Arg(65536);

// A game's save or log written, or its data read, 16 bytes a call at the
// position the last call left: every write reaches the host file, and every
// read first drops what the stream read ahead.
void small_pieces(benchmark::State& state, const char* row, uint32_t access)
{
    bench_files_t fixture;
    fixture.SetUp();
    constexpr uint32_t file_size = 0x100000, piece = 16;
    fixture.write_file("GAME\\DATA.BIN", std::string(file_size, 'x'));
    const uint32_t name = fixture.put(fixture.at(0), "DATA.BIN");
    const uint32_t handle = fixture.call("CreateFileA", {name, access, 0, 0, 3, 0, 0}).eax;
    uint32_t position = 0;
    for (auto _ : state) {
        if (position == file_size) {
            fixture.call("SetFilePointer", {handle, 0, 0, 0});
            position = 0;
        }
        benchmark::DoNotOptimize(fixture.call(row, {handle, fixture.at(0x10000), piece, fixture.at(0x100), 0}));
        position += piece;
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * piece);
}
BENCHMARK_CAPTURE(small_pieces, write, "WriteFile", 0x40000000);
BENCHMARK_CAPTURE(small_pieces, read, "ReadFile", 0x80000000);

void full_dospath(benchmark::State& state)
{
    bench_files_t fixture;
    fixture.SetUp();
    const zul::string_t<char16_t> name = u"..\\SAVES\\.\\SLOT01\\GAME0001.SAV";
    for (auto _ : state)
        benchmark::DoNotOptimize(fixture.process().full_dospath(name));
}
BENCHMARK(full_dospath);

void search_over_1000_entries(benchmark::State& state)
{
    bench_files_t fixture;
    fixture.SetUp();
    for (int k = 0; k < 1000; ++k)
        fixture.write_file("GAME\\LEVELS\\L" + std::to_string(k) + ".DAT", "");
    const uint32_t pattern = fixture.put(fixture.at(0), "LEVELS\\*.DAT");
    for (auto _ : state) {
        const uint32_t search = fixture.call("FindFirstFileA", {pattern, fixture.at(0x1000)}).eax;
        uint32_t more = 1;
        while (more)
            more = fixture.call("FindNextFileA", {search, fixture.at(0x1000)}).eax;
        fixture.call("FindClose", {search});
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 1000);
}
BENCHMARK(search_over_1000_entries);

} // namespace
