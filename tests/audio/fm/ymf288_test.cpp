/*
 * Checks what the YMF288 does in its own mode, entered by writing 02h to register 20h, and how its
 * readback, timer flags and busy periods behave.
 */
#include "audio/fm/ymf288.h"

#include "chip_helpers.h"
#include "test_host.h"

#include <gtest/gtest.h>

namespace {

using namespace vorn_test;

using ymf288_fixture = chip_fixture<vorn::ymf288>;

TEST_F(ymf288_fixture, ymf288_mode_busy_periods_and_readback) {
    write_register(chip, 0xB4, 0x80);
    chip.write(0, 0xB4);
    // B4h holds 80h already but reads as 00h until the mode is entered.
    EXPECT_EQ(chip.read(1), 0x00);
    host.busy.clear();
    write_register(chip, 0x20, 0x02);
    EXPECT_EQ(host.busy, (std::vector<uint32_t>{192}));
    host.busy.clear();
    write_register(chip, 0x30, 0x01); // FM
    write_register(chip, 0x00, 0x01); // SSG
    write_register(chip, 0x11, 0x3F); // ADPCM-A
    // Three address and data pairs: each address costs 16, the data 16 for FM and SSG but 192 for
    // ADPCM-A.
    EXPECT_EQ(host.busy, (std::vector<uint32_t>{16, 16, 16, 16, 16, 192}));
    chip.write(0, 0xB4);
    EXPECT_EQ(chip.read(1), 0x80);
}

TEST_F(ymf288_fixture, no_csm_and_no_io_ports) {
    write_register(chip, 0x27, 0xC0);
    // Bit 7 of the mode is dropped, so C0h is kept as 40h.
    EXPECT_EQ(chip.engine().regs().read(0x27), 0x40);
    chip.write(0, 0x0E);
    EXPECT_EQ(chip.read(1), 0xFF);
    chip.write(0, 0xFF);
    EXPECT_EQ(chip.read(1), 2);
    EXPECT_EQ(chip.read(3), 0);
}

TEST_F(ymf288_fixture, reset_leaves_flag_control_clear) {
    write_register(chip, 0x24, 0xFF);
    write_register(chip, 0x27, 0x05);
    host.expire(0);
    EXPECT_EQ(chip.read(2), 0x01);
    // The timer flag showed without any earlier write to 110h; setting bit 0 there now hides it.
    write_register(chip, 0x110, 0x01);
    EXPECT_EQ(chip.read(2), 0x00);
}

} // namespace
