// The sequencer's file load, as the open job runs it on files of C:, and
// the timer thread's pass sending due events to the machine's MIDI
// generator.

#include "tests/lib/midi/smf_writer.h"
#include "tests/windows/mm/pitch.h"
#include "tests/windows/mm/recording_port.h"
#include "tests/windows/kernel/files_fixture.h"

#include "audio/devices/midi.h"
#include "audio/audio_system.h"
#include "audio/midi_backend.h"
#include "windows/mm/mci_device.h"

#include <gtest/gtest.h>

#include <mutex>

namespace windows_test {
namespace {

using namespace smf_writer;
using windows::mci_sequencer_file_t;

class mci_sequencer_test : public files_fixture_t {
protected:
    void SetUp() override
    {
        files_fixture_t::SetUp();
        // General MIDI through OPL, which queues for the audio thread.
        machine->midi = new midi_t(*machine, false);
    }
    uint32_t load(mci_sequencer_file_t& device, const char* name)
    {
        const std::string text(name);
        return process().mci_load_sequencer(device,
                                            process().full_dospath(zul::string_t<char16_t>(text.begin(), text.end())));
    }
    // A loaded device registered under `id`, playing from host time 0.
    mci_sequencer_file_t& playing(uint16_t id, const bytes_t& file)
    {
        write_file("SONG.MID", std::string(file.begin(), file.end()));
        auto device = std::make_unique<mci_sequencer_file_t>(u"C:\\SONG.MID");
        EXPECT_EQ(load(*device, "C:\\SONG.MID"), 0u);
        device->playback = std::make_unique<mci_sequencer_file_t::playback_t>(*device->midi_file);
        mci_sequencer_file_t& made = *device;
        process().mci_devices[id] = std::move(device);
        return made;
    }
    // The generator's queued words and payloads since the last take.
    std::vector<std::pair<uint64_t, bytes_t>> take()
    {
        midi_generator_t& generator = machine->midi->generator;
        const std::lock_guard<std::recursive_mutex> held(generator.lock);
        std::vector<std::pair<uint64_t, bytes_t>> taken;
        for (audio_event_t& event : generator.events)
            taken.emplace_back(event.word & 0xFFFFFF, std::move(event.payload));
        generator.events.clear();
        return taken;
    }
    uint64_t tick(uint64_t now)
    {
        uint64_t wake = UINT64_MAX;
        process().mci_sequencer_tick(now, 1000, wake);
        return wake;
    }
};

TEST_F(mci_sequencer_test, load_answers_275_for_no_bytes_and_296_for_a_bad_file)
{
    write_file("EMPTY.MID", "");
    write_file("SHORT.MID", "MTh");
    write_file("GAME\\SONG.MID", std::string(reinterpret_cast<const char*>(single_track({}).data()), 26));
    const struct {
        const char* name;
        uint32_t result;
    } cases[] = {{"C:\\EMPTY.MID", 275}, {"C:\\SHORT.MID", 296}, {"C:\\NONE.MID", 275}, {"SONG.MID", 0}};
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        mci_sequencer_file_t device(u"x");
        EXPECT_EQ(load(device, row.name), row.result);
        EXPECT_EQ(device.midi_file != nullptr, row.result == 0);
    }
}

TEST_F(mci_sequencer_test, tick_sends_every_playing_device_and_asks_for_the_next_event)
{
    mci_sequencer_file_t& first = playing(1000, single_track({0x00, 0x90, 60, 100, 0x60, 0x80, 60, 0}));
    mci_sequencer_file_t& idle = playing(1001, single_track({0x00, 0x91, 61, 100}));
    idle.playback.reset();
    EXPECT_EQ(tick(0), 1000u);
    EXPECT_EQ(take(), (std::vector<std::pair<uint64_t, bytes_t>>{{0x643C90, {}}}));
    EXPECT_EQ(tick(1000), UINT64_MAX);
    EXPECT_EQ(take(), (std::vector<std::pair<uint64_t, bytes_t>>{{0x003C80, {}}}));
    EXPECT_EQ(first.playback, nullptr);
}

TEST_F(mci_sequencer_test, a_sysex_reaches_the_generator_whole)
{
    // A Roland data set, which the parser leaves for the back end as one
    // message, then a note under it.
    playing(1000, single_track({0x00, 0xF0, 0x0A, 0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41, 0xF7,
                                0x00, 0x90, 60, 100}));
    tick(0);
    const auto sent = take();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].second, (bytes_t{0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41, 0xF7}));
    EXPECT_EQ(sent[1].first, 0x643C90u);
}

