/*
 * Checks status flags, channel gating, port banking, rhythm playback and saved state through the
 * bus. Timer flags rise only when the test makes the host expire a timer, and sample data comes
 * from the host's memory vectors. Many steps depend on the flags or addresses left by the step
 * before, so reads and writes can't be reordered freely.
 */
#include "audio/fm/ym2608.h"

#include "chip_helpers.h"
#include "signal.h"
#include "test_host.h"

#include <gtest/gtest.h>

namespace {

using namespace vorn_test;

// Both ADPCM memories hold one repeated byte, so a test can tell fetched data from the 0 that the
// host returns outside its memory. The host is declared before the chip because the chip is
// constructed from it.
struct ym2608_fixture : ::testing::Test {
    ym2608_fixture() {
        chip.reset();
        host.memory[vorn::ACCESS_ADPCM_A].assign(0x2000, 0x17);
        host.memory[vorn::ACCESS_ADPCM_B].assign(0x40000, 0x71);
    }
    // Rendering moves the chip on, so two calls in a row measure successive stretches of sound,
    // not the same one.
    int32_t left_peak(uint32_t frames) {
        std::vector<int32_t> left;
        for (const auto& frame : render(chip, frames))
            left.push_back(frame.data[0]);
        return peak(left);
    }
    test_host host;
    vorn::ym2608 chip{host};
};

TEST_F(ym2608_fixture, extended_status_and_flag_control) {
    // Flag control 1Ch hides end of sample and buffer ready after reset.
    EXPECT_EQ(chip.read(2), 0x00);
    write_register(chip, 0x24, 0xFF);
    write_register(chip, 0x27, 0x05);
    host.expire(0);
    EXPECT_EQ(chip.read(0), 0x01);
    EXPECT_EQ(chip.read(2), 0x01);

    // 110h = 01h masks timer A (and lets buffer ready through); the next
    // port-2 read clears the timer flag.
    write_register(chip, 0x110, 0x01);
    EXPECT_EQ(chip.read(0), 0x01);
    // This read returns 08h for buffer ready and also drops the timer flag, so the port 0 check
    // before it still sees 01h and the one after it sees 00h.
    EXPECT_EQ(chip.read(2), 0x08);
    EXPECT_EQ(chip.read(0), 0x00);

    // 110h = 80h clears every flag at once.
    write_register(chip, 0x110, 0x00);
    // Flag control is back at 00h, so the new expiry is not masked and raises the flag again.
    host.expire(0);
    ASSERT_EQ(chip.read(0), 0x01);
    write_register(chip, 0x110, 0x80);
    EXPECT_EQ(chip.read(0), 0x00);

    // Buffer ready shows once flag control lets it through.
    write_register(chip, 0x110, 0x00);
    EXPECT_EQ(chip.read(2), 0x08);
    host.busy_answer = true;
    // 88h is the host's busy answer in bit 7 plus buffer ready in bit 3.
    EXPECT_EQ(chip.read(2), 0x88);
}

TEST_F(ym2608_fixture, three_channel_mode_until_29h_bit_7) {
    // Channel 3 is the fourth channel, the first one that stays silent until bit 7 of 29h is set.
    opn_voice(chip, 3, {});
    EXPECT_EQ(left_peak(2000), 0);
    write_register(chip, 0x29, 0x80);
    EXPECT_GT(left_peak(2000), 1000);
    write_register(chip, 0x29, 0x00);
    render(chip, 18); // the FM sample already taken
    EXPECT_EQ(left_peak(2000), 0);
}

TEST_F(ym2608_fixture, ports_and_banks) {
    host.busy.clear();
    chip.write_address_hi(0x30);
    chip.write_data(0x55);
    // An address latched through the high port does not accept data through the low port: no busy
    // time is reported and 130h stays 0.
    EXPECT_TRUE(host.busy.empty());
    EXPECT_EQ(chip.engine().regs().read(0x130), 0);

    chip.write(0, 0xFF);
    EXPECT_EQ(chip.read(1), 1); // identification

    // Port 3 reads ADPCM-B memory through register 08h after two dummy reads.
    write_register(chip, 0x100, 0x20);
    chip.write_address_hi(0x08);
    EXPECT_EQ(chip.read(3), 0);
    EXPECT_EQ(chip.read(3), 0);
    EXPECT_EQ(chip.read(3), 0x71);
    chip.write_address_hi(0x10);
    EXPECT_EQ(chip.read(3), 0);
}

TEST_F(ym2608_fixture, rhythm_channels_play_the_built_in_layout) {
    write_register(chip, 0x11, 0x3F); // ADPCM-A total level
    write_register(chip, 0x10, 0x02); // key channel 1
    EXPECT_GT(left_peak(8 * 18 * 3), 0);
    ASSERT_FALSE(host.reads.empty());
    // No start address was written, so the first fetch at 1C0h shows where the built-in layout
    // puts channel 1.
    EXPECT_EQ(host.reads.front(), (test_host::access_t{vorn::ACCESS_ADPCM_A, 0x1C0}));
}

TEST_F(ym2608_fixture, saved_state_round_trip) {
    write_register(chip, 0x29, 0x80);
    opn_voice(chip, 4, {});
    write_register(chip, 0x11, 0x3F);
    write_register(chip, 0x10, 0x01);
    write_register(chip, 0x00, 0x20);
    write_register(chip, 0x07, 0x3E);
    write_register(chip, 0x08, 0x0C);
    render(chip, 3000);
    std::vector<uint8_t> buffer;
    vorn::vorn_saved_state saver(buffer, vorn::vorn_saved_state::SAVING);
    chip.save_restore(saver);

    test_host other_host;
    // The second host starts with empty memory, which reads as 0; without this copy the rhythm
    // channel would decode other data than the original.
    other_host.memory[vorn::ACCESS_ADPCM_A] = host.memory[vorn::ACCESS_ADPCM_A];
    vorn::ym2608 copy(other_host);
    copy.reset();
    vorn::vorn_saved_state restorer(buffer, vorn::vorn_saved_state::RESTORING);
    copy.save_restore(restorer);
    // The original has not been rendered since the save, so both chips start from the same point.
    auto expected = render(chip, 10000);
    auto actual = render(copy, 10000);
    for (size_t i = 0; i < expected.size(); i++)
        for (int s = 0; s < 3; s++)
            ASSERT_EQ(actual[i].data[s], expected[i].data[s]) << i;
}

} // namespace
