// Arbitrary bytes through the WAV reader: it either decodes a whole number
// of frames or refuses with its own error; a crash or a read past the image
// is a fault.

#include "lib/exception.h"
#include "windows/mm/wav_reader.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The image on a heap block of its own size, so that a read past it is
    // caught.
    std::vector<uint8_t> image(data, data + size);
    windows::wav_sound_t sound;
    try {
        windows::load_wav(sound, zul::safe_buffer_t(image.data(), image.size()));
    } catch (const zul::string_exception_t&) {
        return 0;
    }
    if (sound.channels == 0 || sound.samples.size() % sound.channels != 0)
        std::abort();
    return 0;
}
