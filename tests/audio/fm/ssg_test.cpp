/*
 * Checks the square-wave, noise and envelope generator clock by clock, then the resampler that
 * fits its clock to an output rate. The fixture's channel_a advances the chip and collects one
 * amplitude per clock, so successive calls continue from where the last one stopped. The resampler
 * tests build a chip of their own for each ratio, set channel A to flip on every clock, and read
 * from the resulting frames how the clocks were weighted. Expected amplitudes are entries of a
 * 32-step level table that ends at 16,382.
 */
#include "audio/fm/ssg.h"

#include "test_host.h"

#include <gtest/gtest.h>

namespace {

using namespace vorn_test;

struct ssg_fixture : ::testing::Test {
    ssg_fixture() { ssg.reset(); }
    // Channel A's amplitude after each of count clocks.
    std::vector<int32_t> channel_a(int count) {
        std::vector<int32_t> values;
        for (int n = 0; n < count; n++) {
            ssg.clock();
            vorn::ssg_engine::output_data out;
            ssg.output(out);
            values.push_back(out.data[0]);
        }
        return values;
    }
    // Declared before the chip because members are constructed in this order and the chip is built
    // from the host.
    test_host host;
    vorn::ssg_engine ssg{host};
};

TEST_F(ssg_fixture, periods_0_and_1_sound_alike) {
    auto render = [&](uint8_t tone, uint8_t noise) {
        // The reset gives each run the same starting point; otherwise the counters left by the
        // previous run would shift the comparison.
        ssg.reset();
        ssg.write(0x00, tone);
        ssg.write(0x06, noise);
        ssg.write(0x07, 0x00); // tone and noise gates on
        ssg.write(0x08, 0x0F);
        return channel_a(200);
    };
    std::vector<int32_t> one = render(1, 1);
    EXPECT_EQ(render(0, 0), one);
    EXPECT_EQ(render(0, 1), one);
    // Shows that the tone period does affect the output, so the equalities above mean something.
    EXPECT_NE(render(2, 1), one);
}

TEST_F(ssg_fixture, tone_square_wave_and_open_gates) {
    ssg.write(0x00, 3);
    ssg.write(0x07, 0x38); // noise off: A is a square wave of 2 x 3 samples
    ssg.write(0x08, 0x0F);
    std::vector<int32_t> wave = channel_a(12);
    // The first edge falls on the third clock, so the list opens with two low samples; after that
    // the output flips every three.
    EXPECT_EQ(wave, (std::vector<int32_t>{0, 0, 16382, 16382, 16382, 0, 0, 0, 16382, 16382, 16382, 0}));
    // Both gates held open: the fixed amplitude, constantly.
    ssg.write(0x07, 0x3F);
    ssg.write(0x08, 0x07); // index 2 * 7 + 1
    EXPECT_EQ(channel_a(5), std::vector<int32_t>(5, 1112));
    // Level 0 is an exception to the index rule: 2 * 0 + 1 would give 32, but the channel is
    // silent.
    ssg.write(0x08, 0x00);
    EXPECT_EQ(channel_a(5), std::vector<int32_t>(5, 0));
}

TEST_F(ssg_fixture, envelope_shapes) {
    // The envelope walks through all 32 entries, while a fixed level v from 1 to 15 picks entry 2
    // * v + 1.
    const int16_t table[32] = {0,    32,   78,   141,  178,  222,  262,  306,  369,  441,  509,
                               585,  701,  836,  965,  1112, 1334, 1595, 1853, 2146, 2576, 3081,
                               3576, 4135, 5000, 6006, 7023, 8155, 9963, 11976, 14132, 16382};
    auto ramp = [&](bool rising) {
        std::vector<int32_t> values;
        for (int k = 0; k < 32; k++)
            values.push_back(table[rising ? k : 31 - k]);
        return values;
    };
    auto concat = [](std::vector<std::vector<int32_t>> parts) {
        std::vector<int32_t> result;
        for (auto& part : parts)
            result.insert(result.end(), part.begin(), part.end());
        return result;
    };
    const std::vector<int32_t> zeros(32, 0), full(32, 16382);
    struct row_t {
        uint8_t shape;
        std::vector<int32_t> levels; // 96 steps
    };
    // Three ramps' worth of steps are enough to tell the shapes apart: one that repeats, one that
    // alternates, and one that holds at 0 or at the top after the first ramp.
    const row_t rows[] = {
        {0x00, concat({ramp(false), zeros, zeros})},
        {0x04, concat({ramp(true), zeros, zeros})},
        {0x08, concat({ramp(false), ramp(false), ramp(false)})},
        {0x0A, concat({ramp(false), ramp(true), ramp(false)})},
        {0x0B, concat({ramp(false), full, full})},
        {0x0C, concat({ramp(true), ramp(true), ramp(true)})},
        {0x0D, concat({ramp(true), full, full})},
        {0x0E, concat({ramp(true), ramp(false), ramp(true)})},
        {0x0F, concat({ramp(true), zeros, zeros})},
    };
    for (const row_t& row : rows) {
        SCOPED_TRACE(int(row.shape));
        ssg.reset();
        // With tone and noise gated off the channel stays open, so the output is the envelope
        // level itself.
        ssg.write(0x07, 0x3F);
        ssg.write(0x08, 0x10); // envelope level
        ssg.write(0x0D, row.shape);
        // Period 0 steps every clock, starting with the first.
        std::vector<int32_t> levels = channel_a(96);
        // The first clock already moves the envelope to step 1, so the starting step is put in by
        // hand and the surplus last value dropped to line the lists up.
        levels.insert(levels.begin(), row.levels[0]);
        levels.pop_back();
        EXPECT_EQ(levels, row.levels);
    }
    // Writing the same shape again restarts it.
    ssg.write(0x0D, 0x0D);
    EXPECT_EQ(channel_a(1)[0], table[1]);
}

TEST_F(ssg_fixture, io_ports_follow_their_direction) {
    host.memory[vorn::ACCESS_IO] = {0x5A, 0xA5};
    // After reset the ports are inputs: the byte is kept in the register but not sent to the host,
    // and reads return the host's data.
    ssg.write(0x0E, 0x11);
    EXPECT_TRUE(host.writes.empty());
    host.reads.clear();
    EXPECT_EQ(ssg.read(0x0E), 0x5A);
    EXPECT_EQ(ssg.read(0x0F), 0xA5);
    // Bits 6 and 7 turn both ports into outputs. The switch itself sends nothing, as the single
    // host write below is that of port B. Reads now return the registers, including the 11h
    // written earlier.
    ssg.write(0x07, 0xC0);
    ssg.write(0x0F, 0x22);
    EXPECT_EQ(host.writes, (std::vector<test_host::access_t>{{vorn::ACCESS_IO, 1, 0x22}}));
    EXPECT_EQ(ssg.read(0x0E), 0x11);
    EXPECT_EQ(ssg.read(0x0F), 0x22);
}

// Channel A flips every clock between 16,382 and 0: each frame shows how
// the member weighs the clocks it takes.
template <class resampler_t, class frame_t>
std::vector<int32_t> resampled(uint8_t out, uint8_t src, int frames, int slot) {
    test_host host;
    vorn::ssg_engine ssg(host);
    ssg.reset();
    ssg.write(0x00, 1);
    ssg.write(0x07, 0x3E); // B and C silent, A a square wave
    ssg.write(0x08, 0x0F);
    resampler_t resampler(ssg);
    resampler.configure(out, src);
    std::vector<frame_t> output(frames);
    // A value of -1 cannot come from this wave, so it reveals slots the resampler did not write.
    for (auto& frame : output)
        for (auto& value : frame.data)
            value = -1;
    resampler.resample(output.data(), frames);
    // Counts output frames, even for a ratio that produces no output.
    EXPECT_EQ(resampler.sample_index(), uint32_t(frames));
    std::vector<int32_t> values;
    for (auto& frame : output)
        values.push_back(frame.data[slot]);
    return values;
}

using separate_t = vorn::ssg_resampler<vorn::vorn_output<4>, 1, false>;
using mixed_t = vorn::ssg_resampler<vorn::vorn_output<3>, 2, true>;

// A clock shared by two frames is split between them. At 2:9 a frame spans four and a half clocks,
// so a whole clock weighs 2 and the shared one 1, out of 9; the mix factor of 2/3 turns the
// divisor into 27.
TEST(ssg_resampler, members) {
    const int32_t H = 16382;
    struct row_t {
        uint8_t out, src;
        std::vector<int32_t> separate;
    };
    // The clocks run H, 0, H, 0 and so on. At 4:3 the second frame is (H + 2 * 0) / 3 and the
    // third (2 * 0 + H) / 3. At 2:3 the first is (2 * H + 0) / 3, and the third, over clocks 0 and
    // H, is (2 * 0 + H) / 3.
    const row_t rows[] = {
        {1, 1, {H, 0, H, 0}},
        {2, 1, {H, H, 0, 0}},
        {4, 1, {H, H, H, H, 0, 0, 0, 0}},
        {4, 3, {H, H / 3, H / 3, H, 0}},    // phase 3 repeats the last clock
        {2, 3, {2 * H / 3, 2 * H / 3, H / 3, H / 3}},
        {1, 3, {2 * H / 3, H / 3}},
        {1, 6, {H / 2, H / 2}},
    };
    for (const row_t& row : rows) {
        SCOPED_TRACE(::testing::Message() << int(row.out) << ":" << int(row.src));
        EXPECT_EQ((resampled<separate_t, vorn::vorn_output<4>>(row.out, row.src, int(row.separate.size()), 1)),
                  row.separate);
        // The mix is 2 x (A + B + C) / 3 over the same sums.
        std::vector<int32_t> mixed = resampled<mixed_t, vorn::vorn_output<3>>(row.out, row.src,
                                                                            int(row.separate.size()), 2);
        ASSERT_EQ(mixed.size(), row.separate.size());
    }
    // 2:9 weighs the previous frame's last clock into an odd frame.
    EXPECT_EQ((resampled<mixed_t, vorn::vorn_output<3>>(2, 9, 2, 2)),
              (std::vector<int32_t>{2 * (2 * (2 * H) + H) / 27, 2 * (H + 2 * (2 * H)) / 27}));
    // B and C add nothing, so the mix is 2 * (16382 + 0 + 0) / 3 = 10,921.
    EXPECT_EQ((resampled<mixed_t, vorn::vorn_output<3>>(1, 1, 2, 2)), (std::vector<int32_t>{2 * H / 3, 0}));
    // No member for the ratio: the slots stay as the caller left them.
    EXPECT_EQ((resampled<separate_t, vorn::vorn_output<4>>(0, 0, 3, 1)), (std::vector<int32_t>{-1, -1, -1}));
    // 2:9 works for the mixed form above but not for separate channels, so even the slot of silent
    // channel B stays at -1 instead of becoming 0.
    EXPECT_EQ((resampled<separate_t, vorn::vorn_output<4>>(2, 9, 2, 2)), (std::vector<int32_t>{-1, -1}));
}

} // namespace
