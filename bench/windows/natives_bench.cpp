// The video library's natives on a flat CPU, one call each: the DCT
// coefficient reader on a block at level count 6 with about 20 decoded
// coefficients, and the YUV conversion of a 640-pixel row pair (160 steps
// per row). "guest_instructions" is the cost the native charges, what the
// interpreter would have run instead.

#include "tests/cpu/flat_fixture.h"

#include "cpu/i386.h"
#include "windows/core/code_patch_natives.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <random>

namespace {

constexpr uint32_t esp_at = 0x20F00;
constexpr uint32_t block_at = 0x21000;
constexpr uint32_t reader_at = 0x21100;
constexpr uint32_t stream_at = 0x21200;

void put32(i386::i386_t& cpu, uint32_t address, uint32_t value)
{
    std::memcpy(cpu.guest_space() + address, &value, 4);
}

struct dct_call_t {
    i386::testing::flat_cpu_t flat;
    i386::i386_t& cpu = *flat.cpu;
    uint32_t buffer = 0;

    dct_call_t() { cpu.allocate_linear_memory(0x20000, 0x2000); }

    void start()
    {
        cpu.regs[i386::ESP] = esp_at;
        put32(cpu, esp_at, 0x401000);
        put32(cpu, esp_at + 4, block_at);
        put32(cpu, esp_at + 8, reader_at);
        put32(cpu, reader_at, stream_at);
        put32(cpu, reader_at + 8, buffer);
        put32(cpu, reader_at + 12, 32);
    }
    uint32_t run() { return windows::native_bink_dct_coefficients(cpu, nullptr, cpu.guest_space()); }
};

void native_dct_coefficients(benchmark::State& state)
{
    dct_call_t call;
    // The first seeded stream at level count 6 that decodes 18 to 22
    // coefficients; a quarter of its bits are set.
    std::mt19937 random(6);
    uint32_t cost = 0;
    for (unsigned found = 0; found < 18 || found > 22;) {
        call.buffer = 6 | (uint32_t(random()) & uint32_t(random())) << 4;
        for (uint32_t i = 0; i < 64; ++i)
            put32(call.cpu, stream_at + 4 * i, uint32_t(random()) & uint32_t(random()));
        call.start();
        cost = call.run();
        found = 0;
        for (unsigned i = 1; i < 64; ++i)
            found += std::memcmp(call.cpu.guest_space() + block_at + 2 * i, "\0\0", 2) != 0;
    }
    for (auto _ : state) {
        call.start();
        benchmark::DoNotOptimize(call.run());
    }
    state.counters["guest_instructions"] = cost;
}
BENCHMARK(native_dct_coefficients);

void native_yuv_to_rgb32(benchmark::State& state)
{
    i386::testing::flat_cpu_t flat;
    i386::i386_t& cpu = *flat.cpu;
    cpu.allocate_linear_memory(0x20000, 0x1000);
    cpu.allocate_linear_memory(0x1003E000, 0xA000);
    cpu.allocate_linear_memory(0x200000, 0x4000);
    cpu.allocate_linear_memory(0x300000, 0x2000);
    std::mt19937 random(1);
    for (uint32_t address = 0x200000; address < 0x204000; ++address)
        cpu.guest_space()[address] = uint8_t(random());
    for (uint32_t address = 0x10046C50; address < 0x10047C50; address += 4)
        put32(cpu, address, (random() % 1024) | (random() % 1024) << 16);
    const uint16_t constants[12] = {16, 16, 16, 16, 0x4A85, 0x4A85, 0x4A85, 0x4A85, 0x7F00, 0x7F00, 0x7F00, 0x7F00};
    std::memcpy(cpu.guest_space() + 0x1003E488, constants, sizeof constants);
    const uint32_t rows[6] = {0x300000, 0x301000, 0x200000, 0x201000, 0x202000, 0x203000};
    uint32_t cost = 0;
    for (auto _ : state) {
        std::memcpy(cpu.guest_space() + 0x100457F8, rows, sizeof rows);
        cpu.regs[i386::ESP] = esp_at;
        put32(cpu, esp_at + 4, 160);
        cost = windows::native_bink_yuv_to_rgb32(cpu, nullptr, cpu.guest_space());
        benchmark::DoNotOptimize(cost);
    }
    state.counters["guest_instructions"] = cost;
}
BENCHMARK(native_yuv_to_rgb32);

} // namespace
