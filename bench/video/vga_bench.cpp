// The VGA's two hot paths: drawing a whole frame from display memory, and
// guest byte writes into the A0000h window through each access path.

#include "cpu/i386.h"
#include "tests/video/memory_pattern.h"
#include "tests/video/vga_register_sets.h"
#include "video/vga_hardware.h"
#include "video/video_system.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using namespace vga_test;

struct cpu_deleter_t {
    void operator()(i386::i386_t* cpu) const { i386::i386_t::destroy(cpu); }
};

// An adapter on a bare CPU, its ports and window mapped.
struct bench_vga_t {
    explicit bench_vga_t(uint32_t type)
        : cpu(i386::i386_t::create(&machine, 1u << 20, false)),
          vga(video, nullptr, nullptr, nullptr, nullptr, nullptr, type)
    {
        vga.install_io(*cpu);
    }
    void program(const register_set_t& set) { vga_test::program_vga(*cpu, set); }
    // Every byte of display memory differs from its neighbours.
    void fill()
    {
        auto& bytes = vga.memory.video_memory;
        for (uint32_t i = 0; i < bytes.size(); i++)
            bytes[i] = video_test::pattern(i);
    }

    i386::i386_interface_t machine;
    video_system_t video;
    std::unique_ptr<i386::i386_t, cpu_deleter_t> cpu;
    vga_hardware_t vga;
};

void run_render(benchmark::State& state, bench_vga_t& card)
{
    video_frame_t& frame = card.video.frame;
    card.vga.render(frame);  // the format change and its allocation happen once
    for (auto _ : state) {
        card.vga.render(frame);
        benchmark::DoNotOptimize(frame.pixels.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * int64_t{frame.width} * frame.height);
    state.counters["w"] = frame.width;
    state.counters["h"] = frame.height;
}

// Frames per second are 1 / time; 60 of them must fit in a small part of
// the emulation thread's second.
void render_vga(benchmark::State& state, const register_set_t& set)
{
    bench_vga_t card(1);
    card.program(set);
    card.fill();
    run_render(state, card);
}

void render_svga_1280x1024(benchmark::State& state)
{
    bench_vga_t card(3);
    card.program(mode_13h);
    card.vga.set_svga_mode(1280, 1024, uint8_t(state.range(0)), true);
    card.fill();
    run_render(state, card);
}

BENCHMARK_CAPTURE(render_vga, text_80x25, mode_03h);
BENCHMARK_CAPTURE(render_vga, planar_640x480, mode_12h);
BENCHMARK_CAPTURE(render_vga, 256_320x200, mode_13h);
BENCHMARK(render_svga_1280x1024)->ArgName("bpp")->Arg(8)->Arg(24);

// Bytes stored per second by guest writes sweeping 64 KiB of the window.
void sweep_writes(benchmark::State& state, bench_vga_t& card, uint32_t base)
{
    i386::i386_t& cpu = *card.cpu;
    uint8_t value = 0;
    for (auto _ : state) {
        for (uint32_t offset = 0; offset < 0x10000; offset++)
            cpu.memory_write<0u, 8>(base + offset, value++);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * int64_t{0x10000});
}

void write_chain4(benchmark::State& state)
{
    bench_vga_t card(1);
    card.program(mode_13h);
    sweep_writes(state, card, 0xA0000);
}

void write_odd_even(benchmark::State& state)
{
    bench_vga_t card(1);
    card.program(mode_03h);
    // Mode 03h shows B8000h; open the whole window so 64 KiB land.
    card.cpu->port_write<16>(0x3CE, 0x0206);
    sweep_writes(state, card, 0xA0000);
}

// Write mode 0 with rotation, set/reset and bit mask in play, or write
// mode 2's colour expansion.
void write_sequential(benchmark::State& state)
{
    bench_vga_t card(1);
    card.program(mode_12h);
    if (state.range(0) == 0) {
        card.cpu->port_write<16>(0x3CE, 0x0300);  // set/reset planes 0 and 1
        card.cpu->port_write<16>(0x3CE, 0x0301);
        card.cpu->port_write<16>(0x3CE, 0x0A03);  // rotate by 2, AND with the latch
        card.cpu->port_write<16>(0x3CE, 0x5A08);
    } else {
        card.cpu->port_write<16>(0x3CE, 0x0205);
    }
    sweep_writes(state, card, 0xA0000);
}

void write_svga(benchmark::State& state)
{
    bench_vga_t card(3);
    card.vga.set_svga_mode(640, 480, 8, true);
    sweep_writes(state, card, 0xA0000);
}

BENCHMARK(write_chain4);
BENCHMARK(write_odd_even);
BENCHMARK(write_sequential)->ArgName("write_mode")->Arg(0)->Arg(2);
BENCHMARK(write_svga);

} // namespace
