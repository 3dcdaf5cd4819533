/*
 * Tests how the digital generator turns PCM blocks and control events into stereo float frames.
 * The first tests hand events straight to process_event and render with generate_frames, so a
 * block or a setting is checked without the queue. The held-bytes test goes through the queue and
 * render instead, and compares the running count with one taken afresh. The flood tests play one
 * list of timed events twice through a mixer on a hand-set clock, once queued as producers do and
 * once put into the queue untouched, and expect identical sound.
 */
#include "audio/digital_generator.h"

#include "audio/audio_system.h"
#include "tests/audio/wave_probe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace {

// The member order matters: the mixer is built from the clock and the generator from the mixer,
// and members are constructed in the order they are declared.
struct digital_fixture : ::testing::Test {
    wave_probe::still_clock_t clock;
    audio_system_t mixer{clock};
    digital_generator_t digital{mixer};

    // Applies the event at once, past the queue, so its time and the held byte count play no part.
    void event(uint64_t word, std::vector<uint8_t> payload = {}) { digital.process_event(word, payload); }
    void block(uint8_t format, uint32_t rate, std::vector<uint8_t> data)
    {
        event(digital_generator_t::block_word(format, rate), std::move(data));
    }
    // Left samples of a render, scaled back to 16-bit values.
    std::vector<int> left(uint32_t frames, int channel = 0)
    {
        std::vector<float> out(2 * frames, 0.0f);
        digital.generate_frames(out.data(), frames, 1.0f);
        std::vector<int> values;
        for (uint32_t k = 0; k < frames; ++k)
            values.push_back(static_cast<int>(std::lround(out[2 * k + channel] * 32768.0f)));
        return values;
    }
    // A 16-bit signed mono ramp 0, 1, 2 ...
    static std::vector<uint8_t> ramp(uint32_t frames)
    {
        // Each sample's value is its own index, low byte first, so an output value tells which
        // source frame was played. This holds below 32768 frames, where the signed value would
        // turn negative.
        std::vector<uint8_t> data;
        for (uint32_t k = 0; k < frames; ++k) {
            data.push_back(static_cast<uint8_t>(k));
            data.push_back(static_cast<uint8_t>(k >> 8));
        }
        return data;
    }
    static constexpr uint8_t s16 = pcm_block_t::sixteen_bit | pcm_block_t::is_signed;
};

// At 44100 Hz source and output frames match one to one. The first render uses frames 0 to 2205 of
// 3000, which leaves 794 for the second: outputs 0 to 793. The 22050 Hz block then gives each
// frame twice, so 794 and 795 are its frame 0, 796 and 797 its frame 1, and 798 and 799 its frame
// 2.
TEST_F(digital_fixture, rate_conversion_is_nearest_lower)
{
    block(s16, 44100, ramp(3000));
    std::vector<int> out = left(2206);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[2205], 2205);
    block(s16, 22050, ramp(3000));
    out = left(800);  // the rest of the first block, then the doubled one
    EXPECT_EQ(out[793], 2999);
    EXPECT_EQ(out[794], 0);
    EXPECT_EQ(out[795], 0);
    EXPECT_EQ(out[796], 1);
    EXPECT_EQ(out[799], 2);
}

TEST_F(digital_fixture, prebuffer_waits_for_more_than_2205_frames)
{
    // Exactly 2205 frames are not enough. The silent render must also leave the position alone:
    // once one more frame arrives, output 3 is source frame 3, where a position that had moved on
    // would give 7.
    block(s16, 44100, ramp(2205));
    EXPECT_EQ(left(4)[3], 0);
    EXPECT_EQ(digital.position, 0u);
    block(s16, 44100, ramp(1));
    EXPECT_EQ(left(4)[3], 3);

    // An end of stream lifts the wait, as no more data will come: 2000 frames alone would stay
    // silent.
    digital_generator_t other{mixer};
    std::vector<uint8_t> data = ramp(2000);
    other.process_event(digital_generator_t::block_word(s16, 44100), data);
    std::vector<uint8_t> none;
    other.process_event(digital_generator_t::ev_end_of_stream, none);
    std::vector<float> out(8, 0.0f);
    other.generate_frames(out.data(), 4, 1.0f);
    EXPECT_EQ(std::lround(out[6] * 32768), 3);
}

