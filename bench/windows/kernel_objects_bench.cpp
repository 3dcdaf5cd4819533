// An uncontended EnterCriticalSection/LeaveCriticalSection pair, a
// HeapAlloc/HeapFree pair and TlsGetValue, each through its stub.

#include "tests/windows/kernel/kernel_fixture.h"

#include <benchmark/benchmark.h>

namespace {

using windows::guest_block_t;
using windows::live_handle_t;
using windows::thread_t;

class bench_objects_t : public windows_test::kernel_fixture_t {
public:
    // GoogleTest leaves TestBody pure virtual; the empty body lets a benchmark make the fixture as
    // a plain local object, and so it must call SetUp itself.
    void TestBody() override {}
    using kernel_fixture_t::at;
    using kernel_fixture_t::cpu;
    using kernel_fixture_t::SetUp;
    using kernel_fixture_t::stub;

    // One call: the frame, then the stub's slice; EAX.
    uint32_t run(uint32_t at, std::initializer_list<uint32_t> arguments)
    {
        const uint32_t esp = place_frame(0x401005, {});
        // Arguments start at ESP + 4, above the return address slot, with the first one lowest, as
        // a stdcall callee expects at entry.
        uint32_t offset = 4;
        for (uint32_t argument : arguments) {
            // ESP is a guest address; taking off the stack's guest base gives the offset into its
            // host memory.
            std::memcpy(stack.host + (esp + offset - stack.address), &argument, 4);
            offset += 4;
        }
        i386::i386_t& c = cpu();
        c.eip = at;
        // There is a single run per call, and EAX is read straight after it, so this suits only
        // calls that finish within that slice. The frame is written anew each time, and that cost
        // is part of every timed call.
        c.run(16);
        return c.regs[i386::EAX];
    }
    // The calling thread with its information block in guest memory.
    void guest_thread()
    {
        auto& table = *machine->windows->handle_table;
        guest_block_t block(&environment(), holder.handle());
        block.resize(0x2000, true);
        auto made = std::make_unique<thread_t>(table, holder, std::move(block));
        // The raw pointer is taken before the move into the table, since the unique_ptr is empty
        // afterwards and the live handle needs both the handle and the object.
        thread_t* object = made.get();
        tls_thread = live_handle_t<thread_t>(table.allocate(std::move(made)), object);
        process().calling_thread = tls_thread;
    }
    // A call that ended the run measured nothing.
    void check(benchmark::State& state)
    {
        // The error text is looked at once, after the loop, so the test adds nothing to the timed
        // calls.
        if (!cpu().error_text.empty())
            state.SkipWithError(cpu().error_text.c_str());
        state.SetItemsProcessed(int64_t(state.iterations()));
    }
    // Held by the fixture so that the thread's live handle lasts through the timed loop.
    live_handle_t<thread_t> tls_thread;
};

void critical_section_pair(benchmark::State& state)
{
    bench_objects_t fixture;
    fixture.SetUp();
    const uint32_t section = fixture.at(0x100);
    fixture.run(fixture.stub("InitializeCriticalSection"), {section});
    const uint32_t enter = fixture.stub("EnterCriticalSection");
    const uint32_t leave = fixture.stub("LeaveCriticalSection");
    // Each enter is matched by a leave, so the section is free again when the next round starts.
    // One item is one pair, that is two stub calls.
    for (auto _ : state) {
        benchmark::DoNotOptimize(fixture.run(enter, {section}));
        benchmark::DoNotOptimize(fixture.run(leave, {section}));
    }
    fixture.check(state);
}
BENCHMARK(critical_section_pair);

void heap_alloc_free(benchmark::State& state)
{
    bench_objects_t fixture;
    fixture.SetUp();
    // A heap of its own with a maximum of 0x100000 bytes (1 MiB). The loop frees each 64-byte
    // block before asking for the next, so the heap never holds more than one of them.
    const uint32_t heap = fixture.run(fixture.stub("HeapCreate"), {0, 0, 0x100000});
    const uint32_t alloc = fixture.stub("HeapAlloc");
    const uint32_t free = fixture.stub("HeapFree");
    for (auto _ : state) {
        const uint32_t block = fixture.run(alloc, {heap, 0, 64});
        benchmark::DoNotOptimize(fixture.run(free, {heap, 0, block}));
    }
    fixture.check(state);
}
BENCHMARK(heap_alloc_free);

void tls_get_value(benchmark::State& state)
{
    bench_objects_t fixture;
    fixture.SetUp();
    // The calling thread has to be in place before TlsAlloc and TlsGetValue run, as TLS slots
    // belong to a thread.
    fixture.guest_thread();
    const uint32_t index = fixture.run(fixture.stub("TlsAlloc"), {});
    const uint32_t get = fixture.stub("TlsGetValue");
    // No value is stored in the slot first; the loop times reading it as TlsAlloc left it.
    for (auto _ : state)
        benchmark::DoNotOptimize(fixture.run(get, {index}));
    fixture.check(state);
}
BENCHMARK(tls_get_value);

} // namespace
