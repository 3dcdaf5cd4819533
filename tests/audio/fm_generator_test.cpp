/*
 * Follows FM sound from register writes to mixed stereo floats, for an AdLib card and an FM Towns
 * generator. Port writes on the card become events of a packed register and value, and the
 * generator applies them to its chip when it renders. It then resamples from the chip's native
 * rate to 44100 Hz with a phase that has 14 fraction bits. The tests check each stage by itself,
 * then the pitch of a complete note.
 */
#include "audio/devices/adlib.h"
#include "audio/fmtowns_generator.h"
#include "cpu/handler.h"

#include "audio/audio_system.h"
#include "tests/audio/wave_probe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

struct fm_fixture : ::testing::Test {
    // Declared before the mixer, which is built from it. It lets tests run without time passing.
    wave_probe::still_clock_t clock;
    audio_system_t mixer{clock};

    // Register r = v through the card's ports.
    static void poke(adlib_t& card, uint8_t r, uint8_t v)
    {
        card.write_fm_addr(0x388, r);
        card.write_fm_data(0x389, v);
    }
};

TEST_F(fm_fixture, rates_and_steps)
{
    adlib_t card{mixer};
    fmtowns_generator_t towns{mixer};
    EXPECT_EQ(card.generator.native_rate, 49722u);
    // Native samples per output frame, scaled by 16384 and cut: 49722 / 44100 x 16384 = 18472.7.
    // The Towns step follows the same way from 55555.
    EXPECT_EQ(card.generator.step, 18472u);
    EXPECT_EQ(towns.native_rate, 55555u);
    EXPECT_EQ(towns.step, 20639u);
    // Generators join the mixer in the order they are constructed.
    EXPECT_EQ(mixer.generator_at(0), &card.generator);
    EXPECT_EQ(mixer.generator_at(1), &towns);
}

TEST_F(fm_fixture, status_fakes_the_timer_detection)
{
    adlib_t card{mixer};
    EXPECT_EQ(card.read_fm_status(0x388), 0x06);
    // 60h masks both timers and 80h clears their flags, the usual opening of AdLib detection.
    poke(card, 0x04, 0x60);
    poke(card, 0x04, 0x80);
    EXPECT_EQ(card.read_fm_status(0x388) & 0xE0, 0x00);
    poke(card, 0x02, 0xFF);
    // 21h starts timer 1 with timer 2 masked. Although the clock stands still, the next read is
    // C6h: interrupt 80h, timer 1 expired 40h and the 06h present at rest.
    poke(card, 0x04, 0x21);
    EXPECT_EQ(card.read_fm_status(0x388), 0xC6);
    poke(card, 0x04, 0x60);
    poke(card, 0x04, 0x80);
    EXPECT_EQ(card.read_fm_status(0x388), 0x06);
}

TEST_F(fm_fixture, wide_port_writes_split_into_bytes)
{
    adlib_t card{mixer};
    i386::i386_handler_t address_record, data_record;
    address_record.owner = data_record.owner = &card;
    address_record.set_read8_all<adlib_t, &adlib_t::read_fm_status>()->set_write8_all<adlib_t, &adlib_t::write_fm_addr>();
    data_record.set_write8_all<adlib_t, &adlib_t::write_fm_data>();
    address_record.write16(&address_record, 0x388, 0x2104);
    // The low byte 04h goes first and the high byte 21h after it, so 21h is the address that stays
    // latched.
    EXPECT_EQ(card.address, 0x21);
    data_record.write16(&data_record, 0x389, 0x2104);
    ASSERT_EQ(card.generator.events.size(), 2u);
    // Both bytes go to the latched register 21h, low byte first; an event word is the register
    // times 256 plus the value.
    EXPECT_EQ(card.generator.events[0].word, 0x2104u);
    EXPECT_EQ(card.generator.events[1].word, 0x2121u);
    EXPECT_EQ(address_record.read16(&address_record, 0x388), 0x0606);
    EXPECT_EQ(address_record.read32(&address_record, 0x388), 0x06060606u);
}

TEST_F(fm_fixture, phase_keeps_only_its_fraction)
{
    adlib_t card{mixer};
    std::vector<float> out(2048);
    uint32_t requests[2] = {};
    for (int k = 0; k < 8; ++k) {
        card.generator.generate_frames(out.data(), 1024, 1.0f);
        EXPECT_LT(card.generator.phase, 0x4000);
        // 1024 x 18472 / 16384 = 1154.5, so the carried half sample makes requests alternate
        // between 1154 and 1155. Losing the fraction would leave one of the two counts at zero.
        EXPECT_TRUE(card.generator.last_request == 1154 || card.generator.last_request == 1155);
        ++requests[card.generator.last_request - 1154];
    }
    EXPECT_GT(requests[0], 0u);
    EXPECT_GT(requests[1], 0u);
}

