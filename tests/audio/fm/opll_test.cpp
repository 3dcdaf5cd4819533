/*
 * Tests the OPLL family from the bus up: pitch, output level, the user and built-in instruments,
 * rhythm mode, and the depress stage that precedes a new attack. Notes are set up through the
 * address and data ports by the fixture. The results are then taken from rendered samples, from an
 * operator's live envelope, or from the operator cache recomputed out of the registers. The last
 * tests build chips with replacement instrument data instead of the built-in set.
 */
#include "audio/fm/opll.h"

#include "chip_helpers.h"
#include "signal.h"
#include "test_host.h"

#include <gtest/gtest.h>

#include <array>

namespace {

using namespace vorn_test;

// Divided by 72 and cut to an integer this gives the 49715 samples a second used throughout.
constexpr uint32_t CLOCK = 3579545;

// User instrument: a silent modulator (it never attacks) over a sustained
// sine carrier.
constexpr std::array<uint8_t, 8> plain_sine = {0x21, 0x21, 0x3F, 0x00, 0x00, 0xF0, 0x0F, 0x0F};

struct opll_fixture : ::testing::Test {
    opll_fixture() { chip.reset(); }

    void write(uint8_t reg, uint8_t value) {
        chip.write(0, reg);
        chip.write(1, value);
    }
    // Registers 0 to 7 hold the patch of instrument 0. Modulator and carrier bytes alternate up to
    // register 7, so patch[1] is the carrier's flags and multiple and patch[7] its sustain level
    // and release rate.
    void user_instrument(const std::array<uint8_t, 8>& patch) {
        for (uint8_t i = 0; i < 8; i++)
            write(i, patch[i]);
    }
    // The high nibble of instrument_volume selects the instrument, 0 being the user's, and the low
    // nibble is an attenuation, so 0x00 is the user patch at its loudest.
    void play(uint32_t channel, uint32_t fnum, uint32_t block, uint8_t instrument_volume = 0x00, bool key = true,
              bool sus = false) {
        write(uint8_t(0x30 + channel), instrument_volume);
        write(uint8_t(0x10 + channel), uint8_t(fnum));
        // Written last because it holds the key bit. Fnum 290 is 122h, so at block 4 the register
        // above gets 22h and this one 10h | 4 << 1 | 1 = 19h.
        write(uint8_t(0x20 + channel), uint8_t((sus ? 0x20 : 0) | (key ? 0x10 : 0) | block << 1 | fnum >> 8));
    }
    // Operators are numbered in pairs: channel n has its modulator at 2n and its carrier at 2n +
    // 1. The same index goes to cache as opoffs, so channel 1's carrier is cache(1, 3).
    const vorn::opll_base::fm_engine::operator_t& op(uint32_t index) const {
        return *chip.engine().debug_operator(index);
    }
    // Computes the values afresh from the registers, so a write shows up here without rendering a
    // sample first.
    vorn::opdata_cache cache(uint32_t channel, uint32_t opoffs) {
        vorn::opdata_cache result;
        chip.engine().regs().cache_operator_data(channel, opoffs, result);
        return result;
    }

