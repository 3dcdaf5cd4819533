/*
 * Checks the YMF289B's own mode, switched on by bit 2 of 105h, which brings busy status and
 * register readback, then its register clear and its two-channel output. Registers of the high
 * bank need bit 0 of 105h as well, so tests that use both write 05h.
 */
#include "audio/fm/ymf289b.h"

#include "chip_helpers.h"
#include "test_host.h"

#include <gtest/gtest.h>

namespace {

using namespace vorn_test;

using ymf289b_fixture = chip_fixture<vorn::ymf289b>;

TEST_F(ymf289b_fixture, own_mode_shows_busy_and_reads_registers_back) {
    // The host claims to be busy throughout, yet the status stays 00h until the mode is set.
    host.busy_answer = true;
    EXPECT_EQ(chip.read(0), 0x00);
    write_register(chip, 0xA0, 0x44);
    chip.write(0, 0xA0);
    EXPECT_EQ(chip.read(1), 0xFF);

    chip.write_address_hi(0x05); // reaches 105h with NEW clear
    chip.write_data(0x04);
    // The same busy answer from the host now shows as 05h.
    EXPECT_EQ(chip.read(0), 0x05);
    chip.write(0, 0xA0);
    EXPECT_EQ(chip.read(1), 0x44);
    EXPECT_EQ(chip.read(2), 0xFF);
    host.busy.clear();
    chip.write(0, 0x20);
    chip.write(1, 0x01);
    EXPECT_EQ(host.busy, (std::vector<uint32_t>{56, 56}));
}

TEST_F(ymf289b_fixture, register_108h_bit_2_clears_every_register) {
    write_register(chip, 0x105, 0x05);
    write_register(chip, 0x1A0, 0x12);
    // The clear takes 108h itself and 105h with it, so the chip also leaves its own mode.
    write_register(chip, 0x108, 0x04);
    EXPECT_EQ(chip.engine().regs().read(0x105), 0);
    EXPECT_EQ(chip.engine().regs().read(0x1A0), 0);
    EXPECT_EQ(chip.engine().regs().read(0x108), 0);
}

TEST_F(ymf289b_fixture, two_outputs) {
    write_register(chip, 0x105, 0x01);
    opl_sine_voice(chip, 0, 580, 4);
    write_register(chip, 0xC0, 0xF0);
    std::vector<vorn::ymf289b::output_data> records(500);
    // Marks outputs 2 and 3. C0h asks for all four outputs, but generate must write only the first
    // two and leave the marks alone.
    for (auto& record : records)
        record.data[2] = record.data[3] = 12345;
    chip.generate(records.data(), uint32_t(records.size()));
    int32_t left = 0;
    for (const auto& record : records) {
        left = std::max(left, record.data[0]);
        ASSERT_EQ(record.data[0], record.data[1]);
        ASSERT_EQ(record.data[2], 12345);
    }
    EXPECT_GT(left, 4000);
}

} // namespace
