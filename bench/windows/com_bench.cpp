// COM calls through their stubs: IDD_GetVerticalBlankStatus (the hook, the
// dispatcher, the thunk and a body that reads the guest object and writes
// one dword), and a QueryInterface + Release pair, which makes and frees a
// guest object and a duplicate handle. Each reports the host allocations it
// made per call.

#include "tests/windows/directx/com_fixture.h"
#include "tests/windows/dispatch/counting_new.h"

#include "windows/directx/directdraw.h"
#include "windows/directx/interface_ids.h"

#include <benchmark/benchmark.h>

#include <algorithm>

using counting_new::allocations;
using counting_new::counting;

namespace {

class bench_com_t : public windows_test::com_fixture_t {
public:
    void TestBody() override {}
    using com_fixture_t::at;
    using com_fixture_t::call_stub;
    using com_fixture_t::cpu;
    using com_fixture_t::get32;
    using com_fixture_t::method;
    using com_fixture_t::process;
    using com_fixture_t::place_frame;
    using com_fixture_t::put_guid;
    using com_fixture_t::return_address;
    using com_fixture_t::SetUp;
    using com_fixture_t::stack;

    uint32_t create_directdraw()
    {
        call_stub(process().get_proc_address("ddraw.dll", "DirectDrawCreate"), {0, at(0x10), 0});
        return get32(at(0x10));
    }
    // A call's frame at a fixed ESP, to run a stub again and again: the
    // hook ends each slice before the stub's RET.
    void set_frame(uint32_t esp, std::initializer_list<uint32_t> arguments)
    {
        cpu().regs[i386::ESP] = esp;
        uint32_t at_argument = esp + 4;
        for (uint32_t argument : arguments) {
            std::memcpy(stack.host + (at_argument - stack.address), &argument, 4);
            at_argument += 4;
        }
    }
};

// Runs `call` once per iteration, counting the host allocations.
template <class Call>
void measure(benchmark::State& state, Call call)
{
    allocations = 0;
    counting = true;
    for (auto _ : state)
        call();
    counting = false;
    state.counters["allocations_per_call"] = double(allocations) / double(std::max<int64_t>(state.iterations(), 1));
    state.SetItemsProcessed(int64_t(state.iterations()));
}

void vertical_blank_status(benchmark::State& state)
{
    bench_com_t fixture;
    fixture.SetUp();
    i386::i386_t& cpu = fixture.cpu();
    const uint32_t self = fixture.create_directdraw();
    const uint32_t stub = fixture.method("IDirectDraw", 17);
    const uint32_t esp = fixture.place_frame(fixture.return_address(), {self, fixture.at(0x20)});
    measure(state, [&] {
        cpu.regs[i386::ESP] = esp;
        cpu.eip = stub;
        cpu.run(16);
        benchmark::DoNotOptimize(cpu.regs[i386::EAX]);
    });
}
BENCHMARK(vertical_blank_status);

void query_and_release(benchmark::State& state)
{
    bench_com_t fixture;
    fixture.SetUp();
    i386::i386_t& cpu = fixture.cpu();
    const uint32_t self = fixture.create_directdraw();
    fixture.put_guid(fixture.at(0x30), windows::iid_idirectdraw2);
    const uint32_t query = fixture.method("IDirectDraw", 0);
    const uint32_t release = fixture.method("IDirectDraw2", 2);
    const uint32_t esp = fixture.place_frame(fixture.return_address(), {});
    measure(state, [&] {
        fixture.set_frame(esp, {self, fixture.at(0x30), fixture.at(0x40)});
        cpu.eip = query;
        cpu.run(16);
        fixture.set_frame(esp, {fixture.get32(fixture.at(0x40))});
        cpu.eip = release;
        cpu.run(16);
        benchmark::DoNotOptimize(cpu.regs[i386::EAX]);
    });
}
BENCHMARK(query_and_release);

} // namespace
