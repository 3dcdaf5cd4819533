/*
 * Checks the RF5C68 generator's sample storage, looping, levels and event queue, then the
 * machine's port window. Some tests pass a key-on and its bytes straight to process_event and
 * render the chip alone, which allows frame by frame comparison; others queue events and pull the
 * mixer, so that queue order counts too. A key-on carries step, loop and samples, while pan,
 * volume and key-off are events of their own.
 */
#include "audio/devices/rf5c68.h"
#include "audio/rf5c68_generator.h"

#include "audio/audio_system.h"
#include "tests/audio/wave_probe.h"
#include "tests/machine/devices_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

constexpr uint8_t ev_key_on = rf5c68_generator_t::ev_key_on;

uint64_t key_on_word(uint8_t channel, uint16_t delta, uint16_t loop_start, uint16_t loop_length)
{
    // Event type in the low bits, channel from bit 4, step from bit 8, loop start from bit 24 and
    // loop length from bit 40. Channel 2 at step 0800h without a loop is 080020h plus the type.
    // The loop fields are widened first because they are shifted beyond 32 bits.
    return uint64_t{loop_length} << 40 | uint64_t{loop_start} << 24 | uint64_t{delta} << 8 | channel << 4 | ev_key_on;
}

struct rf5c68_generator_fixture : ::testing::Test {
    wave_probe::still_clock_t clock;
    audio_system_t mixer{clock};
    rf5c68_generator_t chip{mixer};

    // Positive samples: byte i plays as +(i + 1).
    static std::vector<uint8_t> ramp(size_t length)
    {
        // Keep `length` at 126 or less: byte 126 would be FFh, the loop marker, and the one after
        // it would wrap to 80h, a zero.
        std::vector<uint8_t> bytes(length);
        for (size_t i = 0; i < length; i++)
            bytes[i] = uint8_t(0x80 | (i + 1));
        return bytes;
    }
    void start(uint8_t channel, std::vector<uint8_t> payload, uint16_t loop_start = 0, uint16_t loop_length = 0)
    {
        chip.process_event(key_on_word(channel, 0x0800, loop_start, loop_length), payload);
    }
    void set(uint8_t channel, uint8_t type, uint8_t value)
    {
        std::vector<uint8_t> none;
        chip.process_event(uint64_t{value} << 8 | channel << 4 | type, none);
    }
    // The signed sample values the voice plays, one byte per frame, read
    // back from the left side at full pan and volume; 0 once it is silent.
    std::vector<int> play_bytes(uint8_t channel, uint32_t frames)
    {
        // Steps have 16 fractional bits, so this is one byte per frame. It replaces the step set
        // by the key-on and so has to come after start().
        chip.voices[channel].step = 0x10000;
        std::vector<float> out(2 * size_t{frames});
        chip.generate_frames(out.data(), frames, 1.0f);
        // What a sample value of 1 yields at pan 15 and volume 255, about 0.00365; dividing by it
        // and rounding recovers the value.
        const float unit = 15.0f * 255.0f / float(1 << 20);
        std::vector<int> values;
        for (uint32_t k = 0; k < frames; k++)
            values.push_back(int(std::lround(out[2 * k] / unit)));
        return values;
    }
};

TEST_F(rf5c68_generator_fixture, the_chips_step_becomes_a_step_at_the_output_rate)
{
    // 30,959 / 65,536 is about 0.47 byte per output frame.
    EXPECT_EQ(rf5c68_generator_t::step_of(0x0800), 30959u);
    // The step is not scaled up from the rounded 30,959, which would give only 990,672; the
    // fraction has to be kept until the end.
    EXPECT_EQ(rf5c68_generator_t::step_of(0xFFFF), 990687u);
    start(2, ramp(4));
    EXPECT_EQ(chip.voices[2].step, 30959u);
}

TEST_F(rf5c68_generator_fixture, the_loop_marker_goes_where_the_payload_allows)
{
    // The marker sits at loop start + loop length. 20 + 50 = 70 overwrites a byte in the payload,
    // 20 + 80 = 100 uses the one byte added behind it, and 20 + 81 = 101 no longer fits, so there
    // is no marker and no added byte.
    struct row {
        uint16_t loop_start, loop_length;
        size_t stored;
        int marker;  // index of FFh, -1 for none
        int first_repeat_value, last_value;
    };
    // 100 bytes; the repeat runs from the loop start up to the marker.
    const row rows[] = {
        {20, 50, 101, 70, 21, 70},
        {20, 80, 101, 100, 21, 100},
        {20, 81, 100, -1, 0, 100},  // longer than the payload: plays once
        {20, 0, 100, -1, 0, 100},   // no loop, whatever the start
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.loop_length);
        // The same voice is used for every row, so a key-on also has to replace the samples of a
        // loop still running.
        start(0, ramp(100), r.loop_start, r.loop_length);
        const std::vector<uint8_t>& samples = chip.voices[0].samples;
        ASSERT_EQ(samples.size(), r.stored);
        for (size_t i = 0; i < samples.size(); i++)
            if (samples[i] == 0xFF)
                EXPECT_EQ(int(i), r.marker);
        if (r.marker >= 0)
            EXPECT_EQ(samples[r.marker], 0xFF);

        const std::vector<int> played = play_bytes(0, 300);
        for (int i = 0; i < r.last_value; i++)
            ASSERT_EQ(played[i], i + 1) << i;
        if (r.marker < 0) {
            // Once through, then silent and idle.
            EXPECT_EQ(played[r.last_value], 0);
            EXPECT_EQ(chip.voices[0].playing, 0);
            continue;
        }
        // The marker frame plays the loop start; the repeat goes on.
        const int period = r.last_value - r.loop_start;
        // Two rounds show that the voice wraps again and not just once. The longest case ends at
        // frame 100 + 2 * 80 = 260, within the 300 rendered.
        for (int k = 0; k < 2 * period; k++)
            ASSERT_EQ(played[r.last_value + k], r.first_repeat_value + k % period) << k;
        EXPECT_EQ(chip.voices[0].playing, 1);
    }
}

