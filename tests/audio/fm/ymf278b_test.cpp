/*
 * Checks how the FM and wavetable halves of a YMF278B share one chip: status bits, port gating,
 * sample rates and the final mix. Wavetable registers are reached through ports 4 and 5, which
 * respond only after 03h has been written to 105h, so tests that use them set that first.
 */
#include "audio/fm/ymf278b.h"

#include "chip_helpers.h"
#include "test_host.h"

#include <gtest/gtest.h>

namespace {

using namespace vorn_test;

struct ymf278b_fixture : ::testing::Test {
    ymf278b_fixture() {
        chip.reset();
        host.memory[vorn::ACCESS_PCM].assign(0x10000, 0);
    }
    void fm_write(uint16_t reg, uint8_t value) { write_register(chip, reg, value); }
    void pcm_write(uint8_t reg, uint8_t value) {
        chip.write(4, reg);
        chip.write(5, value);
    }
    test_host host;
    vorn::ymf278b chip{host};
};

TEST_F(ymf278b_fixture, identification_status) {
    EXPECT_EQ(chip.read(0), 0x06);
    EXPECT_EQ(chip.read(0), 0x00);
    fm_write(0x105, 0x01);
    EXPECT_EQ(chip.read(0), 0x00);
    // Setting NEW alone with 01h showed nothing. Adding NEW2 raises 02h for a single read; the
    // next read finds it gone.
    fm_write(0x105, 0x03);
    EXPECT_EQ(chip.read(0), 0x02);
    EXPECT_EQ(chip.read(0), 0x00);
    EXPECT_EQ(chip.read(1), 0xFF);
}

TEST_F(ymf278b_fixture, wavetable_port_needs_new2) {
    host.busy.clear();
    pcm_write(0x50, 0x12);
    // With NEW2 clear the write is dropped entirely: no busy period and no register change.
    EXPECT_TRUE(host.busy.empty());
    EXPECT_EQ(chip.wavetable().regs().read(0x50), 0x00);
    fm_write(0x105, 0x03);
    host.busy.clear();
    pcm_write(0x50, 0x12);
    // The address and data writes together make one busy period.
    EXPECT_EQ(host.busy, (std::vector<uint32_t>{88}));
    EXPECT_EQ(chip.read(5), 0x12);
    // Selecting an FM address takes port 5 away from wavetable register 50h, so it no longer reads
    // 12h.
    chip.write(0, 0x20);
    EXPECT_EQ(chip.read(5), 0x00);
}

TEST_F(ymf278b_fixture, wave_load_shows_in_the_status_for_13_samples) {
    fm_write(0x105, 0x03);
    // Uses up the 02h raised by setting NEW2, so the one read later can only come from the wave
    // load.
    chip.read(0);
    pcm_write(0x08, 0x00);
    std::vector<vorn::ymf278b::output_data> out(12);
    chip.generate(out.data(), 12);
    EXPECT_EQ(chip.read(0), 0x02);
    chip.generate(out.data(), 1);
    EXPECT_EQ(chip.read(0), 0x00);
}

TEST_F(ymf278b_fixture, fm_runs_192_clocks_per_171_samples) {
    opl_sine_voice(chip, 0, 580, 4); // a phase step of 9280 = 9.0625 waveform entries
    std::vector<vorn::ymf278b::output_data> out(171);
    chip.generate(out.data(), 171);
    // 192 x 9280 / 1024 = 1740 waveform entries; 171 FM samples would give only 1549.
    EXPECT_EQ(chip.engine().debug_operator(3)->phase(), 192u * 9280 / 1024);
    EXPECT_EQ(chip.sample_rate(33868800), 44100u);
}

TEST_F(ymf278b_fixture, mix_gains) {
    EXPECT_EQ(chip.wavetable().regs().read(0xF8), 0x1B);
    EXPECT_EQ(chip.wavetable().regs().read(0xF9), 0x00);
    // An FM voice on outputs A and B reaches the main pair at gain 722 / 2048.
    fm_write(0x105, 0x03);
    opl_sine_voice(chip, 0, 580, 4);
    fm_write(0xC0, 0x30);
    std::vector<vorn::ymf278b::output_data> out(600);
    chip.generate(out.data(), 600);
    int32_t main = 0, extra = 0;
    for (const auto& record : out) {
        main = std::max(main, record.data[4]);
        extra = std::max({extra, record.data[0], record.data[1], record.data[2], record.data[3]});
    }
    // 8168 is the voice's peak before the mix: 8168 x 722 / 2048 = 2879 after the shift.
    EXPECT_EQ(main, (8168 * 722) >> 11);
    EXPECT_EQ(extra, 0);
    pcm_write(0xF8, 0x3F); // mute FM
    out.resize(100);
    chip.generate(out.data(), 100);
    for (const auto& record : out)
        ASSERT_EQ(record.data[4], 0);
}

} // namespace
