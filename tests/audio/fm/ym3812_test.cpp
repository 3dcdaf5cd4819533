/*
 * Checks pitch, output rounding, bus timing and reset of the chip on the recording host, then
 * compares it with an OPL3. The comparison plays the same voice on both chips and expects the same
 * samples, one sample later and passed through this chip's DAC rounding.
 */
#include "audio/fm/ym3812.h"
#include "audio/fm/ymf262.h"

#include "chip_helpers.h"
#include "signal.h"
#include "test_host.h"

#include <gtest/gtest.h>

namespace {

using namespace vorn_test;

constexpr uint32_t OPL2_CLOCK = 3580000;

using opl2_fixture = chip_fixture<vorn::ym3812>;

TEST_F(opl2_fixture, sample_rate_is_clock_over_72) { EXPECT_EQ(chip.sample_rate(OPL2_CLOCK), 49722u); }

TEST_F(opl2_fixture, a440) {
    opl_sine_voice(chip, 0, 580, 4);
    // The phase moves 580 * 2^4 / 2^20 of a cycle per sample, which is 580 / 65536, or about
    // 440.05 Hz.
    EXPECT_NEAR(measure_frequency(render_slot(chip, 49722), 49722), 580 * 49722.0 / 65536, 0.01);
}

TEST(ym3812, dac_keeps_a_ten_bit_mantissa) {
    struct row_t {
        int32_t in, out;
    };
    // The step doubles with the range and rounding goes down: 30001 lies in the range with step 64
    // and becomes 468 * 64 = 29952. Only inputs beyond 16 bits are clipped, so 32768 gives 32767
    // while 32767 itself gives 32704.
    const row_t rows[] = {
        {0, 0},         {511, 511},       {-512, -512},     {1001, 1000},      {-1001, -1002},
        {30001, 29952}, {32767, 32704},   {32768, 32767},   {100000, 32767},   {-32768, -32768},
        {-32769, -32768}, {-100000, -32768},
    };
    for (const row_t& row : rows) {
        SCOPED_TRACE(row.in);
        EXPECT_EQ(vorn::ym3812::dac_format(row.in), row.out);
    }
}

TEST_F(opl2_fixture, bus_reports_busy_times_and_status) {
    host.busy.clear();
    chip.write(0, 0x20);
    chip.write(1, 0x01);
    EXPECT_EQ(host.busy, (std::vector<uint32_t>{48, 336}));
    // A busy chip still takes the write.
    host.busy_answer = true;
    chip.write(1, 0x02);
    EXPECT_EQ(chip.engine().regs().read(0x20), 0x02);
    // Without a host running the timers no flag ever rises.
    chip.write(0, 0x04);
    // 03h starts both timers, but this host only records the requests, so the status stays at its
    // idle 06h.
    chip.write(1, 0x03);
    render(chip, 100);
    EXPECT_EQ(chip.read(0), 0x06);
    EXPECT_EQ(chip.read(1), 0xFF);
}

TEST_F(opl2_fixture, reset_silences_at_once_and_keeps_the_latch) {
    opl_sine_voice(chip, 0, 580, 4);
    render(chip, 100);
    chip.write_address(0x40);
    chip.reset();
    // Read before rendering: reset itself must put the carrier at full attenuation, without a
    // release phase.
    EXPECT_EQ(chip.engine().debug_operator(3)->attenuation(), 0x3FFu);
    // No address is written after the reset, so the data lands in 40h only if the latch survived.
    chip.write_data(0x3F);
    EXPECT_EQ(chip.engine().regs().read(0x40), 0x3F);
    EXPECT_EQ(chip.engine().regs().read(0xB0), 0x00);
}

TEST_F(opl2_fixture, register_01h_does_not_gate_the_waveforms) {
    opl_operator_t carrier = opl_loud_carrier;
    // Register 01h is left as reset put it, and the waveform must still apply.
    carrier.waveform = 1; // half sine
    opl_sine_voice(chip, 0, 580, 4, carrier);
    render(chip, 200);
    std::vector<int32_t> samples = render_slot(chip, 2000);
    EXPECT_GT(*std::max_element(samples.begin(), samples.end()), 3000);
    // The negative half is gone.
    EXPECT_GT(*std::min_element(samples.begin(), samples.end()), -100);
}

// In additive connection the OPL2 adds the modulator of the previous sample.
TEST(ym3812, modulator_is_one_sample_later_than_on_the_opl3) {
    test_host host2, host3;
    vorn::ym3812 opl2(host2);
    vorn::ymf262 opl3(host3);
    opl2.reset();
    opl3.reset();
    opl_operator_t modulator = opl_loud_carrier;
    opl_operator_t silent_carrier = opl_loud_carrier;
    // With the carrier silent, additive connection leaves the modulator alone at the output.
    silent_carrier.attack_decay = 0x00; // never attacks
    opl_set_operator(opl2, 0, 0, modulator);
    opl_set_operator(opl2, 0, 1, silent_carrier);
    opl_set_channel(opl2, 0, 580, 4, 0x01);
    opl_set_operator(opl3, 0, 0, modulator);
    opl_set_operator(opl3, 0, 1, silent_carrier);
    // 31h is the same additive setting plus the two output enable bits of the OPL3.
    opl_set_channel(opl3, 0, 580, 4, 0x31);

    std::vector<int32_t> two = render_slot(opl2, 500);
    std::vector<int32_t> three = render_slot(opl3, 500);
    EXPECT_EQ(two[0], 0);
    EXPECT_GT(peak(three), 4000);
    for (size_t i = 1; i < two.size(); i++) {
        SCOPED_TRACE(i);
        // The OPL3 sample is halved before rounding: 2002 on the OPL3 becomes 1001 and then 1000
        // here, one sample later.
        ASSERT_EQ(two[i], vorn::ym3812::dac_format(three[i - 1] >> 1));
    }
}

} // namespace
