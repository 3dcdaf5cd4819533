/*
 * Runs the wavetable engine against a host with 4 MB of sample memory and checks the memory port,
 * wave headers, pitch, pan, playback, envelopes, level glides and state restore. Writing a voice's
 * wave number makes the engine fetch a 12-byte header from that memory, so tests that play a wave
 * store the header and any nonzero samples first, then write the wave number and key on last.
 * Register decoding is checked through cache, without clocking, while sound and envelope progress
 * are checked through sample, one output frame at a time.
 */
#include "audio/fm/pcm_engine.h"

#include "test_host.h"

#include <gtest/gtest.h>

namespace {

using namespace vorn_test;
using vorn::ACCESS_PCM;

struct pcm_fixture : ::testing::Test {
    pcm_fixture() {
        engine.reset();
        host.memory[ACCESS_PCM].assign(0x400000, 0);
    }
    uint8_t* memory() { return host.memory[ACCESS_PCM].data(); }
    // A header for wave number wave: 8-bit samples at start, looping from
    // loop to end, instant attack and no decay.
    void header(uint32_t wave, uint32_t start, uint16_t loop, uint16_t end, uint8_t format = 0) {
        uint8_t* h = memory() + wave * 12;
        // Multi-byte values are stored high byte first, and the end as its two's complement: an
        // end of 100 becomes FF9Ch. The format takes the top two bits of the first byte, above the
        // start address.
        const uint8_t bytes[12] = {uint8_t(format << 6 | start >> 16), uint8_t(start >> 8), uint8_t(start), uint8_t(loop >> 8),
                                   uint8_t(loop), uint8_t((0x10000 - end) >> 8), uint8_t(0x10000 - end), 0x00,
                                   0xF0, 0x00, 0x0F, 0x00};
        std::copy(bytes, bytes + 12, h);
    }
    vorn::pcm_cache cache(uint32_t voice) {
        vorn::pcm_cache result;
        engine.regs().cache_channel_data(voice, result);
        return result;
    }
    vorn::vorn_output<4> sample() {
        engine.clock(vorn::pcm_engine::ALL_CHANNELS);
        vorn::vorn_output<4> out;
        // Cleared first, so the frame holds nothing but what this one output call puts there.
        out.clear();
        engine.output(out, vorn::pcm_engine::ALL_CHANNELS);
        return out;
    }
    const vorn::pcm_channel& voice(uint32_t index) const { return *engine.debug_channel(index); }
    // Declared before the engine because members are constructed in this order and the engine is
    // built from the host.
    test_host host;
    vorn::pcm_engine engine{host};
};

TEST_F(pcm_fixture, memory_port) {
    // Bit 0 of 02h opens the memory port. Registers 03h to 05h hold the address, high byte first,
    // and each access through 06h moves it on by one. The second write therefore wraps from
    // 3FFFFFh to 0, and the address then reads back as 1.
    engine.write(0x02, 0x21);
    engine.write(0x03, 0x3F);
    engine.write(0x04, 0xFF);
    engine.write(0x05, 0xFF);
    engine.write(0x06, 0x11);
    engine.write(0x06, 0x22);
    EXPECT_EQ(memory()[0x3FFFFF], 0x11);
    EXPECT_EQ(memory()[0], 0x22);
    EXPECT_EQ(engine.read(0x05), 0x01);
    EXPECT_EQ(engine.read(0x03), 0x00);
    engine.write(0x05, 0x00);
    EXPECT_EQ(engine.read(0x06), 0x22);
    EXPECT_EQ(engine.read(0x05), 0x01);
    // Outside access mode 06h is a plain register.
    engine.write(0x02, 0x20);
    engine.write(0x06, 0x5A);
    EXPECT_EQ(engine.read(0x06), 0x5A);
    // The address still stood at 1, so a write that leaked through to memory would have landed
    // here.
    EXPECT_EQ(memory()[1], 0x00);
}

TEST_F(pcm_fixture, header_locations_for_waves_384_and_up) {
    struct row_t {
        uint8_t block;
        uint32_t header;
    };
    // Block 0 keeps wave 384 in the table at address 0, at 384 * 12 = 1200h. Other blocks place it
    // at block * 80000h.
    for (row_t row : {row_t{0, 384 * 12}, {1, 0x80000}, {3, 0x180000}}) {
        SCOPED_TRACE(int(row.block));
        engine.write(0x02, uint8_t(0x20 | row.block << 2));
        host.reads.clear();
        // Goes first because the write to 08h loads the header. The count of 12 reads also shows
        // that this write alone loads nothing.
        engine.write(0x20, 0x01); // wave number bit 8
        engine.write(0x08, 0x80); // wave 384
        ASSERT_EQ(host.reads.size(), 12u);
        EXPECT_EQ(host.reads.front().address, row.header);
        EXPECT_EQ(host.reads.back().address, row.header + 11);
    }
}

TEST_F(pcm_fixture, pitch_steps) {
    struct row_t {
        uint8_t r38, r20;
        uint32_t step;
    };
    // The high nibble of 38h is a signed octave, and the 10-bit F-number F is split over 38h and
    // 20h. The step is (1024 + F) << (5 + octave), where 10000h is one sample per output sample.
    // Octave 7 with F = 1023 gives 7FFh << 12 = 7FF000h, and octave -8 with F = 0 gives 80h.
    for (row_t row : {row_t{0x00, 0x00, 0x8000}, {0x10, 0x00, 0x10000}, {0x77, 0xFE, 0x7FF000}, {0xF0, 0x00, 0x4000},
                      {0x80, 0x00, 0x80}, {0x90, 0x00, 0x100}}) {
        SCOPED_TRACE(int(row.r38));
        engine.write(0x38, row.r38);
        engine.write(0x20, row.r20);
        EXPECT_EQ(cache(0).step, row.step);
    }
}

TEST_F(pcm_fixture, panpot) {
    struct row_t {
        uint8_t pan;
        uint32_t left, right;
    };
    // Values are attenuations, 32 per pan step, with 3FFh for a muted side. Pans 1 to 7 lower the
    // left side and 9 to 15 the right, counted down from 16: 12 gives (16 - 12) * 32 = 128. Pan 8
    // mutes both.
    for (row_t row : {row_t{0, 0, 0}, {3, 96, 0}, {7, 0x3FF, 0}, {8, 0x3FF, 0x3FF}, {9, 0, 0x3FF}, {12, 0, 128}}) {
        SCOPED_TRACE(int(row.pan));
        engine.write(0x68, row.pan);
        EXPECT_EQ(cache(0).pan_left, row.left);
        EXPECT_EQ(cache(0).pan_right, row.right);
    }
}

TEST_F(pcm_fixture, plays_and_loops_a_wave) {
    // The end is exclusive: after position 3 playback returns to position 2, so the last two
    // samples repeat.
    header(0, 0x1000, 2, 4);
    const uint8_t samples[4] = {0x10, 0x20, 0x30, 0x40};
    std::copy(samples, samples + 4, memory() + 0x1000);
    engine.write(0x38, 0x10); // one sample per sample
    engine.write(0x50, 0x01); // level 0, direct
    engine.write(0x08, 0x00);
    engine.write(0x68, 0x80);
    std::vector<int32_t> left;
    for (int n = 0; n < 8; n++)
        left.push_back(sample().data[0]);
    // 0x10 << 8 at full volume: (8168 * 4096) >> 15 = 1021.
    EXPECT_EQ(left, (std::vector<int32_t>{1021, 2042, 3063, 4084, 3063, 4084, 3063, 4084}));
}

TEST_F(pcm_fixture, sample_formats) {
    const uint8_t data[6] = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC};
    std::copy(data, data + 6, memory() + 0x2000);
    struct row_t {
        uint8_t format;
        std::vector<int32_t> values;
    };
    // Format 1 packs two 12-bit samples into three bytes. From 12h 34h 56h the first takes 12h and
    // the low nibble 4, the second 56h and the high nibble 3. Format 2 reads 16 bits, high byte
    // first.
    for (row_t row : {row_t{0, {0x1200, 0x3400}}, {2, {0x1234, 0x5678}}, {1, {0x1240, 0x5630}}}) {
        SCOPED_TRACE(int(row.format));
        engine.reset();
        header(0, 0x2000, 0, 4, row.format);
        engine.write(0x38, 0x10);
        engine.write(0x50, 0x01);
        engine.write(0x08, 0x00);
        engine.write(0x68, 0x80);
        for (int32_t value : row.values)
            EXPECT_EQ(sample().data[0], (8168 * value) >> 15);
    }
}

