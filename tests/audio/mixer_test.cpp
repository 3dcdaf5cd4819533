/*
 * Checks when queued events take effect in rendered sound, and how the mixer keeps its clock near
 * the time source. A settable clock stamps the events, and a generator whose output is a plain
 * constant makes each event visible as a step in the samples. The queue tests render the generator
 * directly from a chosen start time, without the mixer's clock; the mixing and clock tests go
 * through pull(). At 1,000 ticks a frame, the expected frames and ticks can be worked out by hand.
 */
#include "audio/audio_generator.h"
#include "audio/audio_system.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// 44,100,000 ticks a second: one output frame is exactly 1,000 ticks.
struct fake_clock_t final : audio_clock_t {
    uint64_t now() override { return time; }
    uint64_t ticks_per_second() override { return 44100000; }
    uint64_t time = 0;
};

// Plays a constant level that each event replaces; remembers what reached it.
struct level_generator_t final : audio_generator_t {
    // Naming the owner does not register the generator; a test that wants it in the mix calls
    // add_generator().
    explicit level_generator_t(audio_system_t& owner) : audio_generator_t(&owner, "level") {}
    void process_event(uint64_t word, std::vector<uint8_t>&) override
    {
        // Words are thousandths of full level, so 500 plays as 0.5.
        level = static_cast<float>(word) / 1000.0f;
        applied.push_back(word);
    }
    void generate_frames(float* out, uint32_t frames, float gain) override
    {
        // Counts the stretches a render is split into by its events.
        ++calls;
        for (uint32_t k = 0; k < 2 * frames; ++k)
            out[k] += level * gain;
    }
    float level = 0;
    std::vector<uint64_t> applied;
    int calls = 0;
};

struct mixer_fixture : ::testing::Test {
    // Declared in this order because the mixer takes the clock and the generator takes the mixer.
    fake_clock_t clock;
    audio_system_t mixer{clock};
    level_generator_t generator{mixer};

    void queue_at(uint64_t time, uint64_t word)
    {
        // An event is stamped with the clock's time when queued, so the clock is set first.
        clock.time = time;
        generator.queue_event(word);
    }
    // First frame of a render from `start` whose left sample is `level`.
    std::vector<float> render(uint32_t frames, uint64_t start)
    {
        std::vector<float> out(2 * frames, 0.0f);
        generator.render(out.data(), frames, start, mixer.ticks_per_frame, 1.0f);
        return out;
    }
    // Looks at left samples only and compares exactly; -1 means the level never appears.
    static int first_frame_at(const std::vector<float>& out, float level)
    {
        for (size_t k = 0; k < out.size(); k += 2)
            if (out[k] == level)
                return static_cast<int>(k / 2);
        return -1;
    }
};

// An event due between two frames waits for the later one: 10,001 gives frame 1 and 11,999 frame
// 2. A stamp before the buffer applies at frame 0, and 19,001 would need frame 10 of a ten-frame
// buffer.
TEST_F(mixer_fixture, event_applies_before_first_frame_reaching_its_stamp)
{
    struct case_t {
        uint64_t stamp;
        int frame;
    };
    // The buffer starts at 10,000 with 1,000 ticks per frame.
    const case_t cases[] = {{10000, 0}, {10001, 1}, {11000, 1}, {11999, 2}, {2000, 0}, {18999, 9}, {19001, -1}};
    for (const case_t& c : cases) {
        generator.level = 0;
        queue_at(c.stamp, 500);
        EXPECT_EQ(first_frame_at(render(10, 10000), 0.5f), c.frame) << c.stamp;
        // The last case leaves its event unplayed in the queue.
        generator.events.clear();
    }
}

TEST_F(mixer_fixture, queue_is_first_in_first_out)
{
    queue_at(3000, 100);
    queue_at(3000, 200);
    // Stamped earlier than the front: waits behind it and goes in its step.
    queue_at(1000, 300);
    std::vector<float> out = render(8, 0);
    EXPECT_EQ(generator.applied, (std::vector<uint64_t>{100, 200, 300}));
    // Index 4 is the left sample of frame 2 and index 6 that of frame 3, where the front event
    // falls due.
    EXPECT_EQ(out[4], 0.0f);
    EXPECT_EQ(out[6], 0.3f);
    // Frames 0 to 2 and 3 to 7: three events taken in one step do not split the render further.
    EXPECT_EQ(generator.calls, 2);
}

TEST_F(mixer_fixture, control_events_stay_in_the_base)
{
    queue_at(0, 1000);
    queue_at(2000, audio_event_t::volume_word(0.25f));
    queue_at(2000, 0xFFFFFF0000001232ull);  // code 2: consumed, no effect
    // Level 2.0 under the volume 0.25 gives the 0.5 of the last two frames.
    queue_at(4000, 2000);
    std::vector<float> out = render(6, 0);
    // A volume word has FFFFFFh on top, then the bits of the float, 3F800000h for 1.0, and 01h at
    // the end.
    EXPECT_EQ(audio_event_t::volume_word(1.0f), 0xFFFFFF3F80000001ull);
    EXPECT_EQ(generator.applied, (std::vector<uint64_t>{1000, 2000}));
    const float expected[] = {1.0f, 1.0f, 0.25f, 0.25f, 0.5f, 0.5f};
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(out[2 * k], expected[k]) << k;
    EXPECT_EQ(generator.volume, 0.25f);
    EXPECT_EQ(generator.last_event_time, 4000u);
}