TEST_F(mci_sequencer_test, without_a_midi_device_playback_keeps_time)
{
    delete machine->midi;
    machine->midi = nullptr;
    mci_sequencer_file_t& device = playing(1000, single_track({0x00, 0x90, 60, 100, 0x60, 0x80, 60, 0}));
    EXPECT_EQ(tick(0), 1000u);
    EXPECT_TRUE(device.midi_out.bytes.empty());
    EXPECT_EQ(tick(1000), UINT64_MAX);
    EXPECT_EQ(device.playback, nullptr);
}

} // namespace
} // namespace windows_test

namespace windows_test {
namespace {

// In MT-32 mode on a back end that models the MT-32, a song's Roland data
// set reaches the patch memory: the SysEx must arrive whole.
TEST_F(mci_sequencer_test, an_mt32_data_set_in_a_song_changes_the_patch_memory)
{
    delete machine->midi;
    machine->midi = new midi_t(*machine, true);
    midi_parser_t& parser = machine->midi->generator.parser;
    parser.patches[0][0] = 0;
    parser.patches[0][1] = 0;
    // Patch 0 at 05 00 00: timbre group 1, timbre 12.
    playing(1000, single_track({0x00, 0xF0, 0x0B, 0x41, 0x10, 0x16, 0x12, 0x05, 0x00, 0x00, 0x01, 0x0C, 0x6E, 0xF7}));
    tick(0);
    const auto sent = take();
    if (machine->midi->generator.backend->mode == midi_backend_t::mode_mt32) {
        // The MT-32 itself takes the data set as it stands.
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].second.size(), 12u);
    } else {
        EXPECT_TRUE(sent.empty());
        EXPECT_EQ(parser.patches[0][0], 1);
        EXPECT_EQ(parser.patches[0][1], 12);
    }
}

} // namespace
} // namespace windows_test

namespace windows_test {
namespace {

// A4 played by the sequencer sounds at 440 Hz a second in, through the OPL
// back end and through a soundfont of a sampled sine: the period is found by
// autocorrelation of the left channel.
class sequencer_pitch_test : public mci_sequencer_test {
protected:
    double a4_hz(uint8_t program)
    {
        constexpr uint64_t tps = machine_test::fake_host_t::tps;
        constexpr uint32_t rate = audio_system_t::output_rate;
        space_host.time = tps;
        pull_left(*machine->audio, space_host.time, tps, 1024);
        mci_sequencer_file_t& song = playing(1000, single_track({0x00, 0xC0, program, 0x00, 0x90, 69, 127}));
        song.play_start = space_host.time;
        uint64_t wake = UINT64_MAX;
        process().mci_sequencer_tick(space_host.time, tps, wake);
        // 4,096 frames from 1 s on, lags of 50 to 200 frames (220 to 882 Hz).
        return strongest_frequency(pull_left(*machine->audio, space_host.time, tps, rate * 11 / 10), rate, 4096, 50,
                                   200, rate);
    }
};

// A host MIDI port in MT-32 mode gets the file's messages as they stand,
// the data set whole, at once from the timer thread's pass.
TEST_F(mci_sequencer_test, a_host_port_receives_the_files_messages_and_its_data_set_whole)
{
    delete machine->midi;
    machine->midi = new midi_t(*machine, true);
    const auto sent = record_host_port(*machine);
    const bytes_t data_set{0xF0, 0x41, 0x10, 0x16, 0x12, 0x05, 0x00, 0x00, 0x01, 0x0C, 0x6E, 0xF7};
    playing(1000, single_track({0x00, 0xC1, 0x05, 0x00, 0xF0, 0x0B, 0x41, 0x10, 0x16, 0x12, 0x05, 0x00, 0x00, 0x01,
                                0x0C, 0x6E, 0xF7, 0x00, 0x91, 60, 100, 0x60, 0x81, 60, 0}));
    tick(0);
    tick(1000);
    EXPECT_EQ(*sent, (std::vector<bytes_t>{{0xC1, 0x05}, data_set, {0x91, 60, 100}, {0x81, 60, 0}}));
}

TEST_F(sequencer_pitch_test, a4_through_opl_sounds_at_440_hz)
{
    ASSERT_EQ(machine->midi->generator.backend->name, "oplmidi");
    EXPECT_NEAR(a4_hz(0), 440.0, 4.4);
}

TEST_F(sequencer_pitch_test, a4_through_a_soundfont_sounds_at_440_hz)
{
    use_sine_font(*machine);
    EXPECT_NEAR(a4_hz(1), 440.0, 4.4);
}

} // namespace
} // namespace windows_test
