// Writes the MIDI fuzz target's seed corpus into the folder given on the
// command line: a format-1 file with every meta event the reader checks,
// running status and SysEx, and the same file wrapped in an RMID form.

#include <cstdio>
#include <filesystem>

#include "tests/lib/fuzz_seed.h"
#include "tests/lib/midi/smf_writer.h"

int main(int argc, char** argv)
{
    using namespace smf_writer;
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
        return 2;
    }
    std::filesystem::create_directories(argv[1]);

    bytes_t smf = header(1, 2, 96);
    append(smf, track({0x00, 0xFF, 0x00, 0x02, 0x00, 0x01, 0x00, 0xFF, 0x03, 0x04, 'S', 'o', 'n', 'g',
                       0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20, 0x00, 0xFF, 0x58, 0x04, 6, 3, 24, 8,
                       0x00, 0xFF, 0x59, 0x02, 0xFD, 0x01, 0x00, 0xFF, 0x54, 0x05, 0, 0, 0, 0, 0,
                       0x00, 0xFF, 0x20, 0x01, 0x00, 0x00, 0xFF, 0x2F, 0x00}));
    append(smf, track({0x00, 0xF0, 0x05, 0x41, 0x10, 0x16, 0x12, 0xF7, 0x00, 0xC0, 0x05, 0x00, 0x90, 0x3C, 0x40,
                       0x81, 0x40, 0x3C, 0x00, 0x00, 0xFF, 0x05, 0x02, 'l', 'a', 0x83, 0x00, 0xFF, 0x2F, 0x00}));
    bytes_t chunks = chunk("LIST", {1, 2, 3});
    append(chunks, chunk("data", smf));
    const bytes_t wrapped = riff("RMID", chunks);

    const bool written = fuzz_seed::write(argv[1], "song.mid", smf.data(), smf.size()) &&
                         fuzz_seed::write(argv[1], "song.rmi", wrapped.data(), wrapped.size());
    return written ? 0 : 1;
}