TEST_F(digital_fixture, sample_formats)
{
    struct case_t {
        uint8_t format;
        std::vector<uint8_t> data;
        int value;
    };
    // Format 0 is unsigned 8-bit mono, whose midpoint 80h is silence. Signed 80h is -128, scaled
    // by 256 to -32768. Unsigned 16-bit 0 is the bottom of the range, also -32768, and 34h 12h
    // shows that the low byte comes first.
    const case_t cases[] = {
        {0, {0x80}, 0},
        {pcm_block_t::is_signed, {0x00}, 0},
        {pcm_block_t::is_signed, {0x80}, -32768},
        {pcm_block_t::sixteen_bit, {0x00, 0x00}, -32768},
        {s16, {0x34, 0x12}, 0x1234},
    };
    for (const case_t& c : cases) {
        digital_generator_t generator{mixer};
        std::vector<uint8_t> data = c.data;
        generator.process_event(digital_generator_t::block_word(c.format, 44100), data);
        std::vector<uint8_t> none;
        // A single frame is far below the prebuffer, so without the end event the render would be
        // silent.
        generator.process_event(digital_generator_t::ev_end_of_stream, none);
        std::vector<float> out(2, 0.0f);
        generator.generate_frames(out.data(), 1, 1.0f);
        EXPECT_EQ(std::lround(out[0] * 32768), c.value) << int(c.format);
        EXPECT_EQ(out[1], out[0]);
    }
}

TEST_F(digital_fixture, stereo_partial_frame_dropped_and_last_sample_held)
{
    // Two whole 16-bit stereo frames and two stray bytes.
    block(s16 | pcm_block_t::stereo, 22050, {1, 0, 2, 0, 3, 0, 4, 0, 9, 9});
    // Taking in a block does not change the name; rendering does.
    EXPECT_EQ(digital.name, "Digital");
    event(digital_generator_t::ev_end_of_stream);
    std::vector<float> out(12, 0.0f);
    digital.generate_frames(out.data(), 6, 1.0f);
    // Ten bytes at four a frame give two frames. At 22050 Hz each is played twice, which fills
    // four output frames, and the last two repeat the final pair (3, 4) rather than fall to zero.
    const int expected[] = {1, 2, 1, 2, 3, 4, 3, 4, 3, 4, 3, 4};
    for (int k = 0; k < 12; ++k)
        EXPECT_EQ(std::lround(out[k] * 32768), expected[k]) << k;
    EXPECT_EQ(digital.name, "(end)");
    EXPECT_FALSE(digital.streaming);
}

TEST_F(digital_fixture, label_names_the_front_block)
{
    // Ramp(10) is 20 bytes, or five stereo frames, which last ten output frames at 22050 Hz. The
    // single 11025 Hz frame lasts four more. The name is set even while the prebuffer still waits,
    // and 12 frames stop inside the second block, before the name could become "(end)".
    block(s16 | pcm_block_t::stereo, 22050, ramp(10));
    block(0, 11025, {0x80});
    left(1);
    EXPECT_EQ(digital.name, "16S@22050");
    event(digital_generator_t::ev_end_of_stream);
    left(12);  // 10 frames play the first block
    EXPECT_EQ(digital.name, "8M@11025");
}

TEST_F(digital_fixture, gains_and_stop)
{
    // The low 16 bits hold the event code, bits 16 to 39 the right gain and bits 40 up the left.
    // Both are 8000h here, and 10000h stands for 1.0, so each gain is 0.5.
    event(0x0080000080000006ull);
    EXPECT_EQ(digital.gain_left, 0.5f);
    EXPECT_EQ(digital.gain_right, 0.5f);
    block(s16, 44100, ramp(3000));
    left(10);
    // The stop empties the blocks but not the gains: sample 2 of the next block still comes out as
    // 1.
    event(digital_generator_t::ev_stop);
    EXPECT_TRUE(digital.blocks.empty());
    block(s16, 44100, ramp(3000));
    event(digital_generator_t::ev_resume);
    EXPECT_EQ(left(3)[2], 1);  // 2 at gain 0.5, from the new block's start
}

