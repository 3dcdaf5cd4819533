// The mixer's worst case per 1,024-frame buffer (23.2 ms of sound): the
// Sound Blaster 16 with all 18 two-operator OPL3 channels keyed and its DSP
// streaming 16-bit stereo at 22,050 Hz in the card's 256-unit chunks, beside
// the PC speaker, the Tandy chip, both SAA1099 of the CMS card and Ogg
// Vorbis CD audio, each changing a note between buffers. The CD source
// decodes on its own worker; the untimed wait before each pull lets it keep
// the pace of real playing instead of the benchmark's. Besides the mean, every pull is timed on
// its own: p50, p99 and max are reported in milliseconds beside the budget
// of one buffer, and `max_of_budget` is the worst pull's share of it.

#include "audio/audio_system.h"
#include "audio/cdda_generator.h"
#include "audio/cdda_ogg_vorbis_backend.h"
#include "audio/digital_generator.h"
#include "audio/sblaster_generator.h"
#include "bench/audio/psg/psg_programs.h"
#include "fs/filesystem_collection.h"
#include "fs/filesystem_ramfiles.h"
#include "tests/audio/cdda_ogg_writer.h"
#include "tests/audio/wave_probe.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace {

constexpr uint32_t buffer_frames = 1024;
constexpr double budget_ms = 1000.0 * buffer_frames / audio_system_t::output_rate;
constexpr uint32_t dsp_rate = 22050;
// One DMA chunk: 256 units of 16 bits, 128 stereo frames.
constexpr uint32_t chunk_bytes = 512;
constexpr uint8_t dsp_format = pcm_block_t::stereo | pcm_block_t::sixteen_bit | pcm_block_t::is_signed;

void opl3(sblaster_generator_t& card, bool bank1, uint8_t reg, uint8_t data)
{
    card.queue_event(uint64_t{reg} << 8 | data | (bank1 ? sblaster_generator_t::bank1 : 0));
}

// Nine channels per bank, every operator audible, each on its own pitch.
void key_all_channels(sblaster_generator_t& card)
{
    opl3(card, true, 0x05, 0x01);
    static constexpr uint8_t first_operator[9] = {0x00, 0x01, 0x02, 0x08, 0x09, 0x0A, 0x10, 0x11, 0x12};
    for (bool bank1 : {false, true}) {
        for (uint8_t channel = 0; channel < 9; ++channel) {
            for (uint8_t op : {first_operator[channel], uint8_t(first_operator[channel] + 3)}) {
                opl3(card, bank1, 0x20 + op, 0x21);
                opl3(card, bank1, 0x40 + op, 0x10);
                opl3(card, bank1, 0x60 + op, 0xF2);
                opl3(card, bank1, 0x80 + op, 0x24);
                opl3(card, bank1, 0xE0 + op, channel & 3);
            }
            opl3(card, bank1, 0xC0 + channel, 0x3E);
            opl3(card, bank1, 0xA0 + channel, uint8_t(0x40 + 17 * channel));
            opl3(card, bank1, 0xB0 + channel, 0x31);
        }
    }
}

void queue_chunk(digital_generator_t& digital, std::vector<uint8_t>& ramp)
{
    digital.queue_event_data(digital_generator_t::block_word(dsp_format, dsp_rate), ramp.data(), chunk_bytes);
}

void play_psg(speaker_generator_t& speaker, tandy_generator_t& tandy, saa1099_generator_t& chip0,
              saa1099_generator_t& chip1)
{
    psg_programs::play_tone(speaker);
    psg_programs::play_chord(tandy);
    psg_programs::play_everything(chip0);
    psg_programs::play_everything(chip1);
}

