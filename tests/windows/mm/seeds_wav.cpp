// Writes the WAV reader fuzzer's seed images into the corpus folder.

#include "tests/windows/mm/wav_image.h"

#include <fstream>
#include <string>

// Needs the corpus folder as its first argument and returns 1 without it.
int main(int count, char** arguments)
{
    if (count < 2)
        return 1;
    using windows_test::wav_file;
    using windows_test::wav_image_t;
    // The third sound is one 24-bit mono frame; the last seed puts a LIST of odd length, with no
    // pad byte, before the format.
    const std::vector<std::vector<uint8_t>> seeds = {
        wav_file(1, 11025, 8, {0, 0x80, 0xFF}),
        wav_file(2, 22050, 16, {1, 2, 3, 4}),
        wav_file(1, 8000, 24, {1, 2, 3}),
        wav_image_t().riff().chunk("LIST", {1, 2, 3}).format(1, 2, 44100, 16).chunk("data", {0, 0, 0, 0}).bytes,
    };
    for (size_t index = 0; index < seeds.size(); ++index) {
        // Names follow the index, seed0 to seed3, so a second run overwrites the same files.
        std::ofstream out(std::string(arguments[1]) + "/seed" + std::to_string(index), std::ios::binary);
        out.write(reinterpret_cast<const char*>(seeds[index].data()), std::streamsize(seeds[index].size()));
    }
    return 0;
}