TEST_F(digital_fixture, resume_and_shorten_keeps_1_16_second)
{
    for (int k = 0; k < 3; ++k)
        block(s16, 22050, ramp(22050));
    // The position counts source frames with 24 fraction bits, so this puts the generator 100
    // frames into the front block.
    digital.position = uint64_t{100} << 24;
    event(digital_generator_t::ev_resume_shorten);
    ASSERT_EQ(digital.blocks.size(), 1u);
    // A sixteenth of a second at 22050 Hz is 1378.125 frames, rounded down to 1378. It is counted
    // from the position, so the 100 frames already played stay in the block, and the two later
    // blocks go.
    EXPECT_EQ(digital.blocks[0].sample_frames(), 100u + 1378);
}

TEST_F(digital_fixture, trim_takes_bytes_from_the_end)
{
    block(0, 44100, std::vector<uint8_t>(2000));
    block(0, 44100, std::vector<uint8_t>(1500));
    block(0, 44100, std::vector<uint8_t>(600));
    ::testing::internal::CaptureStderr();
    // The amount sits above the 16-bit event code. The last block gives all its 600 bytes and is
    // removed, and the other 400 come off the end of the one before, 1500 to 1100.
    event(uint64_t{1000} << 16 | digital_generator_t::ev_trim);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "Trimming 1000: from (4100/4100) [2000,1500,600]\nTrimming:   to (3100/3100) [2000,1100]\n");
}

// What streaming producers read of the generator: every queued event and
// every kept block counted with its payload and its record, through each
// way the blocks change, and nothing once all has played or been dropped.
TEST_F(digital_fixture, held_bytes_follow_the_queue_and_the_blocks)
{
    // Recomputes the count from what is really held, so a change that misses its update of
    // held_bytes shows up in the step that caused it.
    const auto counted = [this] {
        uint64_t sum = 0;
        for (const audio_event_t& queued : digital.events)
            sum += audio_generator_t::charge(queued);
        for (const pcm_block_t& kept : digital.blocks)
            sum += audio_generator_t::record_charge + kept.data.size();
        return sum;
    };
    const auto queue = [this](uint32_t frames) {
        const std::vector<uint8_t> data = ramp(frames);
        digital.queue_event_data(digital_generator_t::block_word(s16, 44100), data.data(), uint32_t(data.size()));
    };
    const auto render = [this](uint32_t frames) {
        std::vector<float> out(2 * frames);
        digital.render(out.data(), frames, 0, 1000, 1.0f);
    };
    // The steps run in this order on one generator, each starting from what the last one left, so
    // they can't be reordered or run alone.
    const struct {
        const char* step;
        std::function<void()> run;
    } steps[] = {
        {"queued", [&] { queue(3000), queue(1000), queue(2000); }},
        {"kept and partly played", [&] { render(2500); }},
        {"trimmed", [&] { digital.queue_event(uint64_t{1000} << 16 | digital_generator_t::ev_trim), render(1); }},
        {"shortened", [&] { digital.queue_event(digital_generator_t::ev_resume_shorten), render(1); }},
        {"played out", [&] { render(10000); }},
        {"stopped", [&] { queue(3000), render(1), digital.queue_event(digital_generator_t::ev_stop), render(1); }},
        {"rate 0 dropped", [&] { digital.queue_event_data(digital_generator_t::block_word(s16, 0), nullptr, 0), render(1); }},
    };
    ::testing::internal::CaptureStderr();
    for (const auto& step : steps) {
        SCOPED_TRACE(step.step);
        step.run();
        EXPECT_EQ(digital.held_bytes, counted());
    }
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(digital.held_bytes, 0u);
    // Even when nothing is held, room() is one record short of the limit, since the next event
    // needs its record as well as its payload.
    EXPECT_EQ(digital.room(), digital_generator_t::hold_limit - audio_generator_t::record_charge);
}

TEST_F(digital_fixture, rate_zero_block_is_dropped)
{
    block(s16, 0, ramp(100));
    EXPECT_TRUE(digital.blocks.empty());
    left(4);  // would divide by zero timing the queue
}


