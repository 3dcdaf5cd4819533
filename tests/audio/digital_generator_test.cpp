#include "audio/digital_generator.h"

#include "audio/audio_system.h"
#include "tests/audio/wave_probe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace {

struct digital_fixture : ::testing::Test {
    wave_probe::still_clock_t clock;
    audio_system_t mixer{clock};
    digital_generator_t digital{mixer};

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
        std::vector<uint8_t> data;
        for (uint32_t k = 0; k < frames; ++k) {
            data.push_back(static_cast<uint8_t>(k));
            data.push_back(static_cast<uint8_t>(k >> 8));
        }
        return data;
    }
    static constexpr uint8_t s16 = pcm_block_t::sixteen_bit | pcm_block_t::is_signed;
};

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
    block(s16, 44100, ramp(2205));
    EXPECT_EQ(left(4)[3], 0);
    EXPECT_EQ(digital.position, 0u);
    block(s16, 44100, ramp(1));
    EXPECT_EQ(left(4)[3], 3);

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
    EXPECT_EQ(digital.name, "Digital");
    event(digital_generator_t::ev_end_of_stream);
    std::vector<float> out(12, 0.0f);
    digital.generate_frames(out.data(), 6, 1.0f);
    const int expected[] = {1, 2, 1, 2, 3, 4, 3, 4, 3, 4, 3, 4};
    for (int k = 0; k < 12; ++k)
        EXPECT_EQ(std::lround(out[k] * 32768), expected[k]) << k;
    EXPECT_EQ(digital.name, "(end)");
    EXPECT_FALSE(digital.streaming);
}

TEST_F(digital_fixture, label_names_the_front_block)
{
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
    event(0x0080000080000006ull);
    EXPECT_EQ(digital.gain_left, 0.5f);
    EXPECT_EQ(digital.gain_right, 0.5f);
    block(s16, 44100, ramp(3000));
    left(10);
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
    digital.position = uint64_t{100} << 24;
    event(digital_generator_t::ev_resume_shorten);
    ASSERT_EQ(digital.blocks.size(), 1u);
    EXPECT_EQ(digital.blocks[0].sample_frames(), 100u + 1378);
}

TEST_F(digital_fixture, trim_takes_bytes_from_the_end)
{
    block(0, 44100, std::vector<uint8_t>(2000));
    block(0, 44100, std::vector<uint8_t>(1500));
    block(0, 44100, std::vector<uint8_t>(600));
    ::testing::internal::CaptureStderr();
    event(uint64_t{1000} << 16 | digital_generator_t::ev_trim);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "Trimming 1000: from (4100/4100) [2000,1500,600]\nTrimming:   to (3100/3100) [2000,1100]\n");
}

// What streaming producers read of the generator: every queued event and
// every kept block counted with its payload and its record, through each
// way the blocks change, and nothing once all has played or been dropped.
TEST_F(digital_fixture, held_bytes_follow_the_queue_and_the_blocks)
{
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
    EXPECT_EQ(digital.room(), digital_generator_t::hold_limit - audio_generator_t::record_charge);
}

TEST_F(digital_fixture, rate_zero_block_is_dropped)
{
    block(s16, 0, ramp(100));
    EXPECT_TRUE(digital.blocks.empty());
    left(4);  // would divide by zero timing the queue
}

} // namespace
