#pragma once

// RIFF WAVE images with PCM samples of 8, 16 or 24 bits, decoded to 16-bit
// signed samples. Chunks follow each other with no pad byte after an odd
// size; bytes after the "data" chunk are ignored.

#include "lib/safe_buffer.h"

#include <cstdint>
#include <vector>

namespace windows {

struct wav_sound_t {
    uint16_t channels = 0;
    uint32_t samples_per_sec = 0;
    // Frames of `channels` samples, interleaved.
    std::vector<int16_t> samples;
};

// parse_wav with every bounds error reported as "Invalid or corrupt file".
void load_wav(wav_sound_t& sound, zul::safe_buffer_t image);
// Throws "Not a WAV file", "Unsupported WAV format", "Invalid or corrupt
// file" and the view's bounds errors.
void parse_wav(wav_sound_t& sound, zul::safe_buffer_t& image);
// Fills every element of `samples` from the sample bytes.
void decode_wav_samples(std::vector<int16_t>& samples, const zul::safe_buffer_t& data, uint32_t bits);

} // namespace windows