// Floods queued while the mixer, pulled once before, pulls no more, as with
// no sound card: the settings are folded, and once the mixer pulls again
// the sound is that of the flood held whole. Its first buffer plays the
// events near the mixer's clock at their own frames, the next all others.
namespace flood {

// Time moves only when a test sets it. At 44100000 ticks a second, 1000 ticks last one frame at
// 44100 Hz.
struct set_clock_t final : audio_clock_t {
    uint64_t time = 0;
    uint64_t now() override { return time; }
    uint64_t ticks_per_second() override { return 44100000; }
};

struct queued_t {
    uint64_t word;
    std::vector<uint8_t> payload = {};
};

// 0.1 ms between events; the mixer is pulled at `start`.
constexpr uint64_t start = 10000000;
constexpr uint64_t step = 4410;

queued_t block(uint32_t rate, uint32_t frames, uint32_t base = 0)
{
    std::vector<uint8_t> data;
    for (uint32_t k = 0; k < frames; ++k) {
        // The base shifts the ramp, and mixed() passes the event's index, so neighbouring blocks
        // differ and playing the wrong one changes the sound.
        const uint32_t value = (base + k) * 37;
        data.push_back(uint8_t(value));
        data.push_back(uint8_t(value >> 8));
    }
    return {digital_generator_t::block_word(digital_fixture::s16, rate), data};
}

// Every event a producer queues, in a random order.
std::vector<queued_t> mixed(uint32_t count)
{
    // The fixed seed repeats the flood from run to run. The low eight bits are dropped because in
    // a generator modulo a power of two they repeat after short cycles.
    uint32_t seed = 12345;
    const auto next = [&seed](uint32_t range) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % range;
    };
    static constexpr uint32_t rates[] = {8000, 11025, 22050, 44100};
    std::vector<queued_t> flood;
    for (uint32_t k = 0; k < count; ++k) {
        // Four of the twelve draws, 8 to 11, fall to the default, so about a third of the events
        // are blocks. A stop needs a 5 and then a 0 out of four, about one event in 48, which lets
        // sound build up between stops.
        switch (next(12)) {
        case 0:
            flood.push_back({digital_generator_t::ev_gains | uint64_t{next(0x20000)} << 16 |
                             uint64_t{next(0x20000)} << 40});
            break;
        case 1: flood.push_back({digital_generator_t::ev_pause}); break;
        case 2: flood.push_back({digital_generator_t::ev_resume}); break;
        case 3: flood.push_back({digital_generator_t::ev_resume_shorten}); break;
        case 4: flood.push_back({digital_generator_t::ev_end_of_stream}); break;
        case 5: flood.push_back({next(4) ? digital_generator_t::ev_resume : digital_generator_t::ev_stop}); break;
        case 6: flood.push_back({audio_event_t::volume_word(float(next(100)) / 100.0f)}); break;
        case 7: flood.push_back({uint64_t{next(2000)} << 16 | digital_generator_t::ev_trim}); break;
        default: flood.push_back(block(rates[next(4)], 100 + next(300), k)); break;
        }
    }
    // The random part may end paused or stopped. The resume and 5000 frames, more than the
    // prebuffer's 2205, give the closing renders something to compare.
    flood.push_back({digital_generator_t::ev_resume});
    flood.push_back(block(44100, 5000));
    return flood;
}

struct played_t {
    std::vector<float> sound;
    // The longest the queue grew while events came in; `held` is its length at the end, before the
    // mixer takes the events out.
    size_t most_held = 0;
    size_t held = 0;
};

