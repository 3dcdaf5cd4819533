// The DirectSound engine and its interfaces: what the streaming step queues
// on the stepped clock, the cursors, notifications, gains, the generator
// pool, and the refusals that keep a game from using what was never made.

#include "tests/windows/mm/mm_fixture.h"

#include "audio/audio_system.h"
#include "windows/mm/directsound.h"
#include "windows/mm/ds_buffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>

namespace windows_test {
namespace {

using windows::directsound_t;
using windows::ds_buffer_t;

// Ticks of the stepped clock in one second, so a span of frames at some rate lasts frames * tps /
// rate ticks.
constexpr uint64_t tps = machine_test::fake_host_t::tps;
constexpr uint32_t e_invalidarg = 0x80070057;
constexpr uint32_t dserr_badformat = 0x88780064;
constexpr uint32_t e_outofmemory = 0x8007000E;
constexpr uint32_t e_nointerface = 0x80004002;
constexpr uint32_t dsblock_fromwritecursor = 1;
constexpr uint32_t dsblock_entirebuffer = 2;

// The low byte tells queued words apart: 6 marks gains, with the left one from bit 40 and the
// right one from bit 16. A gain of 32768 leaves the samples at full level.
uint64_t gains(uint64_t left, uint64_t right) { return left << 40 | right << 16 | 6; }
// A sample block has 0 in its low byte, then the format code, then the rate from bit 16. The tests
// meet code 0 for 8-bit mono and code 7 for 16-bit stereo.
uint64_t block(uint32_t rate, uint8_t code) { return uint64_t(rate) << 16 | uint64_t(code) << 8; }

class directsound_test : public mm_fixture_t {
protected:
    windows_process_t& p() { return process(); }

    // The ASSERT stops the test before its body runs if no DirectSound object could be made, so
    // the tests can use `ds` without checking it.
    void SetUp() override
    {
        mm_fixture_t::SetUp();
        ASSERT_EQ(p().DirectSoundCreate(0, at(0x10), 0), 0u);
        ds = read32(at(0x10));
    }

    // A secondary buffer's interface pointer, or 0 with `result` the failure.
    uint32_t create(uint32_t length, uint16_t channels, uint32_t rate, uint16_t bits, uint32_t flags = 0,
                    uint32_t size = 20)
    {
        // The description takes 36 bytes from 0x40 and so ends at 0x64, clear of the format at
        // 0x68. Its size field is a parameter of its own, which lets a test claim a size other
        // than the bytes really there.
        const uint32_t description = at(0x40);
        put_format(at(0x68), channels, rate, bits);
        std::memset(host(description), 0, 36);
        write32(description, size);
        write32(description + 4, flags);
        write32(description + 8, length);
        write32(description + 16, at(0x68));
        // Cleared first, so that a refused call reads back as 0 and not as the pointer an earlier
        // create left here.
        write32(at(0x20), 0);
        result = p().IDS_CreateSoundBuffer(ds, description, at(0x20), 0);
        return read32(at(0x20));
    }
    ds_buffer_t& buffer(uint32_t self)
    {
        // Goes from the guest's interface pointer to its handle and from there to the host object.
        // The cast checks no type, so pass only pointers to buffers.
        auto* const object = static_cast<ds_buffer_t*>(table().lookup(p().com_object_handle(self)));
        // Throws because an ASSERT cannot be used in a function that returns a value. The message
        // carries the last create's result, the likeliest reason for a pointer of 0.
        if (!object)
            throw std::runtime_error("no buffer behind the pointer, result " + std::to_string(result));
        return *object;
    }
    directsound_t& object() { return *static_cast<directsound_t*>(table().lookup(p().com_object_handle(ds))); }
    // Slots are numbered in the order the pool grew, and `at` throws for a slot that no Play has
    // needed yet. The lookup goes through `ds`, so this works only while that object is alive.
    digital_generator_t& generator(uint32_t slot) { return *object().generators.at(slot).generator; }
    // Guest bytes of the buffer's memory, each its offset's low byte.
    void fill_ramp(uint32_t self)
    {
        ds_buffer_t& b = buffer(self);
        std::vector<uint8_t> bytes(b.length());
        for (size_t index = 0; index < bytes.size(); ++index)
            bytes[index] = uint8_t(index);
        // With the ramp in place, a block's first payload byte tells which offset it was read
        // from, modulo 256.
        cpu().memory_write_block(b.address(), bytes.data(), uint32_t(bytes.size()), false);
    }
    // Moves the clock so that a buffer started now at `rate` stands at
    // exactly `frames` frames.
    void advance_frames(uint64_t frames, uint32_t rate) { advance_ticks((frames * tps + rate - 1) / rate); }
    // The play clock at `frames` frames, as if the buffer had played so long.
    void set_clock(ds_buffer_t& b, uint64_t frames)
    {
        // Moves the start into the past and leaves the clock itself alone, so other buffers are
        // not disturbed. `position` is not touched: a test that wants the two to agree must set
        // both.
        b.start_time = now() - (frames * tps + b.frequency() - 1) / b.frequency();
    }
    std::vector<uint32_t> block_sizes(const std::vector<queued_t>& events)
    {
        std::vector<uint32_t> sizes;
        // Keeps the payload sizes in queue order and skips the words for gains and for starting or
        // ending, whose low byte is not 0.
        for (const queued_t& event : events)
            if ((event.word & 0xFF) == 0)
                sizes.push_back(uint32_t(event.payload.size()));
        return sizes;
    }

