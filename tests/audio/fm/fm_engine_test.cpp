/*
 * Drives the shared FM engine through real chips and checks its timing sample by sample. The
 * envelope tests write a carrier patch, key it and count rendered samples until the level or state
 * they wait for appears. The timer tests read the requests, mode writes and IRQ changes that the
 * test host records, and fire expiries by hand through it. The algorithm tests render small sets
 * of loud operators and deduce from the sums which one modulates which. Register writes take
 * effect at the engine's next sweep, so several tests render a sample between two writes.
 */
#include "audio/fm/ym2612.h"
#include "audio/fm/ym3812.h"
#include "audio/fm/ymf262.h"

#include "chip_helpers.h"
#include "signal.h"
#include "test_host.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>

namespace {

using namespace vorn_test;
using vorn::EG_ATTACK;
using vorn::EG_DECAY;
using vorn::EG_RELEASE;
using vorn::EG_SUSTAIN;

// Envelopes, key handling, prepare sweeps and timers are the engine's; the
// OPL2 and OPL3 drive them here, with the carrier of channel 0 (operator 3)
// at block 0, where key scaling adds nothing to the rates.
template <class chip_t>
struct envelope_fixture : ::testing::Test {
    envelope_fixture() { chip.reset(); }

    const typename chip_t::fm_engine::operator_t& carrier() const { return *chip.engine().debug_operator(3); }
    // An opl_operator_t lists the bytes for registers 20h, 40h, 60h, 80h and E0h. {0x21, 0, 0xF0,
    // 0x0F, 0} is a sustained tone of multiple 1 at full level, attack 15, decay 0, sustain level
    // 0, release 15. The channel is set last, because that write carries the key bit.
    void key_on(const opl_operator_t& op) {
        opl_set_operator(chip, 0, 0, opl_quiet_modulator);
        opl_set_operator(chip, 0, 1, op);
        opl_set_channel(chip, 0, 580, 0);
    }
    // Pitch and block are passed again because they share a register with the key bit.
    void key_off() { opl_key(chip, 0, 580, 0, false); }
    // Samples until the carrier's attenuation satisfies done, at most limit.
    template <class predicate_t>
    uint32_t samples_until(predicate_t done, uint32_t limit = 100000) {
        // The condition is tested after a sample has been rendered, so the smallest count is 1 and
        // 0 is free to mean that the limit ran out.
        for (uint32_t n = 1; n <= limit; n++) {
            render(chip, 1);
            if (done())
                return n;
        }
        return 0;
    }