TEST_F(mixer_fixture, render_of_nothing_calls_nothing)
{
    queue_at(0, 7);
    render(0, 0);
    EXPECT_EQ(generator.calls, 0);
    // The event is due at once, yet a render of no frames leaves it queued.
    EXPECT_EQ(generator.events.size(), 1u);
}

TEST_F(mixer_fixture, vector_payload_is_moved)
{
    std::deque<uint8_t> bytes{1, 2, 3};
    generator.queue_event_vector(5, bytes);
    // The bytes go into the event's payload and the caller's queue is left empty.
    EXPECT_TRUE(bytes.empty());
    EXPECT_EQ(generator.events.back().payload, (std::vector<uint8_t>{1, 2, 3}));
}

TEST_F(mixer_fixture, mix_is_clipped_not_scaled)
{
    level_generator_t second{mixer};
    mixer.add_generator(&generator);
    mixer.add_generator(&second);
    generator.level = 1.0f;
    second.level = 0.7f;
    clock.time = 100000;
    std::vector<float> out(8);
    mixer.pull(out.data(), 4);
    // 1.0 + 0.7 is cut to 1.0, and below 1.0 - 3.5 is cut to -1.0.
    EXPECT_EQ(out[0], 1.0f);
    second.level = -3.5f;
    mixer.pull(out.data(), 4);
    EXPECT_EQ(out[1], -1.0f);
    // The second generator is local and dies before the fixture's mixer, so it has to be taken out
    // first.
    mixer.remove_generator(&generator);
    mixer.remove_generator(&second);
}

TEST_F(mixer_fixture, registration_keeps_order)
{
    level_generator_t b{mixer}, c{mixer};
    mixer.add_generator(&generator);
    mixer.add_generator(&b);
    mixer.add_generator(&c);
    mixer.remove_generator(&b);
    // Removing a generator that is no longer registered changes nothing.
    mixer.remove_generator(&b);
    EXPECT_EQ(mixer.generator_at(0), &generator);
    EXPECT_EQ(mixer.generator_at(1), &c);
    EXPECT_EQ(mixer.generator_at(2), nullptr);
    mixer.remove_generator(&generator);
    mixer.remove_generator(&c);
}

TEST_F(mixer_fixture, clock_corrections)
{
    // Filled with 1.0 so that the zeros below prove the buffer was overwritten.
    std::vector<float> out(2048, 1.0f);
    // No generator: silence.
    clock.time = 50000000;
    mixer.pull(out.data(), 1024);
    EXPECT_EQ(out[0], 0.0f);
    EXPECT_EQ(out[2047], 0.0f);
    // The first pull starts from 0 and is no stall.
    EXPECT_EQ(mixer.behind_count, 0u);
    EXPECT_EQ(mixer.clock, 50000000u - 1000);

    // A steady pull advances by exactly the buffer.
    clock.time += 1024000;
    mixer.pull(out.data(), 1024);
    EXPECT_EQ(mixer.clock, 50000000u - 1000 + 1024000);

    // A stall longer than a tenth of a second counts once, beyond the window.
    clock.time += 10000000;
    mixer.pull(out.data(), 1024);
    EXPECT_EQ(mixer.behind_count, 1u);
    // The lag is measured after the buffer is added: 61,024,000 - 52,047,000 = 8,977,000. The
    // window of a tenth of a second is 4,410,000 ticks, which leaves 4,567,000.
    EXPECT_EQ(mixer.behind_ticks, 4567000u);  // 8,977,000 behind, less the window
    EXPECT_EQ(mixer.clock, clock.time - 1000);
    // One frame brings the mixer's clock exactly level with the source, which counts as neither
    // behind nor ahead.
    mixer.pull(out.data(), 1);
    EXPECT_EQ(mixer.behind_count, 1u);

    // A clock racing past the time source is pulled back one frame before it.
    mixer.pull(out.data(), 1024);
    EXPECT_EQ(mixer.ahead_count, 1u);
    EXPECT_EQ(mixer.ahead_ticks, 1024000u);
    EXPECT_EQ(mixer.clock, clock.time - 1000);
}

TEST(mixer, clock_near_zero_does_not_wrap)
{
    fake_clock_t clock;
    audio_system_t mixer{clock};
    std::vector<float> out(2);
    // At 0 and 500, one frame back would be below zero and wrap in unsigned arithmetic. The jump
    // to 3,000,000 stays within the 4,410,000-tick window, so it is no stall.
    for (uint64_t time : {0u, 500u, 1500u, 3000000u}) {
        clock.time = time;
        mixer.pull(out.data(), 1);
        EXPECT_LE(mixer.clock, time);
        EXPECT_EQ(mixer.behind_count, 0u);
    }
}

} // namespace