    uint32_t ds = 0;
    // The code the last create() returned. Calls made directly on the process do not change it.
    uint32_t result = 0;
};

TEST_F(directsound_test, lead_is_a_twenty_fifth_of_a_second)
{
    const struct {
        uint16_t channels;
        uint32_t rate;
        uint16_t bits;
        // In bytes, not frames: 44100 / 25 is 1764 frames, and at 4 bytes a frame that makes 7056.
        uint32_t lead;
    } cases[] = {{2, 44100, 16, 7056}, {1, 22050, 8, 882}, {1, 11025, 8, 441}};
    for (const auto& row : cases) {
        SCOPED_TRACE(row.rate);
        EXPECT_EQ(buffer(create(20000, row.channels, row.rate, row.bits)).lead, row.lead);
    }
}

TEST_F(directsound_test, play_queues_one_lead_then_what_comes_due)
{
    const uint32_t self = create(20000, 1, 22050, 8);
    fill_ramp(self);
    ds_buffer_t& b = buffer(self);
    EXPECT_EQ(p().IDSB_Play(self, 0, 0, 1), 0u);
    std::vector<queued_t> events = take(generator(0));
    // The order matters to the generator's reader: the gains come first, then the start word 3,
    // then the samples, so nothing is heard at an old level.
    EXPECT_EQ(words(events), (std::vector<uint64_t>{gains(32768, 32768), 3, block(22050, 0)}));
    EXPECT_EQ(events[2].payload.size(), 882u);
    EXPECT_EQ(events[2].payload[1], 1);
    // A tick queues nothing before 128 bytes are due.
    advance_frames(127, 22050);
    audio_tick();
    EXPECT_TRUE(take(generator(0)).empty());
    // 127 bytes were due and none were taken, so the position still stands at the first lead. The
    // bytes are held over, not lost.
    EXPECT_EQ(b.position, 882u);
    // One more frame, with a tick added against the division's truncation, brings the due bytes to
    // exactly 128, and they go out as one block from offset 882.
    advance_ticks(tps / 22050 + 1);
    audio_tick();
    events = take(generator(0));
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].payload.size(), 128u);
    EXPECT_EQ(events[0].payload[0], uint8_t(882));
}

TEST_F(directsound_test, wrap_splits_the_block_and_signals_what_it_passes)
{
    const uint32_t self = create(1000, 1, 22050, 8);
    fill_ramp(self);
    ds_buffer_t& b = buffer(self);
    p().IDSB_Play(self, 0, 0, 1);
    take(generator(0));
    const uint32_t offsets[] = {950, 0, 0xFFFFFFFF, 100, 900};
    std::vector<uint32_t> events;
    // Put straight into the list after Play, so that the first lead's pass over the buffer cannot
    // signal them.
    for (const uint32_t offset : offsets)
        b.notifications.push_back({offset, events.emplace_back(make_event())});
    // The step queues up to the clock plus one lead. With the clock at 1200 - 882 = 318 frames the
    // target is 1200, so 300 bytes are due from 900: 100 up to the end of the buffer and 200 from
    // its start.
    b.position = 900;
    set_clock(b, 1200 - b.lead);
    audio_tick();
    const std::vector<queued_t> queued = take(generator(0));
    EXPECT_EQ(block_sizes(queued), (std::vector<uint32_t>{100, 200}));
    EXPECT_EQ(queued[0].payload[0], uint8_t(900));
    EXPECT_EQ(queued[1].payload[0], 0);
    // 950 lies before the wrap, 0 on it and 100 after it. 0xFFFFFFFF is no offset in the buffer,
    // yet it is signalled as well when a looping buffer passes its end. 900 is where the span
    // begins and counts as already passed.
    const bool expected[] = {true, true, true, true, false};
    for (size_t index = 0; index < events.size(); ++index) {
        SCOPED_TRACE(offsets[index]);
        EXPECT_EQ(was_set(events[index]), expected[index]);
    }
    // The position counts on past the length and is not folded back to 200, so it can be compared
    // directly with the clock.
    EXPECT_EQ(b.position, 1200u);
}

TEST_F(directsound_test, short_buffers_loop_or_end_in_one_step)
{
    const uint32_t looping = create(500, 2, 44100, 16);
    p().IDSB_Play(looping, 0, 0, 1);
    // The lead of 7056 bytes is longer than the buffer, so one step goes round it 14 times and
    // then takes the last 56 bytes: 14 * 500 + 56.
    std::vector<uint32_t> expected(14, 500);
    expected.push_back(56);
    EXPECT_EQ(block_sizes(take(generator(0))), expected);

    const uint32_t once = create(500, 1, 22050, 8);
    p().IDSB_Play(once, 0, 0, 0);
    // Without the loop flag the 500 bytes fit inside the lead of 882, so Play queues the whole
    // sound and the end word 4 in one go. It uses slot 1 because the looping buffer still holds
    // slot 0.
    EXPECT_EQ(words(take(generator(1))), (std::vector<uint64_t>{gains(32768, 32768), 3, block(22050, 0), 4}));
    ds_buffer_t& b = buffer(once);
    // The buffer lets go of its generator as soon as the last byte is queued, before any of it has
    // had time to play. `position` stays at the end while the cursor reads 0.
    EXPECT_EQ(b.generator, nullptr);
    EXPECT_EQ(b.position, 500u);
    EXPECT_EQ(b.play_cursor(), 0u);
    // The next Play starts again at 0, on the slot the end freed.
    p().IDSB_Play(once, 0, 0, 0);
    EXPECT_EQ(block_sizes(take(generator(1))), (std::vector<uint32_t>{500}));
    EXPECT_EQ(object().generators.size(), 2u);
}

