// The C runtime's hot routines on guest memory: a typical sprintf, strlen
// and strcpy of 4 KiB and memcpy of 64 KiB.

#include "tests/windows/core/process_fixture.h"

#include <benchmark/benchmark.h>

#include <cstring>

namespace {

// Each benchmark builds a guest_t, which makes a process in the test fixture and reserves one
// block of guest memory. The inputs are written once through the block's host pointer, and the
// timed loop then calls the routine on the process with guest addresses, so every pass does the
// same work. The empty TestBody makes the fixture a concrete class that can be used without the
// test runner.
class bench_process_t : public windows_test::process_fixture_t {
public:
    void TestBody() override {}
    using process_fixture_t::add_process;
};

struct guest_t {
    guest_t() : process(fixture.add_process()), p(*process->process), memory(p.reserve_virtual(0x30000, 0)) {}
    uint32_t put(uint32_t offset, const char* text)
    {
        std::memcpy(memory.host + offset, text, std::strlen(text) + 1);
        return memory.address + offset;
    }
    // 4 KiB of text across a page boundary, at offset 800h.
    uint32_t put_4k()
    {
        // The letters fill 800h to 17FFh and the terminator sits at 1800h, so the length is 4096
        // and the boundary at 1000h falls in the middle.
        std::memset(memory.host + 0x800, 'a', 0x1000);
        memory.host[0x1800] = 0;
        return memory.address + 0x800;
    }
    uint32_t put_dword(uint32_t offset, uint32_t value)
    {
        std::memcpy(memory.host + offset, &value, 4);
        return memory.address + offset;
    }

    // Members are built in this order: the process comes from the fixture, p refers into the
    // process, and the memory is reserved through p. Moving one up would use another before it
    // exists.
    bench_process_t fixture;
    windows::live_handle_t<windows::process_t> process;
    windows::windows_process_t& p;
    windows::windows_process_t::reservation_t memory;
};

void sprintf_typical(benchmark::State& state)
{
    guest_t guest;
    const uint32_t format = guest.put(0, "Score: %s=%5d, %08x %c%%");
    const uint32_t name = guest.put(0x100, "player");
    const uint32_t buffer = guest.memory.address + 0x200;
    guest.p.cpu->regs[i386::ESP] = guest.memory.address + 0x1000;
    // Lays out a cdecl frame at ESP: a zero return address, the two named arguments, then the
    // variadic ones. With 'x' at 1018h the text is "Score: player= 4242, 0000beef x%"; %% takes no
    // argument.
    for (uint32_t k = 0; k < 6; ++k)
        guest.put_dword(0x1000 + 4 * k, std::array<uint32_t, 6>{0, buffer, format, name, 4242, 0xBEEF}[k]);
    guest.put_dword(0x1018, 'x');
    for (auto _ : state)
        benchmark::DoNotOptimize(guest.p.sprintf(buffer, format));
}
BENCHMARK(sprintf_typical);

void strlen_4k(benchmark::State& state)
{
    guest_t guest;
    const uint32_t text = guest.put_4k();
    for (auto _ : state)
        benchmark::DoNotOptimize(guest.p.strlen(text));
    state.SetBytesProcessed(int64_t(state.iterations()) * 0x1000);
}
BENCHMARK(strlen_4k);

void strcpy_4k(benchmark::State& state)
{
    guest_t guest;
    const uint32_t text = guest.put_4k();
    for (auto _ : state)
        benchmark::DoNotOptimize(guest.p.strcpy(guest.memory.address + 0x4000, text));
    state.SetBytesProcessed(int64_t(state.iterations()) * 0x1000);
}
BENCHMARK(strcpy_4k);

void memcpy_64k(benchmark::State& state)
{
    guest_t guest;
    // Source 0 to FFFFh and destination 10000h to 1FFFFh touch but do not overlap, and both fit in
    // the 30000h bytes reserved.
    for (auto _ : state)
        benchmark::DoNotOptimize(guest.p.memcpy(guest.memory.address + 0x10000, guest.memory.address, 0x10000));
    state.SetBytesProcessed(int64_t(state.iterations()) * 0x10000);
}
BENCHMARK(memcpy_64k);

} // namespace
