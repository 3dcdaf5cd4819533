// Voice rendering throughput of the soundfont player, in voice-frames per
// second at the back end's 22,050 Hz, for each of the eight render
// instances: the second argument's bit 0 adds filter modulation, bit 1 pitch
// modulation, bit 2 24-bit samples.

#include <benchmark/benchmark.h>

#include <vector>

#include "audio/soundfont/player.h"
#include "audio/soundfont/reader.h"
#include "tests/audio/soundfont/sf2_writer.h"

namespace {

using namespace sf2_test;

void voices(benchmark::State& state)
{
    const int voice_count = int(state.range(0));
    const int variant = int(state.range(1));
    std::vector<generator_t> generators;
    if (variant & 1)
        generators.push_back({10, 2000});  // modLfoToFilterFc
    if (variant & 2)
        generators.push_back({5, 50});  // modLfoToPitch
    generators.push_back({8, 9000});     // a cutoff inside the band
    font_t font = sine_font(generators);
    if (variant & 4)
        font.low_bytes.assign(font.words.size(), 0x40);
    bytes_t bytes = font.bytes();
    zul::safe_buffer_t buffer(bytes.data(), bytes.size());
    zul::soundfont::reader_t reader(buffer);
    zul::soundfont::player_t player(16);
    player.reader = &reader;
    for (int i = 0; i < voice_count; ++i) {
        uint8_t channel = uint8_t(i % 16 == 9 ? 15 : i % 16);
        player.dispatch(0x90 | channel, uint8_t(40 + i / 16 + (i % 16 == 9 ? 16 : 0)), 127);
    }

    constexpr uint32_t frames = 512;
    std::vector<float> block(2 * frames);
    for (auto _ : state) {
        for (uint32_t channel = 0; channel < 16; ++channel)
            player.render(channel, frames, block.data(), 22050.0f, player.master_gain);
        benchmark::DoNotOptimize(block.data());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(voice_count) * frames);
}

BENCHMARK(voices)->ArgsProduct({{1, 16, 64, 256}, {0, 1, 2, 3, 4, 5, 6, 7}})->ArgNames({"voices", "variant"});

} // namespace