TEST_F(directsound_test, stop_keeps_the_cursor_for_the_next_play)
{
    const uint32_t self = create(40000, 2, 44100, 16);
    fill_ramp(self);
    ds_buffer_t& b = buffer(self);
    p().IDSB_Play(self, 0, 0, 1);
    advance_frames(750, 44100);
    // 750 frames of 4 bytes each.
    EXPECT_EQ(b.play_cursor(), 3000u);
    take(generator(0));
    EXPECT_EQ(p().IDSB_Stop(self), 0u);
    // Stopping queues word 5, unlike the word 4 of a sound that runs out.
    EXPECT_EQ(words(take(generator(0))), (std::vector<uint64_t>{5}));
    // Play had queued up to 7056. Stop pulls the position back to what the clock says was played,
    // so that the next Play repeats the bytes that were queued but not yet due.
    EXPECT_EQ(b.position, 3000u);
    p().IDSB_Play(self, 0, 0, 1);
    // The floor is the lowest frame the cursor may report. Restarting from a truncated tick count
    // can put the clock a fraction below frame 750, and the floor hides that from the game.
    EXPECT_EQ(b.floor_frame, 750);
    EXPECT_EQ(b.play_cursor(), 3000u);
    const std::vector<queued_t> events = take(generator(0));
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[2].payload[0], uint8_t(3000));
    // One lead, less the frame the clock's truncated restart loses.
    EXPECT_NEAR(double(events[2].payload.size()), 7056.0, 4.0);
}

TEST_F(directsound_test, set_position_zero_moves_the_clock_back_one_lead)
{
    const uint32_t self = create(10000, 2, 44100, 16);
    ds_buffer_t& b = buffer(self);
    p().IDSB_Play(self, 0, 0, 1);
    take(generator(0));
    EXPECT_EQ(p().IDSB_SetCurrentPosition(self, 0), 0u);
    // Seeking to 0 while playing moves on to the start of the next lap, at 10000, so the position
    // still does not run backwards.
    EXPECT_EQ(b.position, 10000u);
    EXPECT_EQ(b.floor_frame, 2500);
    // The next byte to queue is frame 2500 and the lead is 1764 frames, so the clock is set to
    // 2500 - 1764 = 736. Clock plus lead then equals the position, and the next tick owes only the
    // time that has passed since.
    EXPECT_EQ(b.start_time, now() - 736 * tps / 44100);
    EXPECT_EQ(b.play_cursor(), 0u);
    advance_frames(100, 44100);
    audio_tick();
    const std::vector<queued_t> events = take(generator(0));
    ASSERT_EQ(events.size(), 1u);
    // 100 frames of 4 bytes, give or take one frame for the truncated start time.
    EXPECT_NEAR(double(events[0].payload.size()), 400.0, 4.0);
    EXPECT_EQ(events[0].payload[0], 0);
    // The clock now stands near frame 836, still below the floor of 2500, so the cursor waits at
    // 2500, which is offset 0, until the clock catches up.
    EXPECT_EQ(b.play_cursor(), 0u);
}

TEST_F(directsound_test, volume_and_pan_become_gains)
{
    const uint32_t self = create(20000, 2, 44100, 16);
    p().IDSB_Play(self, 0, 0, 1);
    take(generator(0));
    const struct {
        int32_t volume;
        int32_t pan;
        uint64_t left;
        uint64_t right;
    } cases[] = {{0, 0, 32768, 32768},       {-1000, 0, 16384, 16384},   {0, 1000, 16384, 32768},
                 {0, -10000, 32768, 32},     {-1000, 1000, 8192, 16384}, {500, 0, 32768, 32768},
                 {INT32_MIN, INT32_MAX, 0, 0}};
    for (const auto& row : cases) {
        SCOPED_TRACE(row.volume);
        p().IDSB_SetVolume(self, uint32_t(row.volume));
        p().IDSB_SetPan(self, uint32_t(row.pan));
        const std::vector<uint64_t> queued = words(take(generator(0)));
        // One gains word for each of the two calls, even where the value is unchanged. Only the
        // second word reflects both settings, which is why it is the one compared.
        ASSERT_EQ(queued.size(), 2u);
        EXPECT_EQ(queued[1], gains(row.left, row.right));
    }
    // Stopped, the values wait for the next Play.
    p().IDSB_Stop(self);
    take(generator(0));
    EXPECT_EQ(p().IDSB_SetVolume(self, uint32_t(-10000)), 0u);
    EXPECT_TRUE(take(generator(0)).empty());
    EXPECT_EQ(p().IDSB_GetVolume(self, at(0x30)), 0u);
    EXPECT_EQ(int32_t(read32(at(0x30))), -10000);
}

