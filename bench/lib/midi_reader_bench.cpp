// Reading a 1 MiB Standard MIDI File of 16 tracks: the header checked and
// every track scanned for its names, signatures and length, as an MCI open
// does before play. The budget is 10 ms.

#include "tests/lib/midi/smf_writer.h"

#include "lib/midi/reader.h"

#include <benchmark/benchmark.h>

namespace {

using namespace smf_writer;

bytes_t big_song()
{
    constexpr uint16_t tracks = 16;
    // Four-byte note events: 16,384 of them make 64 KiB a track.
    constexpr uint32_t events = 16384;
    bytes_t file = header(1, tracks, 480);
    for (uint16_t channel = 0; channel < tracks; ++channel) {
        bytes_t body = {0x00, 0xFF, 0x03, 0x04, 'S', 'o', 'n', 'g', 0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20};
        body.reserve(4 * events + 32);
        for (uint32_t event = 0; event < events; ++event)
            append(body, {0x05, uint8_t((event & 1 ? 0x80 : 0x90) | channel), uint8_t(40 + event % 40), 100});
        append(body, end_of_track);
        append(file, track(body));
    }
    return file;
}

void midi_reader_load(benchmark::State& state)
{
    const bytes_t file = big_song();
    for (auto _ : state) {
        zul::midi::reader_t reader(zul::safe_buffer_t(file.data(), file.size()));
        benchmark::DoNotOptimize(reader.tracks.size());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file.size()));
}
BENCHMARK(midi_reader_load)->Unit(benchmark::kMillisecond);

} // namespace
