/*
 * Tests the generator that sits between the mixer and a CD audio source. Events are queued with a
 * time and reach the source only when frames are generated, so the generator answers questions
 * about playing and position from its queue. Its name doubles as a status line with track and
 * times, built from the source's track list under the source's lock. Small sources with fixed
 * lists and clocks set by hand make these results exact, and the last test builds the generator
 * inside a whole machine.
 */
#include "audio/cdda_generator.h"

#include "audio/audio_system.h"
#include "audio/cdda_fake_backend.h"
#include "fs/filesystem_ramfiles.h"
#include "tests/audio/cdda_sou_writer.h"
#include "tests/machine/machine_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <memory>
#include <thread>

namespace {

// A standing clock: events are all stamped 1234, which a later test finds again in
// last_event_time.
struct fake_clock_t final : audio_clock_t {
    uint64_t now() override { return 1234; }
    uint64_t ticks_per_second() override { return 44100000; }
};

// A disc whose tracks 2 and 3 start at 22,500 and 30,000.
class listed_backend_t : public cdda_backend_t {
public:
    listed_backend_t() : cdda_backend_t(nullptr) { load_track_list(); }
    ~listed_backend_t() override { stop_worker(); }
    // Never delivers sound; the status tests need only the track list and set the position
    // themselves.
    bool read_sector(uint8_t*, const track_t&, uint32_t) override { return false; }

protected:
    void load_track_list() override
    {
        for (uint32_t start : {0u, 22500u, 30000u, 50000u})
            tracks.push_back({.start = start, .offset = 0, .sector_bytes = sector_size, .path = {}});
    }
};

// A disc change that takes its time over the new list, holding the lock
// as every source does while its list is replaced.
class slow_reload_backend_t : public cdda_backend_t {
public:
    slow_reload_backend_t() : cdda_backend_t(nullptr) { load_track_list(); }
    ~slow_reload_backend_t() override { stop_worker(); }
    bool read_sector(uint8_t*, const track_t&, uint32_t) override { return false; }
    std::promise<void> replacing;

protected:
    void load_track_list() override
    {
        std::lock_guard guard(lock);
        tracks.clear();
        // The first load, from the constructor, passes without delay. Later ones signal and then
        // sleep with the list still empty, so a reader that ignores the lock would find no tracks.
        // The promise allows one such reload per object.
        if (loads++) {
            replacing.set_value();
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        for (uint32_t start : {0u, 22500u, 30000u})
            tracks.push_back({.start = start, .offset = 0, .sector_bytes = sector_size, .path = {}});
    }

private:
    int loads = 0;
};

struct cdda_generator_fixture : ::testing::Test {
    // Declared before the mixer, which is given a reference to it and so must be destroyed first.
    fake_clock_t clock;
    audio_system_t mixer{clock};
};

TEST_F(cdda_generator_fixture, queued_events_are_looked_ahead)
{
    cdda_generator_t cdda(mixer, std::make_unique<cdda_fake_backend_t>(nullptr), "Fake");
    EXPECT_EQ(cdda.name, "CDDA/Fake");
    // The generator enters itself into the mixer when it is built.
    EXPECT_EQ(mixer.generator_at(0), &cdda);
    cdda.queue_event(audio_event_t::volume_word(1.0f));
    // A volume event in the queue says nothing about playing, so the answer stays with the source,
    // which is idle at 0.
    EXPECT_FALSE(cdda.is_playing());
    EXPECT_EQ(cdda.play_position(), 0u);
    cdda.queue_event(cdda_backend_t::play_word(500, 600));
    EXPECT_TRUE(cdda.is_playing());
    EXPECT_EQ(cdda.play_position(), 500u);
    cdda.queue_event(cdda_backend_t::ev_stop);
    EXPECT_FALSE(cdda.is_playing());
    // A stop keeps the position of the play before it.
    EXPECT_EQ(cdda.play_position(), 500u);
    // The answers above came from the queue alone: no frame was generated, so the source has not
    // seen any of the events.
    EXPECT_FALSE(cdda.backend->playing);
}

// Volume, play and stop floods while the mixer does not pull, as with no
// sound card: the generator keeps about the last 0.2 s of them, the queue
// still tells the playing and the position they leave, and the levels reach
// the source once the mixer pulls.
TEST(cdda_generator, a_flood_of_settings_holds_a_steady_queue)
{
    struct set_clock_t final : audio_clock_t {
        uint64_t time = 1000;
        uint64_t now() override { return time; }
        uint64_t ticks_per_second() override { return 44100000; }
    } clock;
    audio_system_t mixer{clock};
    cdda_generator_t cdda(mixer, std::make_unique<cdda_fake_backend_t>(nullptr), "Fake");
    size_t most_held = 0;
    for (uint32_t k = 1; k <= 20000; ++k) {
        // 4410 ticks are 0.1 ms, so the 20,000 rounds span two seconds.
        clock.time += 4410;
        cdda.queue_event(cdda_backend_t::volume_word(uint16_t(k % 257), uint16_t(256 - k % 257)));
        // Each play starts one sector later, so the position tells which of them was the last to
        // count.
        cdda.queue_event(cdda_backend_t::play_word(k, 40000));
        if (k % 3)
            cdda.queue_event(k % 3 == 1 ? cdda_backend_t::ev_stop : cdda_backend_t::ev_resume);
        most_held = std::max(most_held, cdda.events.size());
    }
    // Two or three events a round make about 5,300 in 0.2 s, against some 53,000 if none were
    // dropped; the limit lies between the two.
    EXPECT_LT(most_held, 10000u);
    // 20,000 leaves 2 when divided by 3, so the last event is a resume and the disc counts as
    // playing.
    EXPECT_TRUE(cdda.is_playing());
    EXPECT_EQ(cdda.play_position(), 20000u);
    // About 0.23 s on, so that the events still held are due when the mixer pulls.
    clock.time += 10000000;
    std::vector<float> out(2 * 1024);
    for (int pull = 0; pull < 2; ++pull)
        mixer.pull(out.data(), 1024);
    // 20,000 % 257 is 211, which leaves 45 for the right side.
    EXPECT_EQ(cdda.backend->left_volume, 20000 % 257);
    EXPECT_EQ(cdda.backend->right_volume, 256 - 20000 % 257);
}

TEST_F(cdda_generator_fixture, status_names_track_and_times)
{
    cdda_generator_t cdda(mixer, std::make_unique<listed_backend_t>(), "CDImage");
    struct case_t {
        uint32_t position;
        const char* name;
    };
    // Track time counts from the track's start, disc time from two seconds before sector 0. Sector
    // 40,125 is 10,125 past track 3, or 135 s, and 535 + 2 = 537 s on the disc, shown as 8:57. The
    // lead-out is numbered like a track.
    const case_t cases[] = {
        {22500, "CDDA/CDImage - 02 0:00, abs 5:02"},
        {0, "CDDA/CDImage - 01 0:00, abs 0:02"},
        {30000 + 75 * 135, "CDDA/CDImage - 03 2:15, abs 8:57"},
        {50000, "CDDA/CDImage - 04 0:00, abs 11:08"},
    };
    float out[2] = {};
    for (const case_t& c : cases) {
        cdda.backend->playing = true;
        cdda.backend->position = c.position;
        cdda.generate_frames(out, 1, 1.0f);
        EXPECT_EQ(cdda.name, c.name);
    }
    EXPECT_EQ(cdda.last_event_time, 1234u);
    // Once playing ends, the track and times leave the name again.
    cdda.backend->playing = false;
    cdda.generate_frames(out, 1, 1.0f);
    EXPECT_EQ(cdda.name, "CDDA/CDImage");
}

TEST_F(cdda_generator_fixture, status_waits_for_a_disc_change)
{
    auto source = std::make_unique<slow_reload_backend_t>();
    // The future has to be taken before the source moves into the generator.
    std::future<void> replacing = source->replacing.get_future();
    cdda_generator_t cdda(mixer, std::move(source), "CDImage");
    // The emulation thread changes the disc while the audio thread renders.
    std::thread changer([&] { cdda.backend->reload(); });
    // Returns once the changer holds the lock and has emptied the list, so the generator below
    // meets the change halfway.
    replacing.wait();
    // Playing once the queued event is applied; the source has nothing to mix.
    cdda.queue_event(cdda_backend_t::play_word(22500, 23000));
    float out[2] = {};
    cdda.generate_frames(out, 1, 1.0f);
    changer.join();
    // The right track number means that the generator waited for the new list; the empty one has
    // no track 2.
    EXPECT_EQ(cdda.name, "CDDA/CDImage - 02 0:00, abs 5:02");
}

struct cdda_generator_machine : machine_test::machine_fixture_t {};

TEST_F(cdda_generator_machine, plays_the_drive_of_the_machine)
{
    auto tree = std::make_unique<filesystem_ramfiles_t>("disc");
    tree->add_file("CDDA.SOU", 0, 0, cdda_test::sou_one_track());
    drives.add_mount("D:\\", std::move(tree), 0, true);
    system_t& machine = make();
    // Counts generators by asking for one index after another until the mixer returns null.
    const auto count = [&] {
        uint32_t n = 0;
        while (machine.audio->generator_at(n))
            ++n;
        return n;
    };
    const uint32_t devices = count();
    const auto drive_source = [&](char drive) {
        return choose_cdda_backend(&machine, *machine.config->filesystems, *machine.host, drive);
    };
    {
        cdda_generator_t cdda(*machine.audio, drive_source('D'));
        EXPECT_EQ(cdda.name, "CDDA/CDDA.SOU");
        EXPECT_EQ(cdda.backend->tracks.size(), 3u);
        // A new generator goes behind the machine's own, so its index is the former count.
        EXPECT_EQ(machine.audio->generator_at(devices), &cdda);
        cdda_generator_t other(*machine.audio, drive_source('E'));
        EXPECT_EQ(other.name, "CDDA/Fake");
    }
    EXPECT_EQ(count(), devices);
}

} // namespace
