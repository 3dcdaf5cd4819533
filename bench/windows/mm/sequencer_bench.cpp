// The MCI sequencer's tick on the timer thread: sixteen tracks of note
// messages, 3,072 events per second of music in all, played through in
// 10 ms passes into the MIDI parser, as the thread hands them to the
// generator. Reported per second of music; the budget is 2 ms.

#include "tests/lib/midi/smf_writer.h"

#include "audio/midi_parser.h"
#include "windows/mm/mci_device.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using namespace smf_writer;

constexpr uint64_t ticks_per_second = 1000000;
constexpr uint64_t pass = ticks_per_second / 100;
constexpr uint16_t tracks = 16;
// Division 480 at 120 bpm is 960 ticks per second: one event every 5 ticks
// on each track is 192 per second.
constexpr uint16_t division = 480;
constexpr uint32_t events_per_track = 192 * 60;

bytes_t song()
{
    bytes_t file = header(1, tracks, division);
    for (uint16_t channel = 0; channel < tracks; ++channel) {
        bytes_t events = {0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20};
        for (uint32_t event = 0; event < events_per_track; ++event)
            append(events, {0x05, uint8_t((event & 1 ? 0x80 : 0x90) | channel), uint8_t(40 + event % 40), 100});
        append(events, end_of_track);
        append(file, track(events));
    }
    return file;
}

void sequencer_tick(benchmark::State& state)
{
    windows::mci_sequencer_file_t device(u"C:\\SONG.MID");
    device.file_bytes = song();
    device.midi_file = std::make_unique<zul::midi::reader_t>(
        zul::safe_buffer_t(device.file_bytes.data(), device.file_bytes.size()));
    uint64_t queued = 0;
    midi_parser_t parser([&queued](uint64_t, std::vector<uint8_t>&&) { ++queued; });
    const windows::mci_sequencer_file_t::midi_sink_t sink = [&parser](midi_stream_t& stream) {
        while (parser.parse_stream(stream, 0)) {
        }
    };
    uint64_t now = 0;
    for (auto _ : state) {
        // One second of music, restarted when the song runs out.
        for (int step = 0; step < 100; ++step) {
            if (!device.playback) {
                device.playback = std::make_unique<windows::mci_sequencer_file_t::playback_t>(*device.midi_file);
                device.play_start = now;
            }
            uint64_t wake = UINT64_MAX;
            device.advance(now, ticks_per_second, wake, sink);
            now += pass;
        }
    }
    state.counters["events_per_second_of_music"] =
        benchmark::Counter(double(queued) / double(state.iterations()), benchmark::Counter::kDefaults);
}
BENCHMARK(sequencer_tick)->Unit(benchmark::kMillisecond);

} // namespace