    // Has to stay above chip: members are built in the order they are declared, and chip is built
    // from host.
    test_host host;
    chip_t chip{host};
};

using opl_chips = ::testing::Types<vorn::ym3812, vorn::ymf262>;
TYPED_TEST_SUITE(envelope_fixture, opl_chips);

TYPED_TEST(envelope_fixture, attack_moves_by_a_sixteenth_of_the_remaining_level) {
    // Worked from 0x3FF: a -= ceil((a + 1) * increment / 16) per sample.
    struct row_t {
        uint8_t attack_rate; // effective rate 4 * AR
        uint32_t samples;
    };
    // The increments are 1, 2, 4 and 8 for rates 12 to 15. At 15 the value a + 1 halves with each
    // sample, from 1024 down to 1, which takes the ten samples of the last row.
    for (row_t row : {row_t{12, 73}, {13, 40}, {14, 21}, {15, 10}}) {
        SCOPED_TRACE(int(row.attack_rate));
        this->chip.reset();
        this->key_on({0x21, 0, uint8_t(row.attack_rate << 4), 0x0F, 0});
        EXPECT_EQ(this->samples_until([&] { return this->carrier().attenuation() == 0; }), row.samples);
    }
}

TYPED_TEST(envelope_fixture, decay_and_release_counts) {
    // Rates 48 and up move every sample: 1, 2, 4 or 8 units.
    struct row_t {
        uint8_t release_rate;
        uint32_t samples;
    };
    // The way from 0 to 3FFh is 1023 units, rounded up to whole steps: 1023 / 2 gives 512 samples
    // and 1023 / 8 gives 128.
    for (row_t row : {row_t{12, 1023}, {13, 512}, {14, 256}, {15, 128}}) {
        SCOPED_TRACE(int(row.release_rate));
        this->chip.reset();
        this->key_on({0x21, 0, 0xF0, row.release_rate, 0});
        // Attack 15 is over after ten samples, so the release below starts from attenuation 0.
        render(this->chip, 20);
        ASSERT_EQ(this->carrier().state(), EG_SUSTAIN);
        this->key_off();
        EXPECT_EQ(this->samples_until([&] { return this->carrier().attenuation() == 0x3FF; }), row.samples);
    }

    // Decay rate 12 to sustain level 1 (32 units): one unit a sample, the
    // first in the step that leaves the attack.
    this->chip.reset();
    this->key_on({0x21, 0, 0xFC, 0x1F, 0});
    this->samples_until([&] { return this->carrier().state() == EG_DECAY; });
    EXPECT_EQ(this->carrier().attenuation(), 1u);
    // 31 samples carry the level from 1 to 32. The step after that finds the sustain level reached
    // and changes the state, and the sustain flag then holds the level at 32.
    EXPECT_EQ(this->samples_until([&] { return this->carrier().state() == EG_SUSTAIN; }), 32u);
    EXPECT_EQ(this->carrier().attenuation(), 32u);
}

TYPED_TEST(envelope_fixture, time_doubles_for_every_four_rate_steps_below_48) {
    uint32_t previous = 0;
    // Register rates 8 to 12 are effective rates 32 to 48, so the release shrinks from about 16 *
    // 1023 samples to 1023, within the limit of samples_until.
    for (uint8_t release_rate = 8; release_rate <= 12; release_rate++) {
        SCOPED_TRACE(int(release_rate));
        this->chip.reset();
        this->key_on({0x21, 0, 0xF0, release_rate, 0});
        render(this->chip, 20);
        this->key_off();
        uint32_t samples = this->samples_until([&] { return this->carrier().attenuation() == 0x3FF; });
        if (previous != 0)
            EXPECT_NEAR(double(previous) / samples, 2.0, 0.02);
        previous = samples;
    }
    // Ties the chain of ratios to a known length; by itself the loop would accept times that are
    // all wrong by the same factor.
    EXPECT_EQ(previous, 1023u);
}

TYPED_TEST(envelope_fixture, rate_extremes) {
    // Key scaling at block 7 lifts attack rate 12 to 62 or 63: instant.
    for (uint32_t fnum : {0x000u, 0x200u}) {
        SCOPED_TRACE(fnum);
        this->chip.reset();
        opl_set_operator(this->chip, 0, 0, opl_quiet_modulator);
        // 31h adds the key scale rate flag to the sustain flag. The effective rate is 4 * 12 plus
        // the key code: 48 + 14 = 62 for fnum 000h and 48 + 15 = 63 for 200h.
        opl_set_operator(this->chip, 0, 1, {0x31, 0, 0xC0, 0x0F, 0});
        opl_set_channel(this->chip, 0, fnum, 7);
        // Full level at key-on, and the same sample's envelope step leaves
        // the attack (sustain level 0 skips the decay).
        render(this->chip, 1);
        EXPECT_EQ(this->carrier().attenuation(), 0u);
        EXPECT_EQ(this->carrier().state(), EG_SUSTAIN);
    }

    // Attack rate 0 never moves.
    this->chip.reset();
    this->key_on({0x21, 0, 0x0F, 0x0F, 0});
    render(this->chip, 5000);
    EXPECT_EQ(this->carrier().state(), EG_ATTACK);
    EXPECT_EQ(this->carrier().attenuation(), 0x3FFu);
}

TYPED_TEST(envelope_fixture, sustain_level_0_skips_the_decay) {
    // Without the sustain flag the level goes on falling at the release rate while the key is
    // held, but the state still reads EG_SUSTAIN. The attack takes 73 of the 200 samples, so both
    // sides of the change are covered.
    this->key_on({0x01, 0, 0xC4, 0x0F, 0});
    for (int n = 0; n < 200; n++) {
        render(this->chip, 1);
        ASSERT_NE(this->carrier().state(), EG_DECAY) << n;
    }
    EXPECT_EQ(this->carrier().state(), EG_SUSTAIN);
}

TYPED_TEST(envelope_fixture, released_channel_leaves_the_active_mask_at_the_periodic_sweep) {
    this->key_on({0x21, 0, 0xF0, 0x0F, 0});
    render(this->chip, 20);
    this->key_off();
    render(this->chip, 4097); // release is complete after 128 samples
    EXPECT_EQ(this->carrier().attenuation(), 0x3FFu);
    // Bit 0 is channel 0. Full attenuation alone does not clear it, a sweep does. The key-off
    // write caused one at the first of these samples, and the next periodic one falls on the
    // 4098th.
    EXPECT_EQ(this->chip.engine().active_channel_mask() & 1, 1u);
    render(this->chip, 1);
    EXPECT_EQ(this->chip.engine().active_channel_mask() & 1, 0u);
}

TYPED_TEST(envelope_fixture, keying_during_attack_keeps_the_phase) {
    // Attack rate 4 is slow enough that the carrier is still attacking after 100 samples.
    this->key_on({0x21, 0, 0x40, 0x0F, 0});
    render(this->chip, 100);
    uint32_t phase = this->carrier().phase();
    opl_key(this->chip, 0, 580, 0, true);
    render(this->chip, 1);
    // A restart would put the phase back near zero. A cycle lasts about 1808 samples at this
    // pitch, so the phase has not wrapped and a plain comparison is enough.
    EXPECT_GT(this->carrier().phase(), phase);
}

template <class chip_t>
struct opl_pitch : ::testing::Test {
    test_host host;
    chip_t chip{host};
};
TYPED_TEST_SUITE(opl_pitch, opl_chips);

TYPED_TEST(opl_pitch, sine_follows_fnum_block_and_multiple) {
    struct row_t {
        uint32_t fnum, block, multiple;
        double factor; // multiples 0 and 11 act as one half and 10
    };
    const row_t rows[] = {
        {580, 0, 1, 1},   {580, 1, 1, 1},   {580, 2, 1, 1},  {580, 3, 1, 1},  {580, 4, 1, 1},  {580, 5, 1, 1},
        {580, 6, 1, 1},   {580, 7, 1, 1},   {580, 4, 0, 0.5}, {580, 0, 0, 0.5}, {580, 4, 11, 10}, {580, 2, 15, 15},
        {100, 7, 15, 15},
    };
    const double rate = 49722;
    for (const row_t& row : rows) {
        SCOPED_TRACE(::testing::Message() << "fnum " << row.fnum << " block " << row.block << " multiple " << row.multiple);
        this->chip.reset();
        opl_operator_t carrier = opl_loud_carrier;
        carrier.flags_multiple = uint8_t(0x20 | row.multiple);
        opl_operator_t modulator = opl_quiet_modulator;
        modulator.flags_multiple = carrier.flags_multiple;
        opl_set_operator(this->chip, 0, 0, modulator);
        opl_set_operator(this->chip, 0, 1, carrier);
        opl_set_channel(this->chip, 0, row.fnum, row.block);
        // For example, fnum 580 at block 4 gives 580 * 16 * 49722 / 2^20 = 440.04 Hz.
        double expected = row.fnum * double(1 << row.block) * row.factor * rate / (1 << 20);
        double measured = measure_frequency(render_slot(this->chip, samples_for(expected, 49722)), rate);
        EXPECT_NEAR(measured, expected, expected * 2e-4);
    }
}

//
// Timers and the IRQ line through the host.
//

struct timer_fixture : ::testing::Test {
    timer_fixture() {
        chip.reset();
        // The reset itself cancels both timers, and those requests would otherwise head the lists
        // that the tests compare.
        host.timers.clear();
        host.irq_changes.clear();
    }
    void write(uint8_t reg, uint8_t value) { write_register(chip, reg, value); }
    test_host host;
    vorn::ym3812 chip{host};
};

TEST_F(timer_fixture, reset_stops_both_timers_through_a_mode_write) {
    host.mode_writes.clear();
    host.timers.clear();
    chip.reset();
    EXPECT_EQ(host.mode_writes, (std::vector<uint8_t>{0}));
    // A request is a timer number and a count of input clocks, with -1 for a stop. Timer B, number
    // 1, is handled before timer A, and the expected lists depend on that order.
    EXPECT_EQ(host.timers, (std::vector<timer_request>{{1, -1}, {0, -1}}));
}

TEST_F(timer_fixture, timer_a_period_in_input_clocks) {
    struct row_t {
        uint8_t value;
        int32_t samples;
    };
    // Timer A runs 4 * (256 - value) samples of 72 input clocks: value FFh gives 4 samples, or 288
    // clocks.
    for (row_t row : {row_t{0, 1024}, {0x80, 512}, {0xFF, 4}}) {
        SCOPED_TRACE(int(row.value));
        // Stops the timer left running by the row before, because the load bit would not restart
        // it.
        write(0x04, 0x00);
        host.timers.clear();
        write(0x02, row.value);
        write(0x04, 0x01);
        EXPECT_EQ(host.timers, (std::vector<timer_request>{{1, -1}, {0, row.samples * 72}}));
    }
}

TEST_F(timer_fixture, timer_b_first_period_is_shortened_by_the_sample_count) {
    render(chip, 21); // low four bits: 5
    write(0x03, 0x00);
    host.timers.clear();
    write(0x04, 0x02);
    ASSERT_EQ(host.timers, (std::vector<timer_request>{{1, (4096 - 5) * 72}, {0, -1}}));

    host.expire(1);
    // An expiry reloads the full period of 16 * (256 - 0) samples; the shortening applies to a
    // start.
    EXPECT_EQ(host.timers.back(), (timer_request{1, 4096 * 72}));
    EXPECT_EQ(chip.read_status(), 0xA6); // IRQ, timer B, and the two fixed bits
    EXPECT_EQ(host.irq_changes, (std::vector<bool>{true}));

    render(chip, 11); // low four bits: 0
    write(0x03, 0xFF);
    write(0x04, 0x00);
    host.timers.clear();
    write(0x04, 0x02);
    EXPECT_EQ(host.timers.front(), (timer_request{1, 16 * 72}));
}

TEST_F(timer_fixture, load_bit_does_not_restart_a_running_timer) {
    write(0x04, 0x01);
    host.timers.clear();
    write(0x02, 0x40);
    write(0x04, 0x01);
    // What counts is that no request for timer 0 appears, although its value has changed. The stop
    // for timer 1 is there because the mode write deals with both timers.
    EXPECT_EQ(host.timers, (std::vector<timer_request>{{1, -1}}));
    write(0x04, 0x00);
    EXPECT_EQ(host.timers.back(), (timer_request{0, -1}));
}

TEST_F(timer_fixture, irq_changes_are_reported_once_and_reset_leaves_timers_running) {
    write(0x04, 0x03);
    host.timers.clear();
    host.expire(0);
    // The flag is already set, so the second expiry leaves the IRQ line as it was and adds no
    // entry to irq_changes.
    host.expire(0);
    EXPECT_EQ(host.irq_changes, (std::vector<bool>{true}));
    EXPECT_EQ(chip.read_status(), 0xC6);

    host.timers.clear();
    // Bit 7 clears the flags and makes the write leave the timer bits alone: the register reads
    // 83h afterwards, the new bit over the old 03h.
    write(0x04, 0x80);
    EXPECT_EQ(host.irq_changes, (std::vector<bool>{true, false}));
    EXPECT_EQ(chip.read_status(), 0x06);
    EXPECT_TRUE(host.timers.empty());
    EXPECT_EQ(chip.engine().regs().read(0x04), 0x83);
}

TEST_F(timer_fixture, masked_flags_stay_hidden_and_raise_no_irq) {
    write(0x04, 0x22); // timer B running, its flag masked
    host.expire(1);
    EXPECT_EQ(chip.read_status(), 0x06);
    EXPECT_TRUE(host.irq_changes.empty());
}

TEST(fm_engine, csm_keys_every_opl2_channel_for_one_sweep) {
    test_host host;
    vorn::ym3812 chip(host);
    chip.reset();
    write_register(chip, 0x08, 0x80);
    write_register(chip, 0x04, 0x01);
    host.expire(0);
    render(chip, 1);
    for (uint32_t op = 0; op < 18; op++) {
        SCOPED_TRACE(op);
        // Operators come in groups of six, three modulators and then their three carriers. The
        // modulators are expected to be keyed and the carriers to stay released. No attack rate
        // was written, so a keyed operator remains in EG_ATTACK.
        EXPECT_EQ(chip.engine().debug_operator(op)->state(), op % 6 < 3 ? EG_ATTACK : EG_RELEASE);
    }
    write_register(chip, 0x20, 0x01); // any write brings the next sweep
    render(chip, 1);
    // The CSM key lasts for one sweep and the next one drops it, without a key-off write.
    EXPECT_EQ(chip.engine().debug_operator(0)->state(), EG_RELEASE);
}

//
// Algorithms: which operators are heard and which modulate a heard one,
// probed with one or two loud operators and the rest never attacking.
//

struct algorithm_row_t {
    uint32_t algorithm;
    std::set<int> heard;                 // operators 1-4
    std::set<std::pair<int, int>> edges; // modulator -> heard operator
};

// render_with takes an algorithm and a mask in which bit n makes operator n loud; bit 0 is unused.
// Calls must return equally long, repeatable renders, because they are compared sample by sample.
template <class setup_t>
void probe_algorithm(const algorithm_row_t& row, setup_t render_with) {
    SCOPED_TRACE(row.algorithm);
    std::vector<int32_t> single[5];
    for (int op = 1; op <= 4; op++) {
        single[op] = render_with(row.algorithm, 1u << op);
        bool heard = std::any_of(single[op].begin(), single[op].end(), [](int32_t v) { return v != 0; });
        EXPECT_EQ(heard, row.heard.count(op) == 1) << "operator " << op;
    }
    for (int carrier : row.heard) {
        for (int modulator = 1; modulator <= 4; modulator++) {
            if (modulator == carrier)
                continue;
            // If the two together equal the sum of their single renders, neither modulates the
            // other. An indirect modulator shows no edge, since the operator between them is
            // silent: in OPN algorithm 0 operator 1 acts through 2 and 3, so 3 into 4 is the one
            // edge listed.
            std::vector<int32_t> both = render_with(row.algorithm, (1u << modulator) | (1u << carrier));
            bool additive = true;
            for (size_t i = 0; i < both.size(); i++)
                additive &= both[i] == single[modulator][i] + single[carrier][i];
            EXPECT_EQ(!additive, row.edges.count({modulator, carrier}) == 1)
                << "operator " << modulator << " into " << carrier;
        }
    }
}

// Renders channel 1 of an OPN2 through the engine, at full scale.
std::vector<int32_t> render_opn_channel(uint32_t algorithm, uint32_t loud) {
    test_host host;
    vorn::ym2612 chip(host);
    chip.reset();
    const uint16_t group[5] = {0, 0, 8, 4, 12}; // register group of operators 1-4
    for (int op = 1; op <= 4; op++) {
        bool on = (loud >> op) & 1;
        // The operator's number is also its multiple, so the four run at different frequencies.
        write_register(chip, uint16_t(0x30 + group[op]), uint8_t(op));
        write_register(chip, uint16_t(0x40 + group[op]), 8);
        write_register(chip, uint16_t(0x50 + group[op]), on ? 0x1F : 0x00);
        write_register(chip, uint16_t(0x80 + group[op]), 0x0F);
    }
    write_register(chip, 0xB0, uint8_t(algorithm));
    write_register(chip, 0xA4, 0x22);
    write_register(chip, 0xA0, 0x69);
    write_register(chip, 0x28, 0xF0);
    std::vector<int32_t> samples;
    for (int n = 0; n < 400; n++) {
        // Clocks the engine directly with a mask of the six channels, then takes the output of
        // channel 1 alone.
        chip.engine().clock(0x3F);
        vorn::ym2612::output_data out;
        out.clear();
        // probe_algorithm compares exact sums, so rounding or clipping at this point would look
        // like modulation.
        chip.engine().output(out, 0, 32767, 1);
        samples.push_back(out.data[0]);
    }
    return samples;
}

TEST(fm_engine, opn_algorithms) {
    const algorithm_row_t rows[] = {
        {0, {4}, {{3, 4}}},
        {1, {4}, {{3, 4}}},
        {2, {4}, {{1, 4}, {3, 4}}},
        {3, {4}, {{2, 4}, {3, 4}}},
        {4, {2, 4}, {{1, 2}, {3, 4}}},
        {5, {2, 3, 4}, {{1, 2}, {1, 3}, {1, 4}}},
        {6, {2, 3, 4}, {{1, 2}}},
        {7, {1, 2, 3, 4}, {}},
    };
    for (const algorithm_row_t& row : rows)
        probe_algorithm(row, render_opn_channel);
}

// Renders the four-operator pair of OPL3 channels 1 and 4 on output A.
std::vector<int32_t> render_opl3_pair(uint32_t algorithm, uint32_t loud) {
    test_host host;
    vorn::ymf262 chip(host);
    chip.reset();
    write_register(chip, 0x105, 0x01);
    write_register(chip, 0x104, 0x01);
    render(chip, 1); // the pairing is rewired at the next sweep, before the key-on
    // Register offsets of operators 1-4: the first two belong to channel 1, the last two to
    // channel 4.
    const uint16_t offset[5] = {0, 0x00, 0x03, 0x08, 0x0B};
    for (int op = 1; op <= 4; op++) {
        bool on = (loud >> op) & 1;
        write_register(chip, uint16_t(0x20 + offset[op]), uint8_t(0x20 | op));
        write_register(chip, uint16_t(0x40 + offset[op]), 8);
        write_register(chip, uint16_t(0x60 + offset[op]), on ? 0xF0 : 0x00);
        write_register(chip, uint16_t(0x80 + offset[op]), 0x0F);
    }
    // The algorithm number is split over two connection bits, the high one in channel 4 and the
    // low one in channel 1. Algorithm 2 therefore sets bit 0 of C3h and leaves bit 0 of C0h clear.
    write_register(chip, 0xC3, uint8_t((algorithm >> 1) & 1));
    // Keying channel 1 sounds the whole pair; 10h routes it to output A.
    opl_set_channel(chip, 0, 580, 4, uint8_t(0x10 | (algorithm & 1)));
    std::vector<int32_t> samples;
    for (int n = 0; n < 400; n++) {
        chip.engine().clock(0x3FFFF);
        vorn::ymf262::output_data out;
        out.clear();
        chip.engine().output(out, 0, 32767, 0x3FFFF);
        samples.push_back(out.data[0]);
    }
    return samples;
}

TEST(fm_engine, opl_four_operator_algorithms) {
    const algorithm_row_t rows[] = {
        {0, {4}, {{3, 4}}},
        {1, {1, 4}, {{3, 4}}},
        {2, {2, 4}, {{1, 2}, {3, 4}}},
        {3, {1, 3, 4}, {{2, 3}}},
    };
    for (const algorithm_row_t& row : rows)
        probe_algorithm(row, render_opl3_pair);
}

} // namespace
