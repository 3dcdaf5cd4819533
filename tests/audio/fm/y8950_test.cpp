#include "audio/fm/y8950.h"

#include "chip_helpers.h"
#include "test_host.h"

#include <gtest/gtest.h>

namespace {

using namespace vorn_test;
using vorn::adpcm_b_channel;

using y8950_fixture = chip_fixture<vorn::y8950>;

TEST_F(y8950_fixture, register_08h_is_split_between_fm_and_adpcm) {
    write_register(chip, 0x08, 0x4F);
    EXPECT_EQ(chip.engine().regs().read(0x08), 0x40);
    EXPECT_EQ(chip.adpcm().reg(0x01), 0x8F);
}

TEST_F(y8950_fixture, io_and_keyboard_ports) {
    write_register(chip, 0x18, 0x05);
    write_register(chip, 0x19, 0xFF);
    write_register(chip, 0x06, 0x77);
    EXPECT_EQ(host.writes, (std::vector<test_host::access_t>{{vorn::ACCESS_IO, 0, 0x05}, {vorn::ACCESS_IO, 1, 0x77}}));
    host.memory[vorn::ACCESS_IO] = {0xA5, 0x3C}; // what the ports answer, whatever the mask
    chip.write(0, 0x19);
    EXPECT_EQ(chip.read(1), 0xA5);
    chip.write(0, 0x05);
    EXPECT_EQ(chip.read(1), 0x3C);
    chip.write(0, 0x09);
    EXPECT_EQ(chip.read(1), 0x00);
    chip.write(0, 0x30);
    EXPECT_EQ(chip.read(1), 0xFF);
}

TEST_F(y8950_fixture, busy_time_by_register) {
    host.busy.clear();
    write_register(chip, 0x1A, 0x00);
    write_register(chip, 0x1B, 0x00);
    EXPECT_EQ(host.busy, (std::vector<uint32_t>{48, 48, 48, 336}));
}

TEST_F(y8950_fixture, adpcm_flags_in_the_status) {
    // After reset ADPCM-B is ready: bit 3; the fixed bits 1 and 2 read 0.
    EXPECT_EQ(chip.read_status(), 0x08);
    write_register(chip, 0x04, 0x08); // mask buffer ready from the read
    EXPECT_EQ(chip.read_status(), 0x00);
    write_register(chip, 0x04, 0x00);
    EXPECT_EQ(chip.read_status(), 0x08);

    // Processor-fed playback: start clears ready at the first data byte, then plays.
    write_register(chip, 0x07, 0x80);
    write_register(chip, 0x0F, 0x77);
    EXPECT_EQ(chip.read_status(), 0x01);
    EXPECT_TRUE(chip.adpcm().status() & adpcm_b_channel::PLAYING_FLAG);
}

TEST_F(y8950_fixture, adpcm_sample_reaches_the_output) {
    host.memory[vorn::ACCESS_ADPCM_B].assign(0x100, 0x71);
    write_register(chip, 0x08, 0x00);  // shift 2
    write_register(chip, 0x0B, 0x3F);  // end
    write_register(chip, 0x10, 0x00);  // delta-N
    write_register(chip, 0x11, 0x40);
    write_register(chip, 0x12, 0xFF);  // level
    write_register(chip, 0x07, 0xA0);  // start from memory
    std::vector<int32_t> samples = render_slot(chip, 400);
    EXPECT_NE(*std::max_element(samples.begin(), samples.end()), 0);
    EXPECT_FALSE(host.reads.empty());
}

} // namespace
