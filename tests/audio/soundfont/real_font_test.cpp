// Loads and plays a complete General MIDI font: TimGM6mb, from the Debian
// package timgm6mb-soundfont (128 melodic presets in bank 0, kits in 128).

#include <gtest/gtest.h>

#include <filesystem>

#include "audio/soundfont/player.h"
#include "audio/soundfont/reader.h"
#include "tests/audio/soundfont/player_fixture.h"

namespace {

using namespace sf2_test;
using zul::soundfont::player_t;
using zul::soundfont::reader_t;

// A system path, so the tests need the font package installed on the machine that runs them.
constexpr const char* font_path = "/usr/share/sounds/sf2/TimGM6mb.sf2";

class real_font : public testing::Test {
protected:
    // Loading comes before parsing, and the player gets the reader as a bare pointer, so the
    // fixture has to keep the reader alive. If the font is missing, the fatal assertion returns
    // from here and GoogleTest skips the test body, so no test goes on with a null reader.
    void SetUp() override
    {
        ASSERT_TRUE(std::filesystem::exists(font_path)) << "install the timgm6mb-soundfont package";
        file.load_file(font_path);
        reader = std::make_unique<reader_t>(file);
        player.reader = reader.get();
        player.master_gain = 0.7f;
    }

    // Returns the peak of both sides over one note at velocity 100. Controllers 123 (all notes
    // off) and 120 (all sound off) follow the render, so a long release can't leak into the next
    // program's measurement.
    float play(uint8_t channel, uint8_t key, uint32_t frames)
    {
        player.dispatch(0x90 | channel, key, 100);
        std::vector<float> out(frames * 2, 0.0f);
        player.render(channel, frames, out.data(), output_rate, player.master_gain);
        player.dispatch(0xB0 | channel, 123, 0);
        player.dispatch(0xB0 | channel, 120, 0);
        return peak(out);
    }

    // Members are destroyed last to first, so the player goes before the reader it points to.
    zul::safe_buffer_t file;
    std::unique_ptr<reader_t> reader;
    player_t player{16};
};

TEST_F(real_font, every_program_and_the_standard_kit_sound)
{
    int melodic = 0, kits = 0;
    for (const auto& preset : reader->presets.items) {
        melodic += preset.bank == 0;
        kits += preset.bank == 128;
    }
    EXPECT_EQ(melodic, 128);
    EXPECT_EQ(kits, 8);

    for (uint8_t program = 0; program < 128; ++program) {
        SCOPED_TRACE(program);
        player.dispatch(0xC0, program, 0);
        float level = play(0, 60, 11025);  // slow attacks (Helicopter: 3.5 s) need a while
        EXPECT_GT(level, 0.001f);
        EXPECT_LT(level, 1.0f);
    }
    // Channel 9 is the General MIDI drum channel, so the keys pick drums and no program change is
    // sent. 4410 frames are 0.2 s.
    for (uint8_t key : {36, 38, 42, 49}) {
        SCOPED_TRACE(key);
        float level = play(9, key, 4410);
        EXPECT_GT(level, 0.001f);
        EXPECT_LT(level, 1.0f);
    }
}

TEST_F(real_font, all_notes_off_lets_every_voice_end)
{
    // Programs whose releases take under 5 s in this font; bells, music box
    // and some pads ring on for longer.
    const uint8_t programs[16] = {1, 2, 3, 4, 5, 6, 7, 11, 12, 13, 15, 17, 18, 19, 20, 21};
    for (uint8_t channel = 0; channel < 16; ++channel) {
        player.dispatch(0xC0 | channel, programs[channel], 0);
        for (uint8_t key : {48, 55, 60, 64})
            player.dispatch(0x90 | channel, key, 90);
    }
    std::vector<float> block(2 * 512);
    auto render_seconds = [&](float seconds) {
        // One pass moves all 16 channels on by 512 frames, about 23 ms, over the same scratch
        // block: only the state of the voices matters here, not the sound.
        for (float t = 0; t < seconds; t += 512 / output_rate) {
            for (uint32_t channel = 0; channel < 16; ++channel)
                player.render(channel, 512, block.data(), output_rate, player.master_gain);
        }
    };
    render_seconds(0.5f);
    for (uint8_t channel = 0; channel < 16; ++channel)
        player.dispatch(0xB0 | channel, 123, 0);
    render_seconds(5.0f);

    for (uint32_t channel = 0; channel < 16; ++channel)
        EXPECT_TRUE(player.channels[channel].notes.empty()) << channel;
    // 16 channels with 4 keys each make 64 notes. Equal sizes mean that each stored note is back
    // on the free list.
    EXPECT_EQ(player.free_notes.size(), player.note_store.size());
    EXPECT_EQ(player.note_store.size(), 64u);
}

} // namespace