    // Declared before chip because chip is built from it.
    test_host host;
    vorn::ym2413 chip{host};
};

TEST_F(opll_fixture, pitch_and_output_scale) {
    EXPECT_EQ(chip.sample_rate(CLOCK), 49715u);
    struct row_t {
        uint32_t fnum, block;
        uint8_t multiple;
        double factor;
    };
    for (row_t row : {row_t{290, 4, 1, 1}, {290, 0, 1, 1}, {400, 7, 1, 1}, {290, 4, 0, 0.5}, {290, 2, 11, 10}}) {
        SCOPED_TRACE(::testing::Message() << row.fnum << " " << row.block << " " << int(row.multiple));
        chip.reset();
        std::array<uint8_t, 8> patch = plain_sine;
        patch[1] = uint8_t(0x20 | row.multiple);
        user_instrument(patch);
        play(0, row.fnum, row.block);
        render(chip, 100); // past the attack
        // For example, fnum 290 at block 4 gives 290 * 16 * 49715 / 2^19 = 439.98 Hz.
        double expected = row.fnum * double(1 << row.block) * row.factor * 49715 / (1 << 19);
        std::vector<int32_t> melody = render_slot(chip, samples_for(expected, 49715));
        EXPECT_NEAR(measure_frequency(melody, 49715), expected, expected * 2e-4);
        // A full-level carrier: -8168 >> 5, then * 128 / 9.
        EXPECT_EQ(peak(melody), 256 * 128 / 9);
    }
}

TEST_F(opll_fixture, user_instrument_is_heard_as_written) {
    user_instrument(plain_sine);
    play(0, 290, 4);
    render(chip, 100);
    EXPECT_NEAR(measure_frequency(render_slot(chip, 5000), 49715), 440, 0.5);
    write(0x01, 0x22); // carrier multiple 2
    // The new multiple is heard in the note that is already sounding, with no new key-on.
    EXPECT_NEAR(measure_frequency(render_slot(chip, 5000), 49715), 880, 1);
    EXPECT_EQ(cache(0, 1).multiple, 4u);

    // A built-in instrument ignores the user registers.
    vorn::opdata_cache before = cache(1, 3);
    play(1, 290, 4, 0x30);
    before = cache(1, 3);
    // These would change the carrier's multiple and attack if channel 1, which plays instrument 3,
    // took them from the user registers.
    write(0x01, 0x2F);
    write(0x05, 0x00);
    vorn::opdata_cache after = cache(1, 3);
    EXPECT_EQ(after.multiple, before.multiple);
    EXPECT_EQ(after.eg_rate[vorn::EG_ATTACK], before.eg_rate[vorn::EG_ATTACK]);
}

TEST_F(opll_fixture, rhythm_mode_moves_channels_7_to_9_to_the_second_output) {
    user_instrument(plain_sine);
    play(6, 290, 4);
    std::vector<vorn::opll_base::output_data> melodic = render(chip, 500);
    int32_t melody = 0, rhythm = 0;
    for (const auto& record : melodic) {
        melody = std::max(melody, std::abs(record.data[0]));
        rhythm = std::max(rhythm, std::abs(record.data[1]));
    }
    EXPECT_GT(melody, 3000);
    EXPECT_EQ(rhythm, 0);

    chip.reset();
    // Sets the pitch with the channel's own key bit clear, so what sounds below is keyed by the
    // rhythm register.
    play(6, 290, 4, 0x00, false);
    write(0x0E, 0x30); // rhythm on, bass drum
    melody = rhythm = 0;
    for (const auto& record : render(chip, 2000)) {
        melody = std::max(melody, std::abs(record.data[0]));
        rhythm = std::max(rhythm, std::abs(record.data[1]));
    }
    EXPECT_EQ(melody, 0);
    EXPECT_GT(rhythm, 1000);

    // Rhythm patches whatever the instrument registers hold; 37h and 38h
    // carry the hi-hat and tom-tom volumes.
    write(0x37, 0xA0);
    // The high nibble of 37h is 10; a volume step is 4 level units and a level unit is 8 of
    // attenuation, which gives 320. The low nibble is 0 and leaves operator 15 at full level.
    EXPECT_EQ(cache(7, 14).total_level, 4u * 10 * 8);
    EXPECT_EQ(cache(7, 15).total_level, 0u);
}

TEST_F(opll_fixture, a_loud_channel_is_depressed_before_it_attacks_again) {
    std::array<uint8_t, 8> patch = plain_sine;
    // With a fast release the level could fall far enough in the gap between the notes for the
    // depress stage to be skipped.
    patch[7] = 0x01; // slow release
    user_instrument(patch);
    play(0, 290, 4);
    render(chip, 100);
    ASSERT_EQ(op(1).state(), vorn::EG_SUSTAIN);
    play(0, 290, 4, 0x00, false);
    // The key-off must reach the engine before the next key-on, or the channel would not be seen
    // as released and keyed again.
    render(chip, 1);
    play(0, 290, 4);
    render(chip, 1);
    EXPECT_EQ(op(1).state(), vorn::EG_DEPRESS);
    // Rate 48 climbs one unit a sample to 200h, then the attack restarts the phase.
    uint32_t samples = 1;
    // The limit ends the loop if the state is never left; the count check below then fails.
    while (op(1).state() == vorn::EG_DEPRESS && samples < 1000) {
        render(chip, 1);
        samples++;
    }
    // The carrier starts close to full level, so nearly the whole way to 200h is climbed one unit
    // at a time. The margin covers the units already lost in release and the sample on which the
    // state changes.
    EXPECT_NEAR(samples, 0x200, 4);
    EXPECT_EQ(op(1).state(), vorn::EG_ATTACK);
    EXPECT_EQ(op(1).attenuation(), 0u); // key scaling lifts the attack to rate 62
    EXPECT_LT(op(1).phase(), 100u);

    // A silent channel attacks at once.
    play(2, 290, 4);
    render(chip, 1);
    // Operator 5 is the carrier of channel 2, which had not sounded yet.
    EXPECT_NE(op(5).state(), vorn::EG_DEPRESS);
}

TEST_F(opll_fixture, sustained_and_percussive_envelopes) {
    struct row_t {
        uint8_t carrier_flags;
        bool sus;
        uint8_t sustain_rate, release_rate;
    };
    // Release rate 3 at block 0 is rate 12.
    const row_t rows[] = {
        {0x21, false, 0, 12},
        {0x21, true, 0, 20},
        {0x01, false, 12, 28},
        {0x01, true, 12, 20},
    };
    // A sustained patch (flag 20h) holds its level, so its sustain rate is 0, and it releases at
    // the patch's rate. A percussive one falls at the patch's rate while the key is held and
    // releases at rate 7, or 28. The channel's sustain bit replaces either release rate with 5, or
    // 20.
    for (const row_t& row : rows) {
        SCOPED_TRACE(::testing::Message() << int(row.carrier_flags) << " " << row.sus);
        std::array<uint8_t, 8> patch = plain_sine;
        patch[1] = row.carrier_flags;
        patch[7] = 0x03;
        user_instrument(patch);
        play(0, 290, 0, 0x00, true, row.sus);
        vorn::opdata_cache carrier = cache(0, 1);
        EXPECT_EQ(carrier.eg_rate[vorn::EG_SUSTAIN], row.sustain_rate);
        EXPECT_EQ(carrier.eg_rate[vorn::EG_RELEASE], row.release_rate);
        EXPECT_EQ(carrier.eg_rate[vorn::EG_DEPRESS], 48);
    }
}

TEST_F(opll_fixture, vibrato_wraps_the_twelve_bit_frequency) {
    std::array<uint8_t, 8> patch = plain_sine;
    patch[1] = 0x61; // vibrato
    user_instrument(patch);
    play(0, 509, 0);
    vorn::opdata_cache carrier = cache(0, 1);
    // With vibrato the step depends on the LFO value of the sample, so the cache holds this marker
    // and compute_phase_step works out the number.
    EXPECT_EQ(carrier.phase_step, vorn::PHASE_STEP_DYNAMIC);
    auto& regs = chip.engine().regs();
    EXPECT_EQ(regs.compute_phase_step(0, 1, carrier, 0), 509u * 8 / 4);
    // 509 * 8 is 4072, and vibrato adds 7 * 4, where 7 is the top three bits of the fnum. The sum
    // 4100 exceeds twelve bits and wraps to 4, so the step drops from 1018 to 1.
    EXPECT_EQ(regs.compute_phase_step(0, 1, carrier, 8), ((509u * 8 + 7 * 4) & 0xFFF) / 4);
}

TEST_F(opll_fixture, bus) {
    host.busy.clear();
    chip.write(0, 0x10);
    chip.write(1, 0x22);
    // The address latch survives a data write, so this second byte replaces the first in register
    // 10h. An address write reports 12 busy clocks and a data write 84.
    chip.write(1, 0x23);
    EXPECT_EQ(host.busy, (std::vector<uint32_t>{12, 84, 84}));
    EXPECT_EQ(chip.engine().regs().read(0x10), 0x23);
    // Nothing is stored above 3Fh; 3Fh itself is the engine's mode register.
    host.mode_writes.clear();
    write(0x3F, 0x55);
    write(0x40, 0x66);
    EXPECT_EQ(host.mode_writes, (std::vector<uint8_t>{0x55}));
    EXPECT_EQ(chip.engine().regs().read(0x3F), 0x55);
}

// Instrument 1's modulator: multiple and total level of each chip's set.
template <class chip_t>
std::pair<uint32_t, uint32_t> instrument_1(const uint8_t* instruments = nullptr) {
    test_host host;
    chip_t chip(host, instruments);
    chip.reset();
    chip.write(0, 0x30);
    // Selects instrument 1 at volume 0 on channel 0, whose modulator is operator 0.
    chip.write(1, 0x10);
    vorn::opdata_cache cache;
    chip.engine().regs().cache_operator_data(0, 0, cache);
    return {cache.multiple, cache.total_level};
}

TEST(opll, each_chip_has_its_own_instruments) {
    // The first number is the doubled multiple and the second the level in steps of 8, so this
    // modulator has multiple 1 and level 30.
    EXPECT_EQ(instrument_1<vorn::ym2413>(), std::make_pair(2u, 30u * 8));
    EXPECT_EQ(instrument_1<vorn::ym2423>(), std::make_pair(2u, 27u * 8));
    EXPECT_EQ(instrument_1<vorn::ymf281>(), std::make_pair(4u, 26u * 8));
    EXPECT_EQ(instrument_1<vorn::ds1001>(), std::make_pair(6u, 5u * 8));
    // 18 patches of 8 bytes: fifteen instruments, then three for rhythm. The user patch is not
    // among them, so byte 0 opens instrument 1; 0Fh there gives 15 * 2 = 30, and 3Fh in byte 2
    // gives level 63.
    std::array<uint8_t, 144> replacement{};
    replacement[0] = 0x0F;
    replacement[2] = 0x3F;
    EXPECT_EQ(instrument_1<vorn::ym2413>(replacement.data()), std::make_pair(30u, 63u * 8));
}

TEST(opll, a_replacement_set_replaces_the_rhythm_patches) {
    auto bass_drum_peak = [](const uint8_t* instruments) {
        test_host host;
        vorn::ym2413 chip(host, instruments);
        chip.reset();
        chip.write(0, 0x16);
        chip.write(1, 0x20);
        // Sets block 2 and the top fnum bit with the key bit clear, which leaves the keying to the
        // rhythm register below.
        chip.write(0, 0x26);
        chip.write(1, 0x05);
        chip.write(0, 0x0E);
        chip.write(1, 0x30);
        return peak(render_slot(chip, 2000, 1));
    };
    std::array<uint8_t, 144> silent{}; // attack rate 0 everywhere
    EXPECT_GT(bass_drum_peak(nullptr), 1000);
    // Silence here shows that the rhythm patches were taken from the replacement data too and not
    // left at the built-in ones.
    EXPECT_EQ(bass_drum_peak(silent.data()), 0);
}

} // namespace