// 240,000 frames need more native samples than 32 bits of phase can count.
TEST_F(fm_fixture, a_long_request_asks_for_all_its_samples)
{
    adlib_t card{mixer};
    constexpr uint32_t frames = 240000;
    std::vector<float> out(2 * frames);
    card.generator.generate_frames(out.data(), frames, 1.0f);
    // 18472 x 240000 = 4433280000, past the 32-bit limit of 4294967296. The request must be 270585
    // samples with 15360 left as phase; a wrapped product would ask for only 8441.
    const uint64_t span = uint64_t{18472} * frames;
    EXPECT_EQ(card.generator.last_request, span >> 14);
    EXPECT_EQ(card.generator.phase, static_cast<int32_t>(span & 0x3FFF));
}

// Energy at `frequency` in the left channel, relative to the neighbours.
double goertzel(const std::vector<float>& out, double frequency)
{
    const double w = 2 * M_PI * frequency / 44100;
    double s1 = 0, s2 = 0;
    // Steps by two to take the left sample of each stereo frame.
    for (size_t k = 0; k < out.size(); k += 2) {
        const double s = out[k] + 2 * std::cos(w) * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    // Squared magnitude without scaling by length, so only results from the same buffer can be
    // compared.
    return s1 * s1 + s2 * s2 - 2 * std::cos(w) * s1 * s2;
}

TEST_F(fm_fixture, adlib_plays_its_f_number)
{
    adlib_t card{mixer};
    // A plain sine on channel 0: carrier loud, modulator silent, F-number
    // 580 at block 4, key on.
    const uint8_t writes[][2] = {{0x20, 0x01}, {0x23, 0x01}, {0x40, 0x3F}, {0x43, 0x00}, {0x60, 0xF0},
                                 {0x63, 0xF0}, {0x80, 0x00}, {0x83, 0x00}, {0xC0, 0x01}, {0xA0, 0x44},
                                 {0xB0, 0x32}};
    // 580 is 244h: A0h takes 44h, and B0h takes 32h, made of key on 20h, block 4 as 10h and the
    // high bits 2.
    for (const auto& w : writes)
        poke(card, w[0], w[1]);
    std::vector<float> out(2 * 44100, 0.0f);
    card.generator.render(out.data(), 44100, 0, mixer.ticks_per_frame, 1.0f);
    // 580 x 49722 / 65536 = 440.04 Hz. One second of sound resolves about 1 Hz, so 430 and 450 lie
    // well clear of the tone.
    const double at = goertzel(out, 440.04);
    EXPECT_GT(at, 100 * goertzel(out, 430));
    EXPECT_GT(at, 100 * goertzel(out, 450));
    float peak = 0;
    for (size_t k = 0; k < out.size(); k += 2) {
        peak = std::max(peak, std::abs(out[k]));
        ASSERT_EQ(out[k], out[k + 1]);
    }
    EXPECT_GT(peak, 0.05f);
}

TEST_F(fm_fixture, towns_bank_bit_and_saturation)
{
    fmtowns_generator_t towns{mixer};
    std::vector<uint8_t> none;
    // Reset leaves both speakers on (C0h) in register B4h of each bank.
    towns.process_event(0x0001B445, none);
    // In the event 1B445h, bit 16 picks the second bank, B4h is the register and 45h the value;
    // the first bank must keep its own.
    EXPECT_EQ(towns.chip.engine().regs().read(0x1B4), 0x45);
    EXPECT_EQ(towns.chip.engine().regs().read(0x0B4), 0xC0);
    towns.process_event(0x0000B480, none);
    EXPECT_EQ(towns.chip.engine().regs().read(0x0B4), 0x80);
    EXPECT_EQ(towns.chip.engine().regs().read(0x1B4), 0x45);
    // A chip sample at full positive scale stays positive.
    towns.samples[0].data[0] = 32768;
    towns.samples[0].data[1] = -40000;
    // Phase 0 makes the single frame come from samples[0]. Forced into 16 bits, 32768 would turn
    // negative, so it must stop at 32767, and -40000 at -32768.
    towns.phase = 0;
    std::vector<float> out(2, 0.0f);
    towns.generate_frames(out.data(), 1, 1.0f);
    EXPECT_EQ(out[0], 32767.0f / 32768.0f);
    EXPECT_EQ(out[1], -1.0f);
}

} // namespace