TEST_F(directsound_test, pool_reuses_free_slots)
{
    const uint32_t first = create(20000, 1, 22050, 8);
    const uint32_t second = create(20000, 1, 22050, 8);
    p().IDSB_Play(first, 0, 0, 1);
    p().IDSB_Play(second, 0, 0, 1);
    digital_generator_t* const kept = &generator(0);
    p().IDSB_Stop(first);
    p().IDSB_Stop(second);
    const uint32_t third = create(20000, 1, 22050, 8);
    p().IDSB_Play(third, 0, 0, 1);
    EXPECT_EQ(object().generators.size(), 2u);
    // Both slots are free by now. The lowest one is taken again, with the same generator object,
    // and the pool does not grow.
    EXPECT_EQ(buffer(third).generator, kept);
}

TEST_F(directsound_test, frequency_change_keeps_the_cursor)
{
    const uint32_t self = create(80000, 2, 44100, 16);
    ds_buffer_t& b = buffer(self);
    p().IDSB_Play(self, 0, 0, 1);
    advance_frames(2000, 44100);
    audio_tick();
    take(generator(0));
    const uint32_t cursor = b.play_cursor();
    EXPECT_EQ(p().IDSB_SetFrequency(self, 22050), 0u);
    // The clock has to be rebased when the rate changes, since the old start time read at the new
    // rate would throw the cursor far back. The rounding may cost up to two frames, or 8 bytes.
    EXPECT_NEAR(double(b.play_cursor()), double(cursor), 8.0);
    EXPECT_EQ(b.lead, 3528u);
    // The change itself queues nothing: the generator learns the new rate from the next block.
    EXPECT_TRUE(take(generator(0)).empty());
    // 3764 frames are queued by now, the 2000 played and a lead of 1764. At the new rate the lead
    // is only 882 frames, so nothing is due until the clock has passed frame 2882. 1000 frames
    // bring the target to about 3882, which leaves about 118 frames to queue.
    advance_frames(1000, 22050);
    audio_tick();
    const std::vector<uint64_t> queued = words(take(generator(0)));
    ASSERT_FALSE(queued.empty());
    EXPECT_EQ(queued[0], block(22050, 7));
    // A frequency of 0 is no error but a return to the rate of the buffer's own format.
    EXPECT_EQ(p().IDSB_SetFrequency(self, 0), 0u);
    EXPECT_EQ(b.frequency(), 44100u);
}

TEST_F(directsound_test, refuses_unplayable_formats_and_rates)
{
    const struct {
        uint16_t channels;
        uint32_t rate;
        uint16_t bits;
    } bad[] = {{1, 44100, 4}, {0, 44100, 16}, {2, 99, 16}, {2, 200001, 16}, {2, 0, 16}};
    for (const auto& row : bad) {
        SCOPED_TRACE(row.rate + row.bits + row.channels);
        EXPECT_EQ(create(1000, row.channels, row.rate, row.bits), 0u);
        EXPECT_EQ(result, dserr_badformat);
    }
    const uint32_t self = create(1000, 2, 44100, 16);
    for (const auto& row : bad) {
        put_format(at(0x80), row.channels, row.rate, row.bits);
        EXPECT_EQ(p().IDSB_SetFormat(self, at(0x80)), dserr_badformat);
    }
    // A refused SetFormat must leave the old format in force.
    EXPECT_EQ(buffer(self).frequency(), 44100u);
    for (const uint32_t rate : {99u, 200001u, 0xFFFFFFFFu})
        EXPECT_EQ(p().IDSB_SetFrequency(self, rate), e_invalidarg);
    EXPECT_EQ(p().IDSB_SetFrequency(self, 100), 0u);
    EXPECT_EQ(p().IDSB_SetFrequency(self, 200000), 0u);
}

TEST_F(directsound_test, create_refuses_short_descriptions_and_lengths)
{
    // 20 bytes is the smallest description accepted, just enough to reach the format pointer at
    // offset 16. The longer form of 36 is accepted too.
    EXPECT_EQ(create(1000, 2, 44100, 16, 0, 19), 0u);
    EXPECT_EQ(result, e_invalidarg);
    // 3 bytes do not hold one frame of 16-bit stereo, while 4 hold exactly one.
    EXPECT_EQ(create(3, 2, 44100, 16), 0u);
    EXPECT_EQ(result, e_invalidarg);
    EXPECT_EQ(create(0, 2, 44100, 16), 0u);
    EXPECT_EQ(result, e_invalidarg);
    EXPECT_NE(create(4, 2, 44100, 16, 0, 36), 0u);
    EXPECT_EQ(result, 0u);
    // The primary buffer: 4,096 bytes whatever the description says.
    const uint32_t primary = create(0, 2, 44100, 16, 1);
    ASSERT_NE(primary, 0u);
    EXPECT_EQ(p().IDSB_GetCaps(primary, at(0x80)), 0u);
    EXPECT_EQ(read32(at(0x80)), 20u);
    EXPECT_EQ(read32(at(0x84)), 1u);
    EXPECT_EQ(read32(at(0x88)), 4096u);
    EXPECT_EQ(read32(at(0x8C)), 1000u);
    EXPECT_EQ(read32(at(0x90)), 1u);
}

