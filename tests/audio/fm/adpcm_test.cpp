/*
 * Checks the two ADPCM engines by writing their registers, clocking them and reading the output,
 * the status and the memory accesses that the test host records. Each fixture fills sample memory
 * with 77h, so both nibbles of a byte are 7 and the decoded value climbs steadily, which makes
 * end, wrap and restart points easy to predict. Helpers write the addresses and levels first and
 * the start bit last. The final test edits a saved state to put bad values into both engines and
 * restores it.
 */
#include "audio/fm/adpcm_a.h"
#include "audio/fm/adpcm_b.h"

#include "test_host.h"

#include <gtest/gtest.h>

namespace {

using namespace vorn_test;
using vorn::ACCESS_ADPCM_A;
using vorn::ACCESS_ADPCM_B;
using vorn::adpcm_b_channel;

struct adpcm_a_fixture : ::testing::Test {
    // The shift sets the unit of the start and end registers: 0 counts bytes and 8 counts blocks
    // of 256 bytes.
    explicit adpcm_a_fixture(uint32_t shift = 0) : engine(host, shift) {
        engine.reset();
        host.memory[ACCESS_ADPCM_A].assign(0x200000, 0x77);
    }
    void program(uint32_t channel, uint32_t start, uint32_t end) {
        engine.write(0x10 + channel, uint8_t(start));
        engine.write(0x18 + channel, uint8_t(start >> 8));
        engine.write(0x20 + channel, uint8_t(end));
        engine.write(0x28 + channel, uint8_t(end >> 8));
        // The key-on comes last, so that the channel starts with its addresses already in place.
        // Bit 7 is clear here; set, it would key the channel off.
        engine.write(0x00, uint8_t(1 << channel));
    }
    int32_t sample(uint32_t chanmask = 1) const {
        vorn::vorn_output<1> out;
        out.clear();
        engine.output(out, chanmask);
        return out.data[0];
    }
    // Clocks until a channel reports its end; 0 when it never does.
    uint32_t clocks_to_end(uint32_t limit) {
        for (uint32_t n = 1; n <= limit; n++)
            if (engine.clock(0x3F) != 0)
                return n;
        return 0;
    }
    // The host must be declared before the engine, which is handed it on construction.
    test_host host;
    vorn::adpcm_a_engine engine;
};

// The end is inclusive: playing runs up to 40h + 1, so one byte is read and its two nibbles take
// clocks 1 and 2. Clock 3 finds the end before reading, which is why a single access is recorded.
TEST_F(adpcm_a_fixture, start_equal_to_end_plays_one_block) {
    engine.write(0x01, 0x3F);
    program(2, 0x40, 0x40);
    EXPECT_EQ(clocks_to_end(10), 3u); // two nibbles, then the end on the next fetch
    EXPECT_EQ(host.reads, (std::vector<test_host::access_t>{{ACCESS_ADPCM_A, 0x40}}));
    EXPECT_EQ(sample(1 << 2), 0);
}

// A nibble of 7 adds 15/8 of the step: 16 gives 30, then 37 gives 69, for a sum of 99. At full
// level these come out as 224 and 740 after the shift and the mask of the low two bits.
TEST_F(adpcm_a_fixture, accumulator_wraps_within_12_bits) {
    engine.write(0x01, 0x3F);
    program(0, 0x00, 0x10);
    std::vector<int32_t> values;
    for (int n = 0; n < 12; n++) {
        engine.clock(1);
        values.push_back(sample());
    }
    // Nibble 7 keeps adding: 30, then 99 (step 37), ... until the sum passes 7FFh.
    EXPECT_EQ(values[0], (30 << 4) * 15 >> 5 & ~3);
    EXPECT_EQ(values[1], (99 << 4) * 15 >> 5 & ~3);
    // Each nibble here adds, so a positive value followed by a negative one can only come from the
    // sum passing 7FFh. A clamped accumulator would stay positive.
    bool wrapped = false;
    for (size_t i = 1; i < values.size(); i++)
        wrapped |= values[i - 1] > 0 && values[i] < 0;
    EXPECT_TRUE(wrapped);
}

TEST_F(adpcm_a_fixture, level_and_panning) {
    struct row_t {
        uint8_t total_level, channel_level;
        bool audible;
    };
    // vol = (3Fh - total) + (1Fh - channel): 62 is the quietest audible.
    for (row_t row : {row_t{0x3F, 0x1F, true}, {0x01, 0x1F, true}, {0x00, 0x1F, false}, {0x00, 0x00, false}}) {
        SCOPED_TRACE(::testing::Message() << int(row.total_level) << " " << int(row.channel_level));
        // Without the reset, a row would start from the registers and the playing channel of the
        // row before.
        engine.reset();
        engine.write(0x01, row.total_level);
        engine.write(0x08, uint8_t(0xC0 | row.channel_level));
        program(0, 0x00, 0x10);
        for (int n = 0; n < 6; n++)
            engine.clock(1);
        EXPECT_EQ(sample() != 0, row.audible);
    }
    engine.reset();
    engine.write(0x01, 0x3F);
    // Bit 7 is the left output and bit 6 the right; the low five bits keep the channel at full
    // level.
    engine.write(0x08, 0x9F); // left only
    program(0, 0x00, 0x10);
    engine.clock(1);
    vorn::vorn_output<2> stereo;
    stereo.clear();
    engine.output(stereo, 1);
    EXPECT_GT(stereo.data[0], 0);
    EXPECT_EQ(stereo.data[1], 0);
    EXPECT_EQ(sample(), stereo.data[0]); // one output takes every channel
}

TEST_F(adpcm_a_fixture, key_off_silences_at_the_next_clock) {
    engine.write(0x01, 0x3F);
    program(0, 0x00, 0x10);
    engine.clock(1);
    // Bit 7 turns the write into a key-off for the channels in the low bits. The write alone
    // leaves the output as it is, and the next clock clears it.
    engine.write(0x00, 0x81);
    EXPECT_NE(sample(), 0);
    engine.clock(1);
    EXPECT_EQ(sample(), 0);
}

struct adpcm_a_shift_8 : adpcm_a_fixture {
    adpcm_a_shift_8() : adpcm_a_fixture(8) {}
};

// Play starts at FFF00h and the end, 100000h, is 0 in 20 bits. The address after FFFFFh is also 0
// in 20 bits, so the two match after 256 bytes: 512 nibbles and one more clock to see the end. A
// full-width comparison with a wrapped address would miss it.
TEST_F(adpcm_a_shift_8, end_test_compares_20_bits) {
    program(0, 0x0FFF, 0x0FFF);      // (end + 1) << 8 is 100000h: 21 bits
    EXPECT_EQ(clocks_to_end(2000), 513u); // one 256-byte block
}

struct adpcm_b_fixture : ::testing::Test {
    adpcm_b_fixture() : engine(host, 0) {
        engine.reset();
        host.memory[ACCESS_ADPCM_B].assign(0x10000, 0x77);
    }
    // Start and end count units of four bytes, both ends included, so an end of 0 covers bytes 0
    // to 3. The control register is written last because its top bit starts the playing with
    // whatever is set by then.
    void play(uint8_t control, uint16_t delta_n, uint16_t start = 0, uint16_t end = 0) {
        engine.write(0x01, 0xC0);
        engine.write(0x02, uint8_t(start));
        engine.write(0x03, uint8_t(start >> 8));
        engine.write(0x04, uint8_t(end));
        engine.write(0x05, uint8_t(end >> 8));
        engine.write(0x09, uint8_t(delta_n));
        engine.write(0x0A, uint8_t(delta_n >> 8));
        engine.write(0x0B, 0xFF);
        engine.write(0x00, control);
    }
    int32_t sample() const {
        vorn::vorn_output<2> out;
        out.clear();
        engine.output(out, 0);
        return out.data[0];
    }
    std::vector<uint32_t> read_addresses() const {
        std::vector<uint32_t> result;
        for (const auto& access : host.reads)
            result.push_back(access.address);
        return result;
    }
    test_host host;
    vorn::adpcm_b_engine engine;
};

// Each clock adds delta-N to a 16-bit position, and a nibble is decoded when it overflows. With 0
// it never does, so memory is not touched at all. With FFFFh only the first clock fails to
// overflow, and 65,535 nibbles take 32,768 bytes, the last one half used.
TEST_F(adpcm_b_fixture, delta_n_sets_the_decoding_rate) {
    play(0xA0, 0x0000, 0, 0xFFFF);
    for (int n = 0; n < 1000; n++)
        engine.clock();
    EXPECT_TRUE(host.reads.empty());

    // FFFFh decodes on all but one clock in 65,536: 65,535 nibbles, a byte every two.
    play(0xA0, 0xFFFF, 0, 0xFFFF);
    for (int n = 0; n < 65536; n++)
        engine.clock();
    EXPECT_EQ(host.reads.size(), 32768u);
}

TEST_F(adpcm_b_fixture, end_without_repeat_skips_the_last_nibble) {
    play(0xA0, 0xFFFF); // the end block is bytes 0-3
    for (int n = 0; n < 8; n++) // the first clock only fills the position
        engine.clock();
    EXPECT_NE(sample(), 0);
    EXPECT_EQ(engine.status() & adpcm_b_channel::PLAYING_FLAG, adpcm_b_channel::PLAYING_FLAG);
    // Clocks 2 to 8 decoded seven nibbles. This ninth clock reaches the eighth, the last of byte
    // 3, and ends the playing instead of decoding it.
    engine.clock();
    EXPECT_EQ(sample(), 0);
    EXPECT_EQ(engine.status(), adpcm_b_channel::BRDY_FLAG | adpcm_b_channel::EOS_FLAG);
    EXPECT_EQ(read_addresses(), (std::vector<uint32_t>{0, 1, 2, 3}));
}

TEST_F(adpcm_b_fixture, repeat_restarts_from_accumulator_0_and_step_127) {
    // 10h added to A0h is the repeat bit. With a delta-N of 8000h a nibble is decoded on each
    // second clock.
    play(0xB0, 0x8000);
    for (int n = 0; n < 16; n++) // eight nibbles, the last one after the restart
        engine.clock();
    // Half way to the first value after the restart: (15 * 127 >> 3) / 2, scaled by 255 / 256.
    engine.clock();
    // The first step after the restart is 15 * 127 >> 3 = 238. Half of it is 119, and 119 * 255 >>
    // 8 gives 118. An accumulator or step left over from before the restart would give another
    // value.
    EXPECT_EQ(sample(), (238 / 2) * 255 >> 8);
    EXPECT_EQ(engine.status() & adpcm_b_channel::EOS_FLAG, 0u);
    for (int n = 0; n < 2; n++)
        engine.clock();
    EXPECT_EQ(read_addresses(), (std::vector<uint32_t>{0, 1, 2, 3, 0}));
}

TEST_F(adpcm_b_fixture, output_holds_after_stop_until_reset) {
    // 40 clocks at a quarter of full rate decode ten nibbles, far from the end at byte 1023, so
    // the stop below comes from the control write.
    play(0xA0, 0x4000, 0, 0xFF);
    for (int n = 0; n < 40; n++)
        engine.clock();
    int32_t held = sample();
    EXPECT_NE(held, 0);
    engine.write(0x00, 0x20);
    engine.clock();
    EXPECT_EQ(sample(), held);
    EXPECT_EQ(engine.status() & adpcm_b_channel::PLAYING_FLAG, 0u);
    // The reset bit clears the output at once, without a clock.
    engine.write(0x00, 0x01);
    EXPECT_EQ(sample(), 0);
    // Start and reset together: reset wins.
    engine.write(0x00, 0x81);
    EXPECT_EQ(engine.status(), adpcm_b_channel::BRDY_FLAG);
}

TEST_F(adpcm_b_fixture, memory_to_processor_reads_after_two_dummies_and_wraps_at_the_limit) {
    for (uint32_t i = 0; i < 8; i++)
        host.memory[ACCESS_ADPCM_B][i] = uint8_t(0x10 + i);
    engine.write(0x04, 0x01); // end: bytes 0-7
    engine.write(0x0C, 0x00); // limit address 3: reaching it wraps to 0
    engine.write(0x0D, 0x00);
    engine.write(0x00, 0x20);
    std::vector<uint8_t> bytes;
    for (int n = 0; n < 8; n++)
        bytes.push_back(engine.read(0x08));
    // After the two dummies come bytes 0 to 2. Reaching address 3 wraps before that byte is
    // returned, so 13h never shows up, and the end at byte 7 is never reached.
    EXPECT_EQ(bytes, (std::vector<uint8_t>{0, 0, 0x10, 0x11, 0x12, 0x10, 0x11, 0x12}));
    EXPECT_EQ(engine.read(0x09), 0);
}

TEST_F(adpcm_b_fixture, processor_to_memory_stops_at_the_end) {
    engine.write(0x04, 0x00); // end: bytes 0-3
    engine.write(0x00, 0x60);
    for (uint8_t n = 0; n < 5; n++)
        engine.write(0x08, uint8_t(0xA0 + n));
    // Five bytes are offered. Addresses 0 to 2 are stored, and reaching the end address 3 finishes
    // the transfer, so A3h and A4h are dropped.
    ASSERT_EQ(host.writes.size(), 3u);
    EXPECT_EQ(host.writes[2], (test_host::access_t{ACCESS_ADPCM_B, 2, 0xA2}));
    EXPECT_EQ(engine.status(), adpcm_b_channel::EOS_FLAG | adpcm_b_channel::BRDY_FLAG);
}

TEST(adpcm, restore_brings_steps_into_range) {
    test_host host;
    vorn::adpcm_a_engine a(host, 0);
    vorn::adpcm_b_engine b(host, 0);
    a.reset();
    b.reset();
    std::vector<uint8_t> buffer;
    {
        vorn::vorn_saved_state saver(buffer, vorn::vorn_saved_state::SAVING);
        a.save_restore(saver);
        b.save_restore(saver);
    }
    // The offsets below rely on this layout: 48 registers and six channels of 24 bytes for
    // ADPCM-A, then 17 registers and 36 bytes of channel state for ADPCM-B. If a saved field is
    // added, the test stops here rather than overwrite the wrong bytes.
    ASSERT_EQ(buffer.size(), 192u + 53u);
    for (uint32_t c = 0; c < 6; c++)
        for (int i = 0; i < 4; i++)
            buffer[48 + 24 * c + 20 + i] = 0x7F; // step index
    // ADPCM-B: position, address, accumulator and previous value at 7FFFFFFFh, then step 0.
    for (int i = 0; i < 16; i++)
        buffer[192 + 17 + 16 + i] = i % 4 == 3 ? 0x7F : 0xFF;
    for (int i = 0; i < 4; i++)
        buffer[192 + 17 + 32 + i] = 0;
    {
        vorn::vorn_saved_state restorer(buffer, vorn::vorn_saved_state::RESTORING);
        a.save_restore(restorer);
        b.save_restore(restorer);
    }
    host.memory[ACCESS_ADPCM_A].assign(16, 0x88);
    a.write(0x01, 0x3F);
    a.write(0x00, 0x01);
    for (int n = 0; n < 8; n++)
        a.clock(1);
    // No output value is expected here; the call just has to cope with the extreme restored
    // values.
    vorn::vorn_output<2> out;
    out.clear();
    b.output(out, 0);
    std::vector<uint8_t> again;
    vorn::vorn_saved_state saver(again, vorn::vorn_saved_state::SAVING);
    b.save_restore(saver);
    // The step saved as 0 comes back as 127, the same smallest step that a restart uses.
    EXPECT_EQ(again[17 + 32], 127);
}

} // namespace