TEST_F(pcm_fixture, key_on_and_off_between_samples_start_the_note) {
    header(0, 0x1000, 0, 100);
    engine.write(0x08, 0x00);
    // Both writes arrive before the next clock. The key-on must still start the note, and the
    // later key-off write releases it.
    engine.write(0x68, 0x80);
    engine.write(0x68, 0x00);
    sample();
    EXPECT_NE(voice(0).state(), vorn::EG_RELEASE);
    engine.write(0x68, 0x00);
    sample();
    EXPECT_EQ(voice(0).state(), vorn::EG_RELEASE);
}

TEST_F(pcm_fixture, damp_and_reverb) {
    engine.write(0x68, 0x40);
    // Damping replaces the voice's own rates: it fades at 48 down to level 80h and at 63 from
    // there on, whether the key is held or not.
    vorn::pcm_cache damped = cache(0);
    EXPECT_EQ(damped.eg_rate[vorn::EG_DECAY], 48);
    EXPECT_EQ(damped.eg_rate[vorn::EG_SUSTAIN], 63);
    EXPECT_EQ(damped.eg_rate[vorn::EG_RELEASE], 63);
    EXPECT_EQ(damped.eg_sustain, 0x80u);

    // Reverb: after fading by C0h the voice continues at rate 5, key-off or not.
    header(0, 0x1000, 0, 100);
    // Bit 3 turns reverb on; the octave stays 0.
    engine.write(0x38, 0x08);
    engine.write(0x08, 0x00);
    // Written after the wave number so that it has the last word over the sustain rate of 0 in the
    // header.
    engine.write(0xB0, 0x0C); // sustain level 0, sustain rate 12
    engine.write(0x68, 0x80);
    // The limit ends the loop if the state is never reached, and the check below then fails.
    for (int n = 0; n < 2000 && voice(0).state() != vorn::EG_REVERB; n++)
        sample();
    EXPECT_EQ(voice(0).state(), vorn::EG_REVERB);
    EXPECT_GE(voice(0).attenuation(), 0xC0u);
    engine.write(0x68, 0x00);
    sample();
    EXPECT_EQ(voice(0).state(), vorn::EG_REVERB);
}

