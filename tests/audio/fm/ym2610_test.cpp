#include "audio/fm/ym2610.h"

#include "chip_helpers.h"
#include "test_host.h"

#include <gtest/gtest.h>

namespace {

using namespace vorn_test;

struct ym2610_fixture : ::testing::Test {
    ym2610_fixture() {
        chip.reset();
        host.memory[vorn::ACCESS_ADPCM_A].assign(0x10000, 0x37);
        host.memory[vorn::ACCESS_ADPCM_B].assign(0x10000, 0x37);
    }
    test_host host;
    vorn::ym2610 chip{host, 0x36};
};

TEST_F(ym2610_fixture, adpcm_b_memory_is_always_external) {
    write_register(chip, 0x1B, 0xFF);   // level
    write_register(chip, 0x19, 0x00);   // delta-N
    write_register(chip, 0x1A, 0x80);
    write_register(chip, 0x10, 0x80);   // start, processor data asked for
    render(chip, 9 * 8);
    ASSERT_FALSE(host.reads.empty());
    EXPECT_EQ(host.reads.front().type, vorn::ACCESS_ADPCM_B);
}

TEST_F(ym2610_fixture, end_flags) {
    // ADPCM-B: one 256-byte block at delta-N 8000h ends after 1024 FM samples.
    write_register(chip, 0x19, 0x00);
    write_register(chip, 0x1A, 0x80);
    write_register(chip, 0x10, 0x80);
    render(chip, 9 * 1100);
    EXPECT_EQ(chip.read(2), 0x80);
    write_register(chip, 0x1C, 0x80);
    EXPECT_EQ(chip.read(2), 0x00);
    render(chip, 9 * 10);
    EXPECT_EQ(chip.read(2), 0x00);
    write_register(chip, 0x1C, 0x00);
    EXPECT_EQ(chip.read(2), 0x00); // set again only when the end flag comes back

    // ADPCM-A: channel 3 plays one block and its bit stays until cleared.
    write_register(chip, 0x100, 0x08);
    render(chip, 9 * 3 * 600);
    EXPECT_EQ(chip.read(2), 0x08);
    render(chip, 9 * 30);
    EXPECT_EQ(chip.read(2), 0x08);
    write_register(chip, 0x1C, 0x08);
    EXPECT_EQ(chip.read(2), 0x00);
}

TEST_F(ym2610_fixture, channels_outside_the_mask_never_run) {
    opn_voice(chip, 0, {});
    opn_voice(chip, 1, {});
    render(chip, 9 * 100);
    EXPECT_EQ(chip.engine().debug_operator(0)->state(), vorn::EG_RELEASE);
    EXPECT_EQ(chip.engine().debug_operator(0)->attenuation(), 0x3FFu);
    EXPECT_NE(chip.engine().debug_operator(1)->state(), vorn::EG_RELEASE);
}

TEST_F(ym2610_fixture, ports) {
    chip.write(0, 0x0E);
    EXPECT_EQ(chip.read(1), 0xFF);
    chip.write(0, 0xFF);
    EXPECT_EQ(chip.read(1), 1);
    EXPECT_EQ(chip.read(3), 0);
    host.busy_answer = true;
    EXPECT_EQ(chip.read(0), 0x80);
    EXPECT_EQ(chip.read(2), 0x00); // no busy bit on the end flags
}

} // namespace
