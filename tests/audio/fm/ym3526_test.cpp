/*
 * Checks that the chip ignores a waveform setting and plays a full sine at the expected pitch, and
 * that its idle reads are fixed.
 */
#include "audio/fm/ym3526.h"

#include "chip_helpers.h"
#include "signal.h"
#include "test_host.h"

#include <gtest/gtest.h>

namespace {

using namespace vorn_test;

TEST(ym3526, plays_only_the_sine) {
    test_host host;
    vorn::ym3526 chip(host);
    chip.reset();
    EXPECT_EQ(chip.read(0), 0x06);
    EXPECT_EQ(chip.read(1), 0xFF);
    opl_operator_t carrier = opl_loud_carrier;
    carrier.waveform = 1; // the half sine of later revisions
    opl_sine_voice(chip, 0, 580, 4, carrier);
    render(chip, 100);
    std::vector<int32_t> samples = render_slot(chip, 5000);
    // A half sine would have no negative half, so this deep minimum proves the setting is ignored.
    EXPECT_LT(*std::min_element(samples.begin(), samples.end()), -3000);
    EXPECT_NEAR(measure_frequency(samples, 49722), 580 * 49722.0 / 65536, 0.05);
}

} // namespace