TEST_F(directsound_test, lock_hands_out_regions_inside_the_buffer)
{
    const uint32_t self = create(1000, 1, 22050, 8);
    const uint32_t a = buffer(self).address();
    const uint32_t out = at(0x100);
    const auto lock = [&](uint32_t offset, uint32_t bytes, uint32_t flags, bool second = true) {
        // Fills the four outputs with a pattern, so that a word the call left alone can be told
        // from one it set to 0.
        std::memset(host(out), 0xAB, 16);
        const uint32_t r = p().IDSB_Lock(self, offset, bytes, out, out + 4, second ? out + 8 : 0,
                                         second ? out + 12 : 0, flags);
        return std::vector<uint32_t>{r, read32(out), read32(out + 4), read32(out + 8), read32(out + 12)};
    };
    // 900 + 200 runs past the end at 1000, so the region comes back in two parts: 100 bytes at the
    // end and 100 at the start.
    EXPECT_EQ(lock(900, 200, 0), (std::vector<uint32_t>{0, a + 900, 100, a, 100}));
    // An offset beyond the length is folded back, 1100 to 100. A region in one piece sets the
    // second pointer and size to 0.
    EXPECT_EQ(lock(1100, 50, 0), (std::vector<uint32_t>{0, a + 100, 50, 0, 0}));
    // Without outputs for a second part the caller is told only of the first 100 bytes, and the
    // call still succeeds.
    EXPECT_EQ(lock(900, 200, 0, false), (std::vector<uint32_t>{0, a + 900, 100, 0xABABABAB, 0xABABABAB}));
    // On a stopped buffer this flag locks from a cursor that each such lock moves on by its size.
    // The same call therefore gives 0 first and 100 next, and the order of these lines matters.
    EXPECT_EQ(lock(0, 100, dsblock_fromwritecursor), (std::vector<uint32_t>{0, a, 100, 0, 0}));
    EXPECT_EQ(lock(0, 100, dsblock_fromwritecursor), (std::vector<uint32_t>{0, a + 100, 100, 0, 0}));
    // The whole buffer wins over both the given size and the write cursor, and it leaves that
    // cursor at 200.
    EXPECT_EQ(lock(0, 5, dsblock_entirebuffer | dsblock_fromwritecursor), (std::vector<uint32_t>{0, a, 1000, 0, 0}));
    EXPECT_EQ(buffer(self).lock_cursor, 200u);
    // More than the buffer would reach past its end: nothing is written.
    EXPECT_EQ(lock(0, 1001, 0), (std::vector<uint32_t>{e_invalidarg, 0xABABABAB, 0xABABABAB, 0xABABABAB, 0xABABABAB}));
    EXPECT_EQ(lock(0, 1001, dsblock_fromwritecursor)[0], e_invalidarg);
    EXPECT_EQ(buffer(self).lock_cursor, 200u);
}

TEST_F(directsound_test, format_status_and_notify_interface)
{
    const uint32_t self = create(1000, 1, 22050, 8);
    std::memset(host(at(0x100)), 0xAB, 24);
    // A copy shorter than the format is cut at the caller's size and the count written is
    // reported. The byte after it must stay as it was.
    EXPECT_EQ(p().IDSB_GetFormat(self, at(0x100), 16, at(0x120)), 0u);
    EXPECT_EQ(read32(at(0x120)), 16u);
    EXPECT_EQ(*host(at(0x110)), 0xAB);
    EXPECT_EQ(p().IDSB_GetFormat(self, at(0x100), 40, at(0x120)), 0u);
    EXPECT_EQ(read32(at(0x120)), 20u);
    EXPECT_EQ(read32(at(0x110)), 20u);
    // The format tag 1, for PCM, in the low half and one channel in the high half.
    EXPECT_EQ(read32(at(0x100)), 0x10001u);
    std::vector<uint32_t> status;
    const auto read_status = [&] {
        p().IDSB_GetStatus(self, at(0x130));
        status.push_back(read32(at(0x130)));
    };
    read_status();
    p().IDSB_Play(self, 0, 0, 0);
    read_status();
    p().IDSB_Play(self, 0, 0, 1);
    read_status();
    p().IDSB_Stop(self);
    read_status();
    // Bit 0 is playing and bit 2 looping. The second Play comes while the buffer is still playing
    // and only adds the loop.
    EXPECT_EQ(status, (std::vector<uint32_t>{0, 1, 5, 0}));

    put_guid(at(0x140), {0xB0210783, 0x89CD, 0x11D0, {0xAF, 0x08, 0x00, 0xA0, 0xC9, 0x25, 0xCD, 0x16}});
    put_guid(at(0x150), {0, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}});
    write32(at(0x160), 0);
    EXPECT_EQ(p().IDSB_QueryInterface(self, at(0x150), at(0x160)), e_nointerface);
    EXPECT_EQ(read32(at(0x160)), 0u);
    ASSERT_EQ(p().IDSB_QueryInterface(self, at(0x140), at(0x160)), 0u);
    const uint32_t notify = read32(at(0x160));
    // The notification interface has a handle of its own, but both handles lead to the same host
    // object, as the lookup further down shows.
    EXPECT_NE(p().com_object_handle(notify), p().com_object_handle(self));
    write32(at(0x170), 40);
    write32(at(0x174), make_event());
    EXPECT_EQ(p().IDSN_SetNotificationPositions(notify, 1, at(0x170)), 0u);
    EXPECT_EQ(buffer(self).notifications.size(), 1u);
    ds_buffer_t* const kept = &buffer(self);
    // Read while the pointer is still good, for the lookup after both interfaces are gone. The
    // object must outlive the buffer interface as long as the notification interface refers to it.
    const uint32_t handle = p().com_object_handle(self);
    EXPECT_EQ(p().IDSB_Release(self), 0u);
    EXPECT_EQ(table().lookup(p().com_object_handle(notify)), kept);
    EXPECT_EQ(p().IDSN_Release(notify), 0u);
    EXPECT_EQ(table().lookup(handle), nullptr);
}

