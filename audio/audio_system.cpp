#include "audio/audio_system.h"

#include "audio/audio_generator.h"

#include <algorithm>

audio_generator_t* audio_system_t::generator_at(uint32_t) { return nullptr; }

void audio_system_t::pull(float* output, uint32_t frames)
{
    // No generator yet: the mix is silence.
    std::fill(output, output + 2 * static_cast<size_t>(frames), 0.0f);
}
