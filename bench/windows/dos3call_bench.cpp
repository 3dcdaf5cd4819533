// DOS3CALL's write (AH 40h) of 512 bytes through its thunk beside the
// WriteFile body it ends in, on the same open file of a hand-built 16-bit
// process: the 16-bit road's cost over the 32-bit one.

#include "tests/windows/thunks/thunk16_fixture.h"

#include <benchmark/benchmark.h>

namespace {

constexpr uint16_t chunk = 512;
constexpr uint32_t name_at = 0x2000, buffer_at = 0x3000, written_at = 0x2800;

class bench_dos3call_t : public windows_test::thunk16_fixture_t {
public:
    bench_dos3call_t()
    {
        SetUp();
        p().CreateThread(0, 0, 0, 0, 4, 0);
        p().calling_thread = p().threads.back();
        std::memcpy(stack.host + name_at, "D:\\BENCH.BIN", 13);
        p().cpu->seg[i386::DS].base = stack.address;
        set_low(i386::EAX, 0x3C00);
        set_low(i386::ECX, 0);
        set_low(i386::EDX, name_at);
        call("DOS3CALL", {});
        file = uint16_t(p().cpu->regs[i386::EAX]);
    }
    void TestBody() override {}
    void set_low(uint8_t index, uint16_t value) { p().cpu->regs[index] = (p().cpu->regs[index] & 0xFFFF0000) | value; }
    // One 512-byte write through DOS3CALL: AH 40h, BX the file, CX the count,
    // DS:DX the bytes.
    void write16()
    {
        set_low(i386::EAX, 0x4000);
        set_low(i386::EBX, file);
        set_low(i386::ECX, chunk);
        set_low(i386::EDX, buffer_at);
        call("DOS3CALL", {});
    }
    void write32() { p().WriteFile(file, stack.address + buffer_at, chunk, stack.address + written_at, 0); }
    // Back to the file's start now and then, so that it stays small.
    void rewind() { p().SetFilePointer(file, 0, 0, 0); }

    uint16_t file = 0;
};

template <bool through_dos3call>
void write_512(benchmark::State& state)
{
    bench_dos3call_t fixture;
    int64_t since_rewind = 0;
    for (auto _ : state) {
        if (through_dos3call)
            fixture.write16();
        else
            fixture.write32();
        if (++since_rewind == 1024) {
            fixture.rewind();
            since_rewind = 0;
        }
    }
    state.SetBytesProcessed(state.iterations() * chunk);
}
BENCHMARK(write_512<true>)->Name("dos3call_write_512");
BENCHMARK(write_512<false>)->Name("writefile_512");

} // namespace