TEST_F(pcm_fixture, total_level_glides) {
    engine.write(0x50, 0x01); // level 0 at once
    sample();
    ASSERT_EQ(voice(0).level(), 0u);
    // The level moves in units of 1/1024 step, and bit 0 clear selects gliding. The distance of
    // 130,048 takes 6,845 samples at 19 and, on the way back, 3,423 at 38. Both are rounded up,
    // because the last move is cut short to land exactly on the target.
    engine.write(0x50, 0xFE); // 127, gliding by 19 a sample
    uint32_t samples = 0;
    while (voice(0).level() != 127u * 1024 && samples < 10000) {
        sample();
        samples++;
    }
    EXPECT_EQ(samples, (127u * 1024 + 18) / 19);
    engine.write(0x50, 0x00); // back to 0 by 38
    samples = 0;
    while (voice(0).level() != 0 && samples < 10000) {
        sample();
        samples++;
    }
    EXPECT_EQ(samples, (127u * 1024 + 37) / 38);
}

TEST_F(pcm_fixture, restore_clamps_the_envelope_state) {
    std::vector<uint8_t> buffer;
    {
        vorn::vorn_saved_state saver(buffer, vorn::vorn_saved_state::SAVING);
        engine.save_restore(saver);
    }
    // 4 + 256 bytes come before the 24 voices of 33 bytes each. The envelope state is byte 24 of a
    // voice, so a change of layout must also change the offsets used below.
    ASSERT_EQ(buffer.size(), 4u + 256 + 24 * 33);
    for (uint32_t c = 0; c < 24; c++)
        buffer[260 + 33 * c + 24] = 0xFF;
    vorn::vorn_saved_state restorer(buffer, vorn::vorn_saved_state::RESTORING);
    engine.save_restore(restorer);
    for (uint32_t c = 0; c < 24; c++)
        EXPECT_EQ(voice(c).state(), vorn::EG_RELEASE) << c;
    // Clocks the restored voices as well, since the state has to be usable and not merely
    // readable.
    for (int n = 0; n < 100; n++)
        sample();
}

} // namespace