// A list of up to 100,000 positions replaces the old one; a longer count
// leaves the old list alone.
TEST_F(directsound_test, notification_positions_are_read_whole_and_bounded)
{
    const uint32_t self = create(1000, 1, 22050, 8);
    const uint32_t event = make_event();
    write32(at(0x170), 40);
    write32(at(0x174), event);
    // The buffer's own pointer is accepted here as well as one from QueryInterface.
    ASSERT_EQ(p().IDSN_SetNotificationPositions(self, 1, at(0x170)), 0u);
    // 100,000 entries of 8 bytes each, an offset and then an event handle.
    const windows::windows_process_t::reservation_t array = p().reserve_virtual(800000, 0);
    ASSERT_NE(array.host, nullptr);
    for (uint32_t index = 0; index < 100000; ++index) {
        write32(array.address + 8 * index, index);
        write32(array.address + 8 * index + 4, event);
    }
    EXPECT_EQ(p().IDSN_SetNotificationPositions(self, 100001, array.address), windows::dserr_invalidparam);
    EXPECT_EQ(buffer(self).notifications.size(), 1u);
    ASSERT_EQ(buffer(self).notifications.size(), 1u);
    EXPECT_EQ(buffer(self).notifications[0].offset, 40u);
    EXPECT_EQ(p().IDSN_SetNotificationPositions(self, 100000, array.address), 0u);
    ASSERT_EQ(buffer(self).notifications.size(), 100000u);
    // The offsets run far past the buffer's 1000 bytes and are stored as given, not refused.
    EXPECT_EQ(buffer(self).notifications[99999].offset, 99999u);
    EXPECT_EQ(buffer(self).notifications[99999].event, event);
}

TEST_F(directsound_test, foreign_pointers_are_invalid_arguments)
{
    const uint32_t self = create(1000, 1, 22050, 8);
    // A guest object whose handle is an event, one with none, and null.
    const uint32_t stranger = at(0x200);
    // An interface is a vtable pointer followed by a handle. This one has a real buffer's vtable,
    // so only a check of what the handle refers to can refuse it.
    write32(stranger, read32(self));
    write32(stranger + 4, make_event());
    const uint32_t empty = at(0x210);
    std::memset(host(empty), 0, 12);
    // `ds` is a live object of the wrong kind, as `self` is in the loop for the DirectSound
    // methods.
    for (const uint32_t pointer : {stranger, empty, 0u, ds}) {
        SCOPED_TRACE(pointer);
        EXPECT_EQ(p().IDSB_Play(pointer, 0, 0, 0), e_invalidarg);
        EXPECT_EQ(p().IDSB_Stop(pointer), e_invalidarg);
        EXPECT_EQ(p().IDSB_Lock(pointer, 0, 1, at(0x300), at(0x304), 0, 0, 0), e_invalidarg);
        EXPECT_EQ(p().IDSB_GetStatus(pointer, at(0x300)), e_invalidarg);
        EXPECT_EQ(p().IDSB_Release(pointer), e_invalidarg);
        EXPECT_EQ(p().IDSN_SetNotificationPositions(pointer, 0, 0), e_invalidarg);
    }
    for (const uint32_t pointer : {stranger, empty, 0u, self}) {
        SCOPED_TRACE(pointer);
        EXPECT_EQ(p().IDS_CreateSoundBuffer(pointer, at(0x40), at(0x20), 0), e_invalidarg);
        EXPECT_EQ(p().IDS_GetCaps(pointer, at(0x300)), e_invalidarg);
        EXPECT_EQ(p().IDS_Release(pointer), e_invalidarg);
    }
    EXPECT_EQ(p().IDS_DuplicateSoundBuffer(ds, stranger, at(0x20)), e_invalidarg);
}

