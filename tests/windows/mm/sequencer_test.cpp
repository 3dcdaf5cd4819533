#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "tests/lib/midi/smf_writer.h"
#include "windows/mm/mci_device.h"

namespace {

using namespace smf_writer;
using windows::mci_sequencer_file_t;

// A sequencer playing `file` from host time 0 on a clock of `rate` ticks
// per second, with every byte it sends kept in order.
struct player_t {
    explicit player_t(bytes_t file, uint64_t rate = 1000) : device(u"C:\\SONG.MID"), rate(rate)
    {
        device.file_bytes = std::move(file);
        device.midi_file = std::make_unique<zul::midi::reader_t>(
            zul::safe_buffer_t(device.file_bytes.data(), device.file_bytes.size()));
        device.playback = std::make_unique<mci_sequencer_file_t::playback_t>(*device.midi_file);
    }

    // The bytes sent by host time `now`, and the wake asked for.
    bytes_t at(uint64_t now)
    {
        const size_t before = sent.size();
        next_wake = UINT64_MAX;
        device.advance(now, rate, next_wake, [this](midi_stream_t& queue) {
            sent.insert(sent.end(), queue.bytes.begin(), queue.bytes.end());
            queue.bytes.clear();
            queue.sysex_scanned = 0;
        });
        return bytes_t(sent.begin() + ptrdiff_t(before), sent.end());
    }

    mci_sequencer_file_t device;
    uint64_t rate;
    uint64_t next_wake = UINT64_MAX;
    bytes_t sent;
};

TEST(Sequencer, PlaysAtSixtyBeatsUntilATempoEvent)
{
    player_t player(single_track({0x00, 0x90, 60, 100,               // tick 0
                                  0x60, 0x80, 60, 0,                 // tick 96: 1 s
                                  0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20,
                                  0x60, 0x90, 62, 100}));            // tick 192: 1.5 s
    EXPECT_EQ(player.at(0), (bytes_t{0x90, 60, 100}));
    EXPECT_EQ(player.next_wake, 1000u);
    EXPECT_TRUE(player.at(999).empty());
    EXPECT_EQ(player.at(1000), (bytes_t{0x80, 60, 0}));
    EXPECT_EQ(player.next_wake, 1500u);
    EXPECT_EQ(player.at(1500), (bytes_t{0x90, 62, 100}));
    // The end sends nothing and leaves the device idle.
    EXPECT_TRUE(player.at(1500).empty());
    EXPECT_EQ(player.device.playback, nullptr);
}

TEST(Sequencer, SendsOneTickTrackByTrackAndBurstsWhenLate)
{
    bytes_t file = header(1, 2, 96);
    append(file, track({0x60, 0x91, 1, 1, 0x60, 0x91, 3, 3, 0x00, 0xFF, 0x2F, 0x00}));
    append(file, track({0x60, 0x92, 2, 2, 0x30, 0xC2, 5, 0x00, 0xFF, 0x2F, 0x00}));
    player_t player(file);
    // A 3 s stall: everything due goes out at once, in time order.
    EXPECT_EQ(player.at(3000), (bytes_t{0x91, 1, 1, 0x92, 2, 2, 0xC2, 5, 0x91, 3, 3}));
    EXPECT_EQ(player.device.playback, nullptr);
}

TEST(Sequencer, SendsSysExWhole)
{
    player_t player(single_track({0x00, 0xF0, 0x05, 0x41, 0x10, 0x16, 0x12, 0xF7,
                                  0x00, 0xF7, 0x02, 0xAA, 0xBB}));
    EXPECT_EQ(player.at(0), (bytes_t{0xF0, 0x41, 0x10, 0x16, 0x12, 0xF7, 0xAA, 0xBB}));
}

TEST(Sequencer, KeepsTimePastFiveHours)
{
    // Division 1 at 60 bpm: tick 21,600 is 6 hours in; at 10^9 host ticks
    // per second the elapsed microseconds pass 64 bits on the way.
    player_t player(single_track({0x81, 0xA8, 0x60, 0x90, 60, 100}, 1), 1000000000);
    const uint64_t six_hours = 21600ull * 1000000000ull;
    EXPECT_TRUE(player.at(six_hours - 1000000000).empty());
    EXPECT_EQ(player.next_wake, six_hours);
    EXPECT_EQ(player.at(six_hours), (bytes_t{0x90, 60, 100}));
}

TEST(Sequencer, WithoutAMidiDeviceKeepsTimeButSendsNothing)
{
    player_t player(single_track({0x00, 0x90, 60, 100, 0x60, 0x80, 60, 0}));
    uint64_t wake = UINT64_MAX;
    player.device.advance(0, 1000, wake, nullptr);
    EXPECT_EQ(wake, 1000u);
    EXPECT_TRUE(player.device.midi_out.bytes.empty());
}

} // namespace
