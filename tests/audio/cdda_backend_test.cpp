/*
 * Drives the common playback code of a CD audio source with a small in-memory disc whose samples
 * tell which sector and file they came from. Play, stop, resume and volume words go in through
 * process_event, a worker thread reads sectors ahead into a queue guarded by the source's lock,
 * and render mixes from that queue. Tests therefore wait until the expected sectors are queued
 * before they render, as the result would otherwise depend on thread timing. The last test plays
 * the silent disc in the same way.
 */
#include "audio/cdda_backend.h"
#include "audio/cdda_fake_backend.h"

#include "lib/exception.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>
#include <vector>

namespace {

// Two tracks in two files, then the lead-out at 20. Each frame carries its
// sector number on the left and the track's file number on the right.
class memory_backend_t : public cdda_backend_t {
public:
    // The list is loaded here because a virtual call from the base constructor would not reach
    // this class's override.
    explicit memory_backend_t(int failing = -1) : cdda_backend_t(nullptr), failing_sector(failing)
    {
        load_track_list();
    }
    // The worker calls this class's read_sector, so it has to end before the members and the
    // override go away; the base destructor would run too late for that.
    ~memory_backend_t() override { stop_worker(); }

    bool read_sector(uint8_t* buffer, const track_t& entry, uint32_t sector) override
    {
        // `sector` counts from the start of the track: sector 1 of track "b" is 10 + 1 = 11 on the
        // disc.
        const uint32_t absolute = entry.start + sector;
        ++reads;
        // The promise can be set only once, so a test may have the held sector read a single time.
        if (static_cast<int>(absolute) == held_sector) {
            held.set_value();
            release.wait();
        }
        // The check follows the count and the hold, so a failing read is still included in
        // `reads`.
        if (static_cast<int>(absolute) == failing_sector)
            throw zul::string_exception_t("damaged sector");
        const int16_t file = entry.path == "a" ? 1 : 2;
        for (uint32_t k = 0; k < sector_frames; ++k) {
            buffer[4 * k] = static_cast<uint8_t>(absolute);
            buffer[4 * k + 1] = static_cast<uint8_t>(absolute >> 8);
            buffer[4 * k + 2] = static_cast<uint8_t>(file);
            buffer[4 * k + 3] = 0;
        }
        return true;
    }
    std::atomic<int> reads{0};
    // A read of this sector waits for `release` once it has set `held`.
    int held_sector = -1;
    std::promise<void> held;
    std::shared_future<void> release;

protected:
    void load_track_list() override
    {
        // Track "a" covers sectors 0 to 9 and "b" 10 to 19; the last entry has no file and only
        // marks where the disc ends.
        tracks.push_back({.start = 0, .offset = 0, .sector_bytes = sector_size, .path = "a"});
        tracks.push_back({.start = 10, .offset = 0, .sector_bytes = sector_size, .path = "b"});
        tracks.push_back({.start = 20, .offset = 0, .sector_bytes = sector_size, .path = {}});
    }

private:
    int failing_sector;
};

// Waits, boundedly, until `count` sectors are queued.
bool wait_for_sectors(cdda_backend_t& source, size_t count)
{
    // 3000 rounds of 10 ms give up after about 30 seconds.
    for (int k = 0; k < 3000; ++k) {
        {
            // The inner block drops the lock before the sleep, so the worker can add sectors in
            // the meantime.
            std::lock_guard guard(source.lock);
            if (source.sectors.size() >= count)
                return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// Left and right samples of one rendered frame per sector, as 16-bit values.
std::vector<std::pair<int, int>> render_sectors(cdda_backend_t& source, uint32_t count)
{
    std::vector<float> out(2 * cdda_backend_t::sector_frames * count, 0.0f);
    source.render(out.data(), cdda_backend_t::sector_frames * count, 1.0f);
    std::vector<std::pair<int, int>> values;
    for (uint32_t k = 0; k < count; ++k) {
        // Picks the last frame of sector k; for k = 0 and 588 frames a sector that is index 2 *
        // 587 = 1174.
        const float* frame = &out[2 * (k * cdda_backend_t::sector_frames + cdda_backend_t::sector_frames - 1)];
        // Scales back to 16 bits and rounds by adding a half, which is right only for values that
        // are not negative, as here.
        values.emplace_back(static_cast<int>(frame[0] * 32768.0f + 0.5f), static_cast<int>(frame[1] * 32768.0f + 0.5f));
    }
    return values;
}

TEST(cdda_backend, range_crosses_tracks_then_ends)
{
    memory_backend_t source;
    source.process_event(cdda_backend_t::play_word(8, 12));
    ASSERT_TRUE(wait_for_sectors(source, 4));
    // One sector more than the range holds: the end is exclusive, so 8 to 11 play, the fifth stays
    // silent, and the position rests on 11.
    const auto values = render_sectors(source, 5);
    const std::vector<std::pair<int, int>> expected = {{8, 1}, {9, 1}, {10, 2}, {11, 2}, {0, 0}};
    EXPECT_EQ(values, expected);
    EXPECT_FALSE(source.playing);
    EXPECT_EQ(source.position, 11u);
}

TEST(cdda_backend, stop_and_resume_continue_the_next_frame)
{
    memory_backend_t source;
    source.process_event(cdda_backend_t::play_word(0, 3));
    ASSERT_TRUE(wait_for_sectors(source, 3));
    std::vector<float> out(2 * 600, 0.0f);
    source.render(out.data(), 300, 1.0f);
    source.process_event(cdda_backend_t::ev_stop);
    source.render(out.data() + 600, 300, 1.0f);
    // Nothing was mixed while stopped, so the second half still holds the zero it was filled with.
    EXPECT_EQ(out[600], 0.0f);
    source.process_event(cdda_backend_t::ev_resume);
    source.render(out.data() + 600, 300, 1.0f);
    // 300 frames before the stop and 300 after the resume make 600, which is one sector of 588 and
    // 12 frames of the next. The stopped render counts for nothing.
    EXPECT_EQ(source.frame_index, 12u);
    EXPECT_EQ(source.position, 1u);
    // Resuming plays on from the queued sectors; reading them again would raise the count above 3.
    EXPECT_EQ(source.reads, 3);
}

TEST(cdda_backend, volume_per_channel)
{
    memory_backend_t source;
    source.process_event(cdda_backend_t::volume_word(0, 511));
    source.process_event(cdda_backend_t::play_word(5, 6));
    ASSERT_TRUE(wait_for_sectors(source, 1));
    const auto values = render_sectors(source, 1);
    EXPECT_EQ(values[0].first, 0);
    EXPECT_EQ(values[0].second, 2);  // 1 at 511/256
}

TEST(cdda_backend, empty_range_keeps_playing_and_mixes_nothing)
{
    memory_backend_t source;
    source.process_event(cdda_backend_t::play_word(4, 4));
    // Leaves the worker time to read something, should it wrongly take the empty range for a long
    // one.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    // Filled with 0.5 rather than zero, so that a render that overwrites the buffer instead of
    // adding to it would show.
    std::vector<float> out(2 * 10, 0.5f);
    source.render(out.data(), 10, 1.0f);
    EXPECT_EQ(out[0], 0.5f);
    EXPECT_TRUE(source.playing);
    EXPECT_EQ(source.reads, 0);
}

TEST(cdda_backend, read_ahead_stops_at_75_and_beyond_lead_out_is_silence)
{
    memory_backend_t source;
    source.process_event(cdda_backend_t::play_word(15, 200));
    ASSERT_TRUE(wait_for_sectors(source, 75));
    // 75 sectors are one second of sound. The pause would let a worker that does not stop there
    // queue more.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    {
        std::lock_guard guard(source.lock);
        EXPECT_EQ(source.sectors.size(), 75u);
    }
    EXPECT_EQ(source.reads, 5);  // 15-19; from the lead-out on, silence
}

TEST(cdda_backend, a_play_during_a_read_drops_the_old_sector)
{
    memory_backend_t source;
    // Declared after `source`, so it is destroyed first if an assertion returns early. A dropped
    // promise also makes the shared future ready, which lets the held worker finish and be
    // stopped.
    std::promise<void> release;
    source.held_sector = 5;
    source.release = release.get_future().share();
    std::future<void> held = source.held.get_future();
    source.process_event(cdda_backend_t::play_word(5, 8));
    ASSERT_EQ(held.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    // The audio thread starts another range while sector 5 is being read.
    source.process_event(cdda_backend_t::play_word(12, 14));
    release.set_value();
    ASSERT_TRUE(wait_for_sectors(source, 2));
    // Had sector 5 been queued after the new play, the first pair would be {5, 1}.
    const std::vector<std::pair<int, int>> expected = {{12, 2}, {13, 2}};
    EXPECT_EQ(render_sectors(source, 2), expected);
}

TEST(cdda_backend, throwing_read_leaves_the_worker_alive)
{
    memory_backend_t source(5);
    ::testing::internal::CaptureStderr();
    source.process_event(cdda_backend_t::play_word(4, 7));
    ASSERT_TRUE(wait_for_sectors(source, 3));
    const auto values = render_sectors(source, 3);
    // The damaged sector 5 keeps its place as silence, so sector 6 still comes third and the
    // timing of the range holds.
    EXPECT_EQ(values[1].first, 0);
    EXPECT_EQ(values[2].first, 6);
    EXPECT_FALSE(source.playing);
    // A later range still plays and ends.
    source.process_event(cdda_backend_t::play_word(5, 6));
    ASSERT_TRUE(wait_for_sectors(source, 1));
    render_sectors(source, 1);
    EXPECT_FALSE(source.playing);
    // The second range reads the damaged sector again, yet the message is expected only once.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "CD audio: damaged sector\n");
}

TEST(cdda_backend, fake_disc_is_silent_for_the_range)
{
    cdda_fake_backend_t source(nullptr);
    ASSERT_EQ(source.tracks.size(), 2u);
    // Disc times count from two seconds, or 150 sectors, before sector 0, so the second entry lies
    // at 70:00 in disc time, which is sector 314,850.
    EXPECT_EQ(source.tracks[1].start + 150, 70u * 60 * 75);
    source.process_event(cdda_backend_t::play_word(100, 102));
    ASSERT_TRUE(wait_for_sectors(source, 2));
    std::vector<float> out(2 * 3 * 588, 0.0f);
    source.render(out.data(), 3 * 588, 1.0f);
    EXPECT_FALSE(source.playing);
    for (float v : out)
        ASSERT_EQ(v, 0.0f);
}

} // namespace