TEST_F(directsound_test, duplicate_shares_the_memory)
{
    const uint32_t self = create(1000, 1, 22050, 8);
    p().IDSB_Play(self, 0, 0, 1);
    ASSERT_EQ(p().IDS_DuplicateSoundBuffer(ds, self, at(0x20)), 0u);
    const uint32_t copy = read32(at(0x20));
    EXPECT_EQ(buffer(copy).address(), buffer(self).address());
    // The source is playing, yet its copy starts out stopped at 0: the two share the samples but
    // not the playing state.
    EXPECT_EQ(buffer(copy).generator, nullptr);
    EXPECT_EQ(buffer(copy).position, 0u);
    const uint32_t address = buffer(self).address();
    // The samples must last until the last buffer using them is released, so the copy still has to
    // play after its source is gone.
    p().IDSB_Release(self);
    EXPECT_EQ(buffer(copy).address(), address);
    EXPECT_EQ(buffer(copy).length(), 1000u);
    EXPECT_EQ(p().IDSB_Play(copy, 0, 0, 1), 0u);
}

TEST_F(directsound_test, caps_and_a_full_heap)
{
    EXPECT_EQ(p().IDS_GetCaps(ds, at(0x100)), 0u);
    EXPECT_EQ(read32(at(0x100)), 96u);
    EXPECT_EQ(read32(at(0x104)), 0xF5Au);
    EXPECT_EQ(read32(at(0x108)), 8000u);
    EXPECT_EQ(read32(at(0x10C)), 44100u);
    EXPECT_EQ(read32(at(0x100 + 68)), 0x100000u);
    // The byte just after the 96 of the structure must keep the fixture's fill.
    EXPECT_EQ(*host(at(0x100 + 96)), guard);
    // A heap that cannot grow, filled to the last granule.
    p().process_heap = make_heap_handle(environment(), holder.handle(), 0x2000, false);
    // Takes blocks of each size until none is left, then halves the size. Going from large to
    // small uses up the remainders, so in the end not even 8 bytes can be had.
    for (uint32_t size = 0x1000; size >= 8; size /= 2)
        while (p().heap_alloc(p().process_heap.handle(), 0, size) != 0) {
        }
    write32(at(0x10), 0);
    EXPECT_EQ(p().DirectSoundCreate(0, at(0x10), 0), e_outofmemory);
    EXPECT_EQ(read32(at(0x10)), 0u);
    // The failed create must not leave a half-made object in the list that the tick walks through.
    EXPECT_EQ(p().directsounds.size(), 1u);
    // No block for the callback's strings: nothing is called.
    EXPECT_EQ(p().DirectSoundEnumerateA(0, 0), e_outofmemory);
    EXPECT_EQ(p().IDS_GetCaps(ds, at(0x100)), 0u);
    EXPECT_EQ(create(1000, 1, 22050, 8), 0u);
    EXPECT_EQ(result, e_outofmemory);
    // Sample memory from a reservation, but no room for the interface: the
    // buffer is released and its memory given back.
    EXPECT_EQ(create(8192, 1, 22050, 8), 0u);
    EXPECT_EQ(result, e_outofmemory);
    for (const auto& memory : object().memories) {
        // The records stay in the list, but with no users and no block behind them.
        EXPECT_TRUE(memory->users.empty());
        EXPECT_EQ(memory->block.size, 0u);
    }
}

TEST_F(directsound_test, release_takes_the_object_off_the_tick)
{
    const uint32_t self = create(20000, 1, 22050, 8);
    p().IDSB_Play(self, 0, 0, 1);
    EXPECT_EQ(p().IDS_Release(ds), 0u);
    EXPECT_TRUE(p().directsounds.empty());
    // Goes through the buffer, since generator() would look up the object that was just released.
    // The buffer itself lives on and keeps its generator.
    take(*buffer(self).generator);
    advance_frames(1000, 22050);
    audio_tick();
    EXPECT_TRUE(take(*buffer(self).generator).empty());
    // Asking for the position also runs the streaming step, so a buffer the tick no longer reaches
    // still gets its data. The clock stands at 1000 and the write cursor one lead further, at
    // 1882. The 1000 bytes from 882 up to there are queued by this call.
    EXPECT_EQ(p().IDSB_GetCurrentPosition(self, at(0x100), at(0x104)), 0u);
    EXPECT_EQ(read32(at(0x100)), 1000u);
    EXPECT_EQ(read32(at(0x104)), 1882u);
    EXPECT_EQ(block_sizes(take(*buffer(self).generator)), (std::vector<uint32_t>{1000}));
}

// A mixer that takes nothing: once the generator holds its limit the due
// bytes are dropped unheard, and the buffer's clock and notifications go on.
TEST_F(directsound_test, an_undrained_generator_holds_its_limit_and_the_buffer_plays_on)
{
    const uint32_t self = create(20000, 2, 44100, 16);
    ds_buffer_t& b = buffer(self);
    const uint32_t event = make_event();
    b.notifications.push_back({10000, event});
    ASSERT_EQ(p().IDSB_Play(self, 0, 0, 1), 0u);
    for (int tick = 0; tick < 250; ++tick) {
        // Called for its effect: it uses up the signals of the first 200 ticks, so that the check
        // after the loop speaks for the last 50. Those make one second, or 176,400 bytes, nearly
        // nine laps of the buffer.
        if (tick == 200)
            was_set(event);
        advance_ticks(tps / 50);
        audio_tick();
        ASSERT_LE(generator(0).held_bytes, digital_generator_t::hold_limit) << tick;
    }
    // The generator is filled to within one lead of its limit, so dropping begins only when it is
    // nearly full.
    EXPECT_GT(generator(0).held_bytes, digital_generator_t::hold_limit - b.lead);
    EXPECT_TRUE(was_set(event));
    // The position keeps step with the clock even for the bytes that were dropped.
    EXPECT_EQ(b.position % b.length(), b.write_cursor());
}

