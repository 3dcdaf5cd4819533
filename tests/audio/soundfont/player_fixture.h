/*
 * Turns a font description into file bytes, parses them and drives the player with raw MIDI
 * messages, so tests pass through the same parsing and dispatch as real input. The accessors then
 * expose the channel, its latest note and that note's voices for inspection.
 */
#pragma once

// A fixture font loaded into a reader and a 16-channel player, as the MIDI
// back end sets them up.

#include <cmath>
#include <vector>

#include "audio/soundfont/player.h"
#include "audio/soundfont/reader.h"
#include "tests/audio/soundfont/sf2_writer.h"

namespace sf2_test {

inline constexpr float output_rate = 22050.0f;

// Members are initialised in the order they are declared, and each of the first three is built
// from the one before, so that order must stay.
struct loaded_player_t {
    explicit loaded_player_t(const font_t& font)
        : bytes(font.bytes()), buffer(bytes.data(), bytes.size()), reader(buffer)
    {
        player.reader = &reader;
    }
    // A copied player would still point at the reader of the original.
    loaded_player_t(const loaded_player_t&) = delete;

    // The channel fills the low four bits of the status byte, so it must be 0 to 15.
    void note_on(uint8_t channel, uint8_t key, uint8_t velocity = 127) { player.dispatch(0x90 | channel, key, velocity); }
    void note_off(uint8_t channel, uint8_t key) { player.dispatch(0x80 | channel, key, 0); }
    void control(uint8_t channel, uint8_t controller, uint8_t value)
    {
        player.dispatch(0xB0 | channel, controller, value);
    }

    zul::soundfont::internal::channel_t& channel(uint32_t index) { return player.channels[index]; }
    // The channel must have a note; after all sound off there is none.
    zul::soundfont::internal::note_t& newest(uint32_t index) { return *player.channels[index].notes.back(); }
    zul::soundfont::internal::player_instrument_t& voice(uint32_t index, uint32_t slot = 0)
    {
        return *newest(index).voices[slot];
    }

    // Interleaved stereo frames of one channel at the back end's rate.
    std::vector<float> render(uint32_t channel, uint32_t frames)
    {
        std::vector<float> out(frames * 2, 0.0f);
        player.render(channel, frames, out.data(), output_rate, 1.0f);
        return out;
    }

    bytes_t bytes;
    zul::safe_buffer_t buffer;
    zul::soundfont::reader_t reader;
    zul::soundfont::player_t player{16};
};

// One side of interleaved stereo frames.
inline std::vector<float> side(const std::vector<float>& frames, int which)
{
    std::vector<float> out;
    // With which = 1, the frames {a, b, c, d} give {b, d}.
    for (size_t i = which; i < frames.size(); i += 2)
        out.push_back(frames[i]);
    return out;
}

// Returns 0 for no samples.
inline float peak(const std::vector<float>& samples)
{
    float level = 0.0f;
    for (float sample : samples)
        level = std::fmax(level, std::fabs(sample));
    return level;
}

} // namespace sf2_test
