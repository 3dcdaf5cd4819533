// Writes MZ programs of the loader tests into the fuzz corpus folder, each
// under every load mode: the mode byte, for overlays two segment bytes, then
// the program.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/dos/mz_image.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s CORPUS-FOLDER\n", argv[0]);
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::filesystem::create_directories(folder);
    dos_test::mz_image_t relocated;
    relocated.module = {0xF0, 0xFF, 0x11, 0x22, 0xB8, 0x00, 0x4C, 0xCD, 0x21};
    relocated.relocations = {{0, 0}, {2, 0}};
    dos_test::mz_image_t greedy;
    greedy.min_alloc = 0x2000;
    greedy.max_alloc = 0xFFFF;
    greedy.ss = 1;
    greedy.sp = 0;
    const std::vector<uint8_t> programs[] = {dos_test::tiny_mz(), relocated.bytes(), greedy.bytes()};
    for (size_t k = 0; k < std::size(programs); ++k)
        for (char mode = 0; mode < 3; ++mode) {
            std::string bytes(1, mode);
            if (mode == 2)
                bytes += std::string("\x10\x00", 2);
            bytes.append(programs[k].begin(), programs[k].end());
            const std::string name = "seed-" + std::to_string(k) + "-" + std::to_string(int(mode));
            std::ofstream(folder / name, std::ios::binary) << bytes;
        }
    return 0;
}
