// Cost of one 1,024-frame buffer (23.2 ms of sound) for the square-wave
// generators: the speaker playing a tone, the Tandy chip with three tones and
// white noise, one SAA1099 with six channels, both noise generators and both
// envelopes running, and all of them mixed together with a few register
// writes per buffer, as a game's music driver makes them.

#include "audio/audio_clock.h"
#include "audio/audio_system.h"
#include "audio/saa1099.h"
#include "audio/speaker.h"
#include "audio/tandy_sound.h"

#include <benchmark/benchmark.h>

#include <initializer_list>
#include <utility>
#include <vector>

namespace {

constexpr uint32_t buffer_frames = 1024;

// Stands at 0: every pull renders from frame 0 and applies what was queued.
struct still_clock_t final : audio_clock_t {
    uint64_t now() override { return 0; }
    uint64_t ticks_per_second() override { return 44100000; }
};

void play_tone(speaker_generator_t& speaker) { speaker.queue_event(speaker_generator_t::event_word(1193, true)); }

void play_chord(tandy_generator_t& tandy)
{
    for (uint8_t b : {0x90, 0x81, 0x11, 0xB2, 0xA7, 0x0C, 0xD4, 0xCD, 0x05, 0xF0, 0xE4})
        tandy.queue_event(b);
}

void play_everything(saa1099_generator_t& chip)
{
    const std::pair<uint8_t, uint8_t> writes[] = {
        {0x1C, 0x01}, {0x00, 0xFF}, {0x01, 0xEE}, {0x02, 0xDD}, {0x03, 0xCC}, {0x04, 0xBB}, {0x05, 0xAA},
        {0x08, 0x10}, {0x09, 0x40}, {0x0A, 0x80}, {0x0B, 0xC0}, {0x0C, 0xE0}, {0x0D, 0xF0}, {0x10, 0x32},
        {0x11, 0x43}, {0x12, 0x54}, {0x14, 0x3F}, {0x15, 0x2D}, {0x16, 0x31}, {0x18, 0x8A}, {0x19, 0x86}};
    for (auto [reg, data] : writes)
        chip.queue_event(saa1099_generator_t::event_word(reg, data));
}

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
        // A note change on each device between buffers.
        speaker.queue_event(speaker_generator_t::event_word(1000u + note, true));
        tandy.queue_event(0x80 | (note & 0x0F));
        chip0.queue_event(saa1099_generator_t::event_word(0x08, note));
        chip1.queue_event(saa1099_generator_t::event_word(0x0B, note));
        ++note;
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