TEST_F(directsound_test, mix_is_silent_after_a_stop)
{
    const uint32_t self = create(8000, 1, 22050, 8);
    // 0xE0 is 96 above the 8-bit midpoint of 128, a constant level far enough from silence to be
    // told from it.
    std::vector<uint8_t> level(8000, 0xE0);
    cpu().memory_write_block(buffer(self).address(), level.data(), 8000, false);
    p().IDSB_Play(self, 0, 0, 1);
    audio_system_t& mixer = *machine->audio;
    std::vector<float> out(2 * 1024);
    float loudest = 0;
    for (int pull = 0; pull < 8; ++pull) {
        advance_ticks(23 * tps / 1000);
        audio_tick();
        mixer.pull(out.data(), 1024);
        for (const float sample : out)
            loudest = std::max(loudest, std::abs(sample));
    }
    EXPECT_GT(loudest, 0.1f);
    EXPECT_EQ(p().IDSB_Stop(self), 0u);
    // Each pull overwrites `out`, so only the last of the four is checked. The earlier ones give
    // the sound time to die away.
    for (int pull = 0; pull < 4; ++pull) {
        advance_ticks(23 * tps / 1000);
        audio_tick();
        mixer.pull(out.data(), 1024);
    }
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](float sample) { return sample == 0.0f; }));
}

// The mix once the sound has started: every frame the PCM times the gains,
// in the generator's float arithmetic.
TEST_F(directsound_test, mix_is_the_samples_times_the_gains)
{
    const auto steady_mix = [&](const auto& expect) {
        audio_system_t& mixer = *machine->audio;
        std::vector<float> out(2 * 1024);
        for (int pull = 0; pull < 12; ++pull) {
            advance_ticks(23 * tps / 1000);
            audio_tick();
            mixer.pull(out.data(), 1024);
        }
        for (size_t frame = 0; frame < 1024; ++frame) {
            expect(out[2 * frame], out[2 * frame + 1]);
            // Stops at the first wrong frame, so that one fault does not report 1024 times.
            if (HasFailure())
                return;
        }
    };
    {
        SCOPED_TRACE("volume -1,000, pan +1,000");
        const uint32_t self = create(40000, 2, 44100, 16);
        std::vector<uint8_t> level;
        for (int frame = 0; frame < 10000; ++frame)
            level.insert(level.end(), {0x00, 0x20, 0x00, 0x10});
        cpu().memory_write_block(buffer(self).address(), level.data(), uint32_t(level.size()), false);
        p().IDSB_SetVolume(self, uint32_t(-1000));
        p().IDSB_SetPan(self, 1000);
        p().IDSB_Play(self, 0, 0, 1);
        // Full gain comes out as 0.5, so the gains 8192 and 16384 become 0.125 and 0.25. Both
        // sides then give 0.03125, and gains swapped between the sides would show as 0.0625 and
        // 0.015625.
        const float left = 8192 * (0.125f / 32768.0f), right = 4096 * (0.25f / 32768.0f);
        steady_mix([&](float l, float r) {
            EXPECT_EQ(l, left);
            EXPECT_EQ(r, right);
        });
        p().IDSB_Stop(self);
    }
    {
        SCOPED_TRACE("sixteen constant levels");
        float sum = 0;
        for (uint32_t index = 0; index < 16; ++index) {
            const uint32_t self = create(4410, 1, 22050, 8);
            std::vector<uint8_t> level(4410, uint8_t(128 + index + 1));
            cpu().memory_write_block(buffer(self).address(), level.data(), 4410, false);
            p().IDSB_Play(self, 0, 0, 1);
            // An 8-bit level of 128 + n becomes the 16-bit sample n * 256. The sixteen add up to
            // 136 * 256 * 0.5 / 32768 = 0.53125. Each term is a multiple of a power of two, so the
            // floats are exact and can be compared with EXPECT_EQ.
            sum += float((index + 1) * 256) * (0.5f / 32768.0f);
        }
        steady_mix([&](float l, float r) {
            EXPECT_EQ(l, sum);
            EXPECT_EQ(r, sum);
        });
    }
}

TEST_F(directsound_test, rows_reach_the_bodies)
{
    // Through the export stub and the vtable's stubs, as a game calls them.
    write32(at(0x10), 0);
    EXPECT_EQ(export_call("dsound.dll", "DirectSoundCreate", {0, at(0x10), 0}), 0u);
    const uint32_t made = read32(at(0x10));
    ASSERT_NE(made, 0u);
    // Methods are called by their place in the vtable: 6 is SetCooperativeLevel and 2 is Release.
    // This catches a row in the wrong order, which the direct calls in the other tests cannot.
    EXPECT_EQ(call_method(made, 6, {0, 2}), 0u);
    EXPECT_EQ(call_method(made, 2, {}), 0u);
    EXPECT_EQ(report, "");
}

} // namespace
} // namespace windows_test