// Ten seconds of a two-tone track as the disc's track 2.
std::unique_ptr<cdda_backend_t> ogg_disc(filesystem_collection_t& drives)
{
    auto disc = std::make_unique<filesystem_ramfiles_t>("disc");
    disc->add_file("~OGGMUSIC", filesystem_base_t::ATTRIB_DIRECTORY, 0, {});
    dospath_t track("~OGGMUSIC");
    track.append("TRACK02.OGG");
    disc->add_file(track, filesystem_base_t::ATTRIB_ARCHIVE, 0, cdda_test::write_ogg({.seconds = 10.0}));
    drives.add_mount("D:\\", std::move(disc), 0, true);
    return std::make_unique<cdda_ogg_vorbis_backend_t>(nullptr, drives, "D:\\~OGGMUSIC");
}

constexpr uint32_t ogg_first = cdda_ogg_vorbis_backend_t::first_track_start, ogg_end = ogg_first + 10 * 75;

// Until the worker holds the sectors of the next buffer; starts the track
// again once it has played.
void wait_for_cd(cdda_generator_t& cd)
{
    cdda_backend_t& source = *cd.backend;
    // Between pulls the benchmark stands in for the audio thread.
    if (!source.playing)
        source.process_event(cdda_backend_t::play_word(ogg_first, ogg_end));
    for (int waits = 0; waits < 5000; ++waits) {
        {
            std::lock_guard guard(source.lock);
            if (source.sectors.size() >= 2 || source.next_sector == source.end_sector)
                return;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
}

double percentile(std::vector<double>& sorted, double fraction)
{
    if (sorted.empty())
        return 0;
    return sorted[std::min(sorted.size() - 1, static_cast<size_t>(fraction * double(sorted.size())))];
}

void worst_case(benchmark::State& state)
{
    wave_probe::still_clock_t clock;
    audio_system_t mixer(clock);
    sblaster_generator_t card(mixer);
    speaker_generator_t speaker(mixer);
    tandy_generator_t tandy(mixer);
    saa1099_generator_t chip0(mixer), chip1(mixer);
    filesystem_collection_t drives;
    cdda_generator_t cd(mixer, ogg_disc(drives), "Ogg");
    key_all_channels(card);
    play_psg(speaker, tandy, chip0, chip1);

    std::vector<uint8_t> ramp(chunk_bytes);
    for (uint32_t i = 0; i < chunk_bytes; ++i)
        ramp[i] = static_cast<uint8_t>(i * 7);
    // Past the pre-buffer before the first timed pull.
    for (int i = 0; i < 8; ++i)
        queue_chunk(card.digital, ramp);

    std::vector<float> out(2 * buffer_frames);
    std::vector<double> pulls;
    uint8_t note = 0;
    for (auto _ : state) {
        // What the emulation thread queues during one buffer: four DMA
        // chunks (the buffer's 512 frames) and a note change on each device.
        for (int i = 0; i < 4; ++i)
            queue_chunk(card.digital, ramp);
        opl3(card, note & 1, 0xA0 + note % 9, note);
        psg_programs::change_notes(speaker, tandy, chip0, chip1, note);
        ++note;
        state.PauseTiming();
        wait_for_cd(cd);
        state.ResumeTiming();

        const auto start = std::chrono::steady_clock::now();
        mixer.pull(out.data(), buffer_frames);
        const auto end = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(out.data());
        pulls.push_back(std::chrono::duration<double, std::milli>(end - start).count());
    }
    std::sort(pulls.begin(), pulls.end());
    const double max = pulls.empty() ? 0 : pulls.back();
    state.counters["p50_ms"] = percentile(pulls, 0.50);
    state.counters["p99_ms"] = percentile(pulls, 0.99);
    state.counters["max_ms"] = max;
    state.counters["budget_ms"] = budget_ms;
    state.counters["max_of_budget"] = max / budget_ms;
    state.SetItemsProcessed(state.iterations() * buffer_frames);
}

BENCHMARK(worst_case)->Name("sb16_opl3_18_digital_22k_stereo_speaker_tandy_cms_ogg_cd")->Unit(benchmark::kMillisecond);

} // namespace