// The events go `delay` after the pull, one a step; 0.3 s later a control
// event that changes nothing lets the last of them age. `folding` queues
// them as producers do; otherwise they go into the queue as they are.
played_t play(std::vector<queued_t> flood, uint64_t delay, bool folding)
{
    set_clock_t clock;
    audio_system_t mixer{clock};
    digital_generator_t digital{mixer};
    played_t played;
    clock.time = start;
    wave_probe::pull(mixer, 1024);
    flood.push_back({audio_event_t::control_mask | 2});
    for (size_t k = 0; k < flood.size(); ++k) {
        // 13230000 ticks are 0.3 s, more than the fifth of a second for which the newest events
        // are held unfolded.
        clock.time = start + delay + k * step + (k + 1 == flood.size() ? 13230000 : 0);
        const queued_t& event = flood[k];
        if (!folding) {
            audio_event_t whole(clock.time, event.word, event.payload);
            // Putting an event into the queue by hand skips the accounting, so its charge is added
            // here. It must be taken before the move, which gives the payload away.
            digital.held_bytes += audio_generator_t::charge(whole);
            digital.events.push_back(std::move(whole));
        } else if (event.payload.empty()) {
            digital.queue_event(event.word);
        } else {
            digital.queue_event_data(event.word, event.payload.data(), uint32_t(event.payload.size()));
        }
        played.most_held = std::max(played.most_held, digital.events.size());
    }
    // Holds for both ways of queuing: folding has to give back the charge of each event it drops.
    uint64_t charged = 0;
    for (const audio_event_t& held : digital.events)
        charged += audio_generator_t::charge(held);
    EXPECT_EQ(digital.held_bytes, charged);
    played.held = digital.events.size();
    clock.time += 1000000;
    ::testing::internal::CaptureStderr();
    played.sound = wave_probe::pull(mixer, 4 * 1024);
    ::testing::internal::GetCapturedStderr();
    return played;
}

} // namespace flood

TEST(digital_flood, a_mixed_flood_is_held_for_its_last_fifth_of_a_second_and_sounds_whole)
{
    const std::vector<flood::queued_t> events = flood::mixed(20000);
    const flood::played_t whole = flood::play(events, 0, false);
    const flood::played_t folded = flood::play(events, 0, true);
    // The flood lasts 2 s at 0.1 ms an event. A fifth of a second is 2000 events, so 4000 leaves a
    // margin of two while still failing if the queue grew with the flood.
    EXPECT_LT(folded.most_held, 4000u);
    EXPECT_TRUE(folded.sound == whole.sound);
    // The first buffer played some of the flood at its own frames.
    EXPECT_TRUE(std::any_of(whole.sound.begin(), whole.sound.begin() + 2048, [](float v) { return v != 0.0f; }));
}

// Each rule in a flood of its own, folded where every event is applied at once.
TEST(digital_flood, each_setting_voids_only_what_it_replaces)
{
    using flood::block;
    using flood::queued_t;
    // The left gain takes the upper field, so the arguments are in the opposite order to the bits.
    const auto gains = [](uint32_t left, uint32_t right) {
        return queued_t{digital_generator_t::ev_gains | uint64_t{right} << 16 | uint64_t{left} << 40};
    };
    const queued_t quarter{audio_event_t::volume_word(0.25f)}, three_quarters{audio_event_t::volume_word(0.75f)};
    const queued_t stop{digital_generator_t::ev_stop}, shorten{digital_generator_t::ev_resume_shorten},
        pause{digital_generator_t::ev_pause}, resume{digital_generator_t::ev_resume},
        end{digital_generator_t::ev_end_of_stream};
    // `held` counts the closing control event.
    const struct {
        // In the first case seven events are queued with the closing one, and the older gains and
        // volume go, leaving 5. In the second only the block before the stop goes, leaving 6 of 7.
        // Pause, resume, pause comes down to one event, 4 of 6. The two shorten cases lose
        // nothing, and the last loses one event of its six.
        const char* rule;
        std::vector<queued_t> events;
        size_t held;
    } cases[] = {
        {"newer gains and volume", {gains(1, 2), quarter, block(44100, 3000), gains(0x8000, 0x4000), three_quarters, end},
         5},
        {"a stop keeps the gains", {gains(0x8000, 0x4000), block(44100, 3000), stop, shorten, block(44100, 3000), end},
         6},
        {"pause and resume", {block(44100, 3000), pause, resume, pause, end}, 4},
        {"a resume keeps the shorten", {block(44100, 5000), shorten, resume, end}, 5},
        {"a shorten keeps one before sound", {block(8000, 600), shorten, block(8000, 600), shorten, end}, 6},
        {"ends", {block(44100, 1000), end, end, resume, block(44100, 1000)}, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rule);
        // 6000000 ticks are about 0.136 s, well past a buffer of 1024 frames, so no event falls
        // within the first buffer played after the flood.
        const std::vector<float> whole = flood::play(c.events, 6000000, false).sound;
        const flood::played_t folded = flood::play(c.events, 6000000, true);
        EXPECT_TRUE(folded.sound == whole);
        EXPECT_EQ(folded.held, c.held);
    }
}

} // namespace
