// Writes the tests' CDDA.SOU containers into the fuzz corpus folder: raw
// sectors, packed frames and a full table of 99 tracks.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

#include "tests/audio/cdda_sou_writer.h"

namespace {

// Everything after the header is filled with 11h up to `size`, so the sectors hold data other than
// zeros.
void write_seed(const std::filesystem::path& folder, const char* name, std::vector<uint8_t> bytes, size_t size) {
    bytes.resize(size, 0x11);
    std::ofstream(folder / name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s CORPUS-FOLDER\n", argv[0]);
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::filesystem::create_directories(folder);
    using cdda_test::sou_container;
    write_seed(folder, "seed-raw", sou_container(cdda_sou_backend_t::magic, 1, {2, 4}), 800 + 4 * 2352);
    write_seed(folder, "seed-packed", sou_container(0, 0, {2, 4, 5}), 800 + 4 * 1177);
    std::vector<uint32_t> full(98);
    for (uint32_t k = 0; k < 98; ++k)
        full[k] = k + 1;
    // Tracks 2 to 99 start at sectors 1 to 98. The 1,977 bytes hold one whole packed sector, track
    // 2's: track 3's data begins at 1,800 and is cut short, and later offsets lie past the end.
    write_seed(folder, "seed-full", sou_container(0, 0, full), 800 + 1177);
    return 0;
}
