#pragma once

#include <cstdint>

class audio_generator_t;

// The machine's mixer, as far as the host uses it.
class audio_system_t {
public:
    // The n-th registered generator or null, under the mixer lock.
    audio_generator_t* generator_at(uint32_t n);
    // Advances the audio clock and writes frames * 2 interleaved samples,
    // clamped to [-1, 1]. Runs on the audio thread.
    void pull(float* output, uint32_t frames);

    // Multiplies every generator; a plain store from the main thread.
    float master_volume = 1.0f;
    uint32_t ahead_count = 0;
    uint64_t ahead_ticks = 0;
    uint32_t behind_count = 0;
    uint64_t behind_ticks = 0;
};
