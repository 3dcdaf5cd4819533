// Chip seconds rendered per wall second, on one thread, for the three chips
// the sound devices use: an idle chip, every channel keyed with amplitude and
// pitch modulation on, and a storm of 20,000 register writes per second,
// each of which forces a prepare sweep.

#include "audio/fm/ym2612.h"
#include "audio/fm/ym3812.h"
#include "audio/fm/ymf262.h"
#include "tests/audio/fm/chip_helpers.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

using vorn_test::write_register;

// Three benchmarks share render_chip, which builds and resets a chip, keys its channels unless the
// load is idle, and then times the generation of 1,024-frame blocks into one reused buffer. The
// chip is set up once, so its envelopes and phases run on from one iteration to the next. The load
// arrives as the benchmark's integer argument and is cast back to load_t.
class null_host final : public vorn::vorn_timeless_interface {};

enum class load_t { idle, all_channels, write_storm };

template <class chip_t>
void key_every_channel(chip_t& chip) {
    if constexpr (std::is_same_v<chip_t, vorn::ym2612>) {
        // Bit 3 switches the LFO on; without it the AM and PM sensitivities set below would
        // modulate nothing.
        write_register(chip, 0x22, 0x0B);
        for (uint16_t channel = 0; channel < 6; channel++) {
            // Channels 3 to 5 sit in the second register bank: channel 4 gives 0x101.
            uint16_t base = uint16_t(0x100 * (channel / 3) + channel % 3);
            for (uint16_t op : {0, 4, 8, 12}) {
                write_register(chip, uint16_t(base + 0x30 + op), 0x01);
                write_register(chip, uint16_t(base + 0x40 + op), 0x10);
                write_register(chip, uint16_t(base + 0x50 + op), 0x1F);
                write_register(chip, uint16_t(base + 0x60 + op), 0x80); // AM on
                write_register(chip, uint16_t(base + 0x80 + op), 0x0F);
            }
            write_register(chip, uint16_t(base + 0xB0), 0x3C);
            write_register(chip, uint16_t(base + 0xB4), 0xF7); // AM and PM sensitivity
            // The high pitch byte goes first, because the chip holds it until the low byte at A0h
            // is written.
            write_register(chip, uint16_t(base + 0xA4), 0x22);
            write_register(chip, uint16_t(base + 0xA0), uint8_t(0x40 + 16 * channel));
            // The key-on code skips the value 3: channel 4 is written as 0xF5, all four operators
            // on.
            write_register(chip, 0x28, uint8_t(0xF0 | (channel / 3) << 2 | channel % 3));
        }
    } else {
        constexpr uint32_t channels = std::is_same_v<chip_t, vorn::ymf262> ? 18 : 9;
        // OPL3 mode comes first, so that the upper bank's writes reach channels 9 to 17.
        if constexpr (channels == 18)
            write_register(chip, 0x105, 0x01);
        write_register(chip, 0xBD, 0xC0);
        for (uint32_t channel = 0; channel < channels; channel++) {
            uint32_t c = channel % 9;
            uint16_t bank = uint16_t(0x100 * (channel / 9));
            // Operators come in groups of six, spaced eight apart: channel 13 has c = 4, hence
            // 0x109 and, three higher, 0x10C.
            uint16_t op = uint16_t(bank + (c % 3) + 8 * (c / 3));
            for (uint16_t slot : {uint16_t(0), uint16_t(3)}) {
                write_register(chip, uint16_t(0x20 + op + slot), 0xE1); // AM, vibrato, sustain
                write_register(chip, uint16_t(0x40 + op + slot), 0x10);
                write_register(chip, uint16_t(0x60 + op + slot), 0xF4);
                write_register(chip, uint16_t(0x80 + op + slot), 0x24);
            }
            write_register(chip, uint16_t(0xC0 + bank + c), 0x3C);
            write_register(chip, uint16_t(0xA0 + bank + c), uint8_t(0x40 + 8 * channel));
            // Key-on (bit 5) comes last, once both operators are set up.
            write_register(chip, uint16_t(0xB0 + bank + c), 0x32);
        }
    }
}

template <class chip_t>
void render_chip(benchmark::State& state, uint32_t clock, load_t load) {
    null_host host;
    chip_t chip(host);
    chip.reset();
    if (load != load_t::idle)
        key_every_channel(chip);

    const uint32_t rate = chip.sample_rate(clock);
    constexpr uint32_t BLOCK = 1024;
    // 20,000 writes per chip second, spread over the block.
    const uint32_t writes_per_block = load == load_t::write_storm ? BLOCK * 20000 / rate : 0;
    std::vector<typename chip_t::output_data> buffer(BLOCK);
    uint8_t level = 0;
    for (auto _ : state) {
        if (writes_per_block == 0) {
            chip.generate(buffer.data(), BLOCK);
        } else {
            uint32_t done = 0;
            for (uint32_t w = 1; w <= writes_per_block; w++) {
                // Computing each end from the block's start keeps rounding from adding up: with
                // 411 writes the ends are 2, 4, 7 and finally exactly 1,024.
                uint32_t until = BLOCK * w / writes_per_block;
                write_register(chip, 0x40, uint8_t(level++ & 0x1F));
                chip.generate(buffer.data() + done, until - done);
                done = until;
            }
        }
        benchmark::DoNotOptimize(buffer.data());
    }
    // kIsRate divides the chip seconds rendered by the measured time.
    state.counters["chip_seconds_per_second"] =
        benchmark::Counter(double(state.iterations()) * BLOCK / rate, benchmark::Counter::kIsRate);
}

void opl2(benchmark::State& state) { render_chip<vorn::ym3812>(state, 3580000, load_t(state.range(0))); }
void opl3(benchmark::State& state) { render_chip<vorn::ymf262>(state, 14320000, load_t(state.range(0))); }
void opn2(benchmark::State& state) { render_chip<vorn::ym2612>(state, 8000000, load_t(state.range(0))); }

#define LOADS ArgName("load")->Arg(int(load_t::idle))->Arg(int(load_t::all_channels))->Arg(int(load_t::write_storm))
BENCHMARK(opl2)->LOADS;
BENCHMARK(opl3)->LOADS;
BENCHMARK(opn2)->LOADS;

} // namespace
