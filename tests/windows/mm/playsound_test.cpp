// PlaySound, sndPlaySound and MessageBeep on the process's own generator:
// what a sound queues, what stops it, and the calls that play nothing.

#include "tests/windows/mm/mm_fixture.h"
#include "tests/windows/mm/wav_image.h"

#include "audio/audio_system.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace windows_test {
namespace {

// Each test writes a WAV image into guest memory with place(), calls a sound function of the
// process on it, and checks one of two things. Most drain the generator's queue with take() and
// compare the command words and payloads; the last two pull mixed audio from the machine's mixer
// and look at sample values. The generator appears with the first sound that plays, so tests reach
// for it after a successful call and otherwise check that it is absent.
constexpr uint32_t snd_memory = 4;
constexpr uint32_t snd_async = 1;
constexpr uint32_t snd_loop = 8;

class playsound_test : public mm_fixture_t {
protected:
    windows_process_t& p() { return process(); }
    // The image at `offset` in the buffer page; its guest address.
    uint32_t place(uint32_t offset, const std::vector<uint8_t>& image)
    {
        std::memcpy(host(at(offset)), image.data(), image.size());
        return at(offset);
    }
    // Dereferences the pointer unchecked, so a sound must have played before this is called.
    digital_generator_t& generator() { return static_cast<digital_generator_t&>(*p().playsound_generator); }
};

TEST_F(playsound_test, queues_one_block_between_a_trim_and_its_end)
{
    // The top half of the middle word is the rate: 0x2B11 is 11025. Its low half is 0x0700 for two
    // channels and 0x0600 for one or four. Payloads are 16-bit little-endian: the 8-bit sample
    // 0xFF becomes (255 - 128) * 256 = 0x7F00, and a 24-bit sample loses its lowest byte.
    const struct {
        uint16_t channels;
        uint32_t rate;
        uint16_t bits;
        std::vector<uint8_t> data;
        uint64_t word;
        std::vector<uint8_t> payload;
    } cases[] = {
        {1, 11025, 8, {0x00, 0xFF}, 0x2B110600, {0x00, 0x80, 0x00, 0x7F}},
        {2, 22050, 16, {1, 2, 3, 4}, 0x56220700, {1, 2, 3, 4}},
        {1, 8000, 24, {9, 0x34, 0x12}, 0x1F400600, {0x34, 0x12}},
        {4, 8000, 16, {1, 0, 2, 0, 3, 0, 4, 0}, 0x1F400600, {1, 0, 2, 0, 3, 0, 4, 0}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.word);
        const uint32_t image = place(0x100, wav_file(row.channels, row.rate, row.bits, row.data));
        EXPECT_EQ(p().PlaySoundAW<false>(image, 0, snd_memory | snd_async | snd_loop), 1u);
        const std::vector<queued_t> events = take(generator());
        EXPECT_EQ(words(events), (std::vector<uint64_t>{3, row.word, 4}));
        EXPECT_EQ(events[1].payload, row.payload);
    }
}

TEST_F(playsound_test, failures_queue_nothing_and_make_no_generator)
{
    EXPECT_EQ(p().PlaySoundAW<false>(0, 0, 0), 0u);
    // Three data bytes do not make whole 16-bit samples, so the image is refused.
    EXPECT_EQ(p().PlaySound(place(0x100, wav_file(1, 8000, 16, {1, 2, 3})), 0, snd_memory), 0u);
    EXPECT_EQ(p().PlaySoundAW<false>(place(0x100, {'R', 'I', 'F', 'F'}), 0, snd_memory), 0u);
    // Memory outside every reservation.
    EXPECT_EQ(p().PlaySoundAW<false>(0x7000, 0, snd_memory), 0u);
    EXPECT_FALSE(p().playsound_generator);
}

TEST_F(playsound_test, no_name_stops_the_sound)
{
    const uint32_t image = place(0x100, wav_file(1, 8000, 8, {1, 2}));
    // With snd_memory the first argument is an image's address and not a string, so the wide
    // variant plays it too.
    EXPECT_EQ(p().PlaySoundAW<true>(image, 0, snd_memory), 1u);
    // Empties the queue, so that the next take() shows just what the stop added.
    take(generator());
    // Stopping queues the single word 5 but still returns 0, the same result as a failure; the
    // queue tells them apart.
    EXPECT_EQ(p().PlaySoundAW<false>(0, 0, snd_memory), 0u);
    EXPECT_EQ(words(take(generator())), (std::vector<uint64_t>{5}));
    EXPECT_EQ(p().sndPlaySoundAW<false>(0, 0), 0u);
    EXPECT_EQ(words(take(generator())), (std::vector<uint64_t>{5}));
    // A failed call leaves the generator alone.
    EXPECT_EQ(p().PlaySound(place(0x200, {1, 2, 3}), 0, snd_memory), 0u);
    EXPECT_TRUE(take(generator()).empty());
}

TEST_F(playsound_test, snd_play_sound_with_a_name_plays_it)
{
    const uint32_t image = place(0x100, wav_file(1, 8000, 8, {1, 2}));
    EXPECT_EQ(p().sndPlaySoundAW<false>(image, snd_memory | snd_async), 1u);
    EXPECT_EQ(words(take(generator())), (std::vector<uint64_t>{3, 0x1F400600, 4}));
}

TEST_F(playsound_test, message_beep_plays_the_system_sounds)
{
    // With neither system sound set the call still succeeds, and makes no generator.
    EXPECT_EQ(p().MessageBeep(0), 1u);
    EXPECT_FALSE(p().playsound_generator);
    // The two sounds differ in rate, so the rate in the queued word shows which one a beep type
    // chose.
    p().ding_sound = place(0x100, wav_file(1, 11025, 8, {1}));
    p().chord_sound = place(0x200, wav_file(1, 22050, 8, {1}));
    const struct {
        uint32_t type;
        uint64_t word;
    } cases[] = {{0, 0x2B110600}, {0x30, 0x56220600}, {0xFFFFFFFF, 0x56220600}, {0x1, 0x2B110600}};
    for (const auto& row : cases) {
        SCOPED_TRACE(row.type);
        EXPECT_EQ(p().MessageBeep(row.type), 1u);
        EXPECT_EQ(words(take(generator())), (std::vector<uint64_t>{3, row.word, 4}));
    }
    // Without a chord, type 0x10 falls back to the ding.
    p().chord_sound = 0;
    EXPECT_EQ(p().MessageBeep(0x10), 1u);
    EXPECT_EQ(words(take(generator()))[1], 0x2B110600u);
}

// PlaySound's generator plays at full scale.
TEST_F(playsound_test, mix_is_the_samples_at_full_scale)
{
    std::vector<uint8_t> level;
    for (int frame = 0; frame < 4000; ++frame)
        level.insert(level.end(), {0x00, 0x10});
    // The sample 0x1000 is 4096, and 4096 / 32768 = 0.125. The 4,000 frames outlast the 2,048
    // pulled below.
    EXPECT_EQ(p().PlaySound(place(0x100, wav_file(1, 44100, 16, level)), 0, snd_memory), 1u);
    audio_system_t& mixer = *machine->audio;
    std::vector<float> out(2 * 1024);
    advance_ticks(machine_test::fake_host_t::tps / 20);
    mixer.pull(out.data(), 1024);
    // Overwrites the first pull, so the checks see the second block alone: both channels of its
    // first frame and the left one of its last.
    mixer.pull(out.data(), 1024);
    EXPECT_EQ(out[0], 0.125f);
    EXPECT_EQ(out[1], 0.125f);
    EXPECT_EQ(out[2046], 0.125f);
}

// A second sound cuts the first down to its next 1/16 s: of a 6,144-frame
// sound cut at its 512th frame, at most 2,756 more frames play after the
// pull (256 frames) that takes the trim.
TEST_F(playsound_test, new_sound_trims_the_old_one)
{
    // 0xC0 lies above the 8-bit midpoint 0x80 and 0x40 below it, so the sign of the output tells
    // the two sounds apart. The first image ends before 0x2000, where the second is placed.
    const uint32_t first = place(0x100, wav_file(1, 44100, 8, std::vector<uint8_t>(0x1800, 0xC0)));
    const uint32_t second = place(0x2000, wav_file(1, 44100, 8, std::vector<uint8_t>(0x100, 0x40)));
    audio_system_t& mixer = *machine->audio;
    std::vector<float> samples;
    std::vector<float> out(2 * 256);
    const auto pull = [&] {
        advance_ticks(256 * machine_test::fake_host_t::tps / 44100);
        mixer.pull(out.data(), 256);
        for (size_t frame = 0; frame < 256; ++frame)
            samples.push_back(out[2 * frame]);
    };
    EXPECT_EQ(p().PlaySound(first, 0, snd_memory), 1u);
    // The empty() test must come first, since back() on an empty vector is undefined.
    while (samples.empty() || samples.back() <= 0.0f)
        pull();
    const size_t onset = size_t(std::find_if(samples.begin(), samples.end(), [](float v) { return v > 0; }) -
                                samples.begin());
    while (samples.size() < onset + 512)
        pull();
    EXPECT_EQ(p().PlaySound(second, 0, snd_memory), 1u);
    // Pulls past the first sound's full 6,144 frames, so a missing trim shows up as a late turn.
    while (samples.size() < onset + 0x1800 + 2048)
        pull();
    // If nothing negative was played, this is the end of the samples, at least 8,192 frames after
    // the onset, and the upper bound below fails.
    const size_t turn = size_t(std::find_if(samples.begin() + ptrdiff_t(onset), samples.end(),
                                            [](float v) { return v < 0; }) -
                               samples.begin());
    EXPECT_LE(turn - onset, 512u + 256u + digital_generator_t::shorten_budget);
    EXPECT_GT(turn - onset, 512u);
}

} // namespace
} // namespace windows_test