TEST_F(rf5c68_generator_fixture, samples_are_sign_magnitude_and_ff_plays_as_fe)
{
    // A payload FFh would read as a loop marker, so it is stored as FEh, 126 instead of 127. Bit 7
    // set means positive: 85h is +5 and 05h is -5, while 80h and 00h are both zero. The sixth
    // frame lies past the end.
    start(1, {0xFF, 0x85, 0x05, 0x80, 0x00});
    EXPECT_EQ(chip.voices[1].samples, (std::vector<uint8_t>{0xFE, 0x85, 0x05, 0x80, 0x00}));
    EXPECT_EQ(play_bytes(1, 6), (std::vector<int>{126, 5, -5, 0, 0, 0}));
}

TEST_F(rf5c68_generator_fixture, pan_and_volume_set_the_sides)
{
    struct row {
        uint8_t pan, volume;
        bool left, right;
    };
    // The low nibble of pan feeds the left side and the high nibble the right.
    const row rows[] = {
        {0x0F, 0xFF, true, false},
        {0xF0, 0xFF, false, true},
        {0x00, 0xFF, false, false},
        {0xFF, 0x00, false, false},
    };
    for (const row& r : rows) {
        rf5c68_generator_t voice{mixer};
        // 32 frames use up about 15 of these 64 bytes, so the voice cannot run out before pan and
        // volume are judged.
        std::vector<uint8_t> payload(64, 0xFE);
        voice.queue_event_data(key_on_word(3, 0x0800, 0, 0), payload.data(), uint32_t(payload.size()));
        voice.queue_event(uint64_t{r.pan} << 8 | 3 << 4 | rf5c68_generator_t::ev_pan);
        voice.queue_event(uint64_t{r.volume} << 8 | 3 << 4 | rf5c68_generator_t::ev_volume);
        const std::vector<float> out = wave_probe::pull(mixer, 32);
        EXPECT_EQ(wave_probe::peak(out, 0) > 0.0f, r.left) << int(r.pan) << " " << int(r.volume);
        EXPECT_EQ(wave_probe::peak(out, 1) > 0.0f, r.right) << int(r.pan) << " " << int(r.volume);
    }
}

TEST_F(rf5c68_generator_fixture, a_voice_at_full_level_peaks_below_half_scale)
{
    start(4, std::vector<uint8_t>(16, 0xFF));
    // FFh plays as 126, so the peak is 126 * 15 * 255 / 2^20, about 0.46.
    EXPECT_NEAR(wave_probe::peak(wave_probe::pull(mixer, 8), 0), 126.0 * 15 * 255 / (1 << 20), 1e-6);
}

TEST_F(rf5c68_generator_fixture, whether_a_channel_plays_looks_ahead_through_the_queue)
{
    const uint8_t bytes[4] = {0x90, 0x90, 0x90, 0x90};
    chip.queue_event_data(key_on_word(5, 0x0800, 0, 0), bytes, 4);
    // Another channel's key-off and a control event change nothing.
    chip.queue_event(6 << 4 | rf5c68_generator_t::ev_key_off);
    chip.queue_event(audio_event_t::volume_word(0.5f));
    // Nothing has been pulled yet, so the voice itself is still idle; the answer comes from the
    // key-on waiting in the queue.
    EXPECT_TRUE(chip.is_channel_playing(5));
    EXPECT_FALSE(chip.voices[5].playing);
    chip.queue_event(5 << 4 | rf5c68_generator_t::ev_key_off);
    // The last queued event for the channel decides, so this key-off outweighs the key-on before
    // it.
    EXPECT_FALSE(chip.is_channel_playing(5));

    // Played: four bytes at about half a byte per frame end the voice.
    chip.queue_event_data(key_on_word(5, 0x0800, 0, 0), bytes, 4);
    // Four frames consume about 1.9 of the four bytes; the 16 after them run well past the end.
    wave_probe::pull(mixer, 4);
    EXPECT_TRUE(chip.is_channel_playing(5));
    wave_probe::pull(mixer, 16);
    EXPECT_FALSE(chip.is_channel_playing(5));
}

class rf5c68_ports_test : public machine_test::devices_fixture_t {};

TEST_F(rf5c68_ports_test, the_port_window_only_logs)
{
    config.ramkb = 16384;
    boot(osenv_t::fmtowns);
    // A word read becomes two byte reads, low port first, each giving FFh and a log line of its
    // own.
    EXPECT_EQ(in16(0x4F2), 0xFFFF);
    out(0x4FF, 0x12);
    EXPECT_EQ(host.console, "RF5C68: Unimplemented port 4F2h read\n"
                            "RF5C68: Unimplemented port 4F3h read\n"
                            "RF5C68: Unimplemented port 4FFh write\n");
}

} // namespace
