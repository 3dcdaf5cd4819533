// Cost of one 1,024-frame buffer (23.2 ms of sound) for the square-wave
// generators: the speaker playing a tone, the Tandy chip with three tones and
// white noise, one SAA1099 with six channels, both noise generators and both
// envelopes running, and all of them mixed together with a few register
// writes per buffer, as a game's music driver makes them.

#include "audio/audio_system.h"
#include "bench/audio/psg/psg_programs.h"
#include "tests/audio/wave_probe.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

using namespace psg_programs;
using wave_probe::still_clock_t;

constexpr uint32_t buffer_frames = 1024;

template <class generator_t, void (*program)(generator_t&)>
void render_one(benchmark::State& state)
{
    still_clock_t clock;
    audio_system_t mixer(clock);
    generator_t generator(mixer);
    program(generator);
    std::vector<float> out(2 * buffer_frames);
    for (auto _ : state) {
        mixer.pull(out.data(), buffer_frames);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * buffer_frames);
}

void all_together(benchmark::State& state)
{
    still_clock_t clock;
    audio_system_t mixer(clock);
    speaker_generator_t speaker(mixer);
    tandy_generator_t tandy(mixer);
    saa1099_generator_t chip0(mixer), chip1(mixer);
    play_tone(speaker);
    play_chord(tandy);
    play_everything(chip0);
    play_everything(chip1);
    std::vector<float> out(2 * buffer_frames);
    uint8_t note = 0;
    for (auto _ : state) {
        change_notes(speaker, tandy, chip0, chip1, note++);
        mixer.pull(out.data(), buffer_frames);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * buffer_frames);
}

BENCHMARK(render_one<speaker_generator_t, play_tone>)->Name("speaker");
BENCHMARK(render_one<tandy_generator_t, play_chord>)->Name("tandy");
BENCHMARK(render_one<saa1099_generator_t, play_everything>)->Name("saa1099");
BENCHMARK(all_together)->Name("speaker_tandy_two_saa1099");

} // namespace
