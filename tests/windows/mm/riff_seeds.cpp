// Writes the RIFF fuzzer's seeds into the corpus folder: a walk a game
// makes (into RIFF WAVE, "fmt " read, out, the INFO list, "data" read),
// then WAV files of the tests' builder, with LIST chunks.

#include "tests/windows/mm/wav_image.h"

#include <fstream>
#include <string>

int main(int count, char** arguments)
{
    if (count < 2)
        return 1;
    using windows_test::wav_file;
    using windows_test::wav_image_t;
    const std::vector<uint8_t> walk = {0x00, 0x19, 0x06, 0x03, 0x35, 0x03, 0x29, 0x0A};
    const std::vector<std::vector<uint8_t>> files = {
        wav_file(1, 11025, 8, {0, 0x80, 0xFF}),
        wav_image_t().riff().format(1, 1, 8000, 8).chunk("LIST", {'I', 'N', 'F', 'O', 1, 2, 3}).pad()
            .chunk("data", {1, 2, 3, 4}).bytes,
        wav_image_t().riff().chunk("LIST", {'I', 'N', 'F', 'O', 'I', 'N', 'A', 'M', 2, 0, 0, 0, 'x', 0})
            .format(1, 2, 44100, 16).chunk("data", {0, 0, 0, 0}).bytes,
    };
    for (size_t index = 0; index < files.size(); ++index) {
        std::vector<uint8_t> seed = walk;
        seed.insert(seed.end(), files[index].begin(), files[index].end());
        std::ofstream out(std::string(arguments[1]) + "/seed" + std::to_string(index), std::ios::binary);
        out.write(reinterpret_cast<const char*>(seed.data()), std::streamsize(seed.size()));
    }
    return 0;
}
