/*
 * Drives the chip through its address and data ports and checks the rendered frames against
 * hand-worked values. Output frames run at a quarter of the clock, and the FM value is held for as
 * many of them as the prescaler asks. Slot 0 of a frame carries FM and slots 1 to 3 the SSG
 * channels. A saved state must bring back the prescaler along with the sound.
 */
#include "audio/fm/ym2203.h"

#include "chip_helpers.h"
#include "signal.h"
#include "test_host.h"

#include <gtest/gtest.h>

namespace {

using namespace vorn_test;

constexpr uint32_t CLOCK = 4000000;

using ym2203_fixture = chip_fixture<vorn::ym2203>;

TEST_F(ym2203_fixture, prescaler_changes_the_fm_repeat_not_the_output_rate) {
    struct step_t {
        uint8_t address;
        uint32_t prescale, repeat;
    };
    // The rows build on each other, so their order matters: 2Eh gives 3 when coming from 6 but
    // leaves 2 alone, and 2Dh must go back to 6 before 2Eh gives 3 again. The repeat is three
    // times the prescale, and 30h changes nothing.
    const step_t steps[] = {{0x2E, 3, 9}, {0x2F, 2, 6}, {0x2E, 2, 6}, {0x2D, 6, 18}, {0x2E, 3, 9}, {0x30, 3, 9}};
    EXPECT_EQ(chip.fm_repeat(), 18u);
    for (const step_t& step : steps) {
        SCOPED_TRACE(int(step.address));
        chip.write_address(step.address);
        EXPECT_EQ(chip.engine().clock_prescale(), step.prescale);
        EXPECT_EQ(chip.fm_repeat(), step.repeat);
        EXPECT_EQ(chip.sample_rate(CLOCK), CLOCK / 4);
    }
    // Data written after a prescaler address goes to the FM map.
    chip.write_address(0x2F);
    chip.write_data(0x12);
    EXPECT_EQ(chip.engine().regs().read(0x2F), 0x12);
    // Busy time scales with the prescale, so 32 units at prescale 2 are reported as 64 clocks.
    EXPECT_EQ(host.busy.back(), 32u * 2);
}

TEST_F(ym2203_fixture, each_fm_sample_lasts_fm_repeat_frames) {
    opn_voice(chip, 0, {});
    // 720 frames hold 40 FM samples and so 39 places where the value can change. Asking for more
    // than 30 leaves room for equal neighbours.
    std::vector<vorn::ym2203::output_data> frames = render(chip, 18 * 40);
    int changes = 0;
    for (size_t i = 1; i < frames.size(); i++) {
        if (frames[i].data[0] != frames[i - 1].data[0]) {
            EXPECT_EQ(i % 18, 0u) << i;
            changes++;
        }
    }
    EXPECT_GT(changes, 30);
    // 439.96 Hz at the FM rate of clock / 72.
    std::vector<int32_t> fm;
    for (const auto& frame : render(chip, CLOCK / 4 / 4))
        fm.push_back(frame.data[0]);
    // The held values are measured at the frame rate of 1 MHz; 250,000 frames cover a quarter of a
    // second.
    EXPECT_NEAR(measure_frequency(fm, CLOCK / 4.0), 1038 * (CLOCK / 72.0) / (1 << 17), 0.2);
}

TEST(ym2203, dac_keeps_ten_significant_bits) {
    struct row_t {
        int32_t in, out;
    };
    // Rounding goes down, not toward zero: 1001 gives 1000 and -1001 gives -1002. Near the top the
    // step is 64, so 32767 becomes 32704, while 40000 is clipped to 32767 and not rounded.
    for (row_t row : {row_t{40000, 32767}, {-40000, -32768}, {511, 511}, {1001, 1000}, {32767, 32704}, {-1001, -1002},
                      {-512, -512}, {0, 0}}) {
        SCOPED_TRACE(row.in);
        EXPECT_EQ(vorn::ym2203::dac_format(row.in), row.out);
    }
}

TEST_F(ym2203_fixture, ssg_channels_fill_slots_1_to_3) {
    chip.write(0, 0x02);
    chip.write(1, 0x01); // channel B period 1
    chip.write(0, 0x07);
    // Gate bits are active low; 3Dh leaves only bit 1 clear.
    chip.write(1, 0x3D); // only B's tone gate
    chip.write(0, 0x09);
    chip.write(1, 0x0F);
    std::vector<vorn::ym2203::output_data> frames = render(chip, 16);
    for (size_t i = 0; i < frames.size(); i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(frames[i].data[1], 0);
        EXPECT_EQ(frames[i].data[3], 0);
        // One SSG sample per four frames, flipping each sample.
        EXPECT_EQ(frames[i].data[2], (i / 4) % 2 == 0 ? 16382 : 0);
    }
    chip.write(0, 0x09);
    EXPECT_EQ(chip.read(1), 0x0F);
    chip.write(0, 0xFF);
    EXPECT_EQ(chip.read(1), 0x00);
}

TEST_F(ym2203_fixture, restore_selects_the_saved_prescale) {
    chip.write_address(0x2E);
    opn_voice(chip, 0, {});
    render(chip, 1000);
    std::vector<uint8_t> buffer;
    vorn::vorn_saved_state saver(buffer, vorn::vorn_saved_state::SAVING);
    chip.save_restore(saver);

    test_host other_host;
    vorn::ym2203 copy(other_host);
    copy.reset();
    // The fresh copy stands at 18, so the 9 below can only come from the restored state.
    ASSERT_EQ(copy.fm_repeat(), 18u);
    vorn::vorn_saved_state restorer(buffer, vorn::vorn_saved_state::RESTORING);
    copy.save_restore(restorer);
    EXPECT_EQ(copy.fm_repeat(), 9u);
    auto expected = render(chip, 5000);
    auto actual = render(copy, 5000);
    for (size_t i = 0; i < expected.size(); i++)
        for (int s = 0; s < 4; s++)
            ASSERT_EQ(actual[i].data[s], expected[i].data[s]) << i;
}

} // namespace
