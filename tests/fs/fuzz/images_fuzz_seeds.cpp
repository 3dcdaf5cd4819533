// Writes one small valid input of each kind into the fuzz corpus folder, in
// the fuzz entry's format: a byte that picks the reader, then the image or
// descriptor. The descriptors name the data files the fuzz entry lays out.

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/fs/fat_builder.h"
#include "tests/fs/iso_builder.h"
#include "tests/fs/zip_builder.h"

namespace {

void write_seed(const std::filesystem::path& folder, const char* name, char kind, const std::string& body) {
    std::ofstream(folder / name, std::ios::binary) << kind << body;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s CORPUS-FOLDER\n", argv[0]);
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::filesystem::create_directories(folder);

    write_seed(folder, "seed-zip", 0,
               fs_test::build_zip({{.name = "GAME/README.TXT", .data = "hello", .method = 0},
                                   {.name = "GAME/DATA.BIN", .data = std::string(3000, 'x')}}));
    write_seed(folder, "seed-zip-drive", 0,
               fs_test::build_zip({{.name = "OK.TXT", .data = "hello\n"}, {.name = "C:\\evil4.txt", .data = "evil\n"}}));

    fs_test::fat_builder_t fat({.total_sectors = 720, .sectors_per_cluster = 2, .root_entries = 112, .fat_sectors = 2});
    fat.add_folder("", "GAMES");
    fat.add_file("GAMES", "PLAY    EXE", std::string(1500, 'p'));
    write_seed(folder, "seed-fat", 1, fat.bytes());

    for (bool joliet : {false, true}) {
        std::vector<uint8_t> iso = fs_test::iso_builder_t().build(
            {fs_test::iso_file("GAME.EXE", "MZ"), fs_test::iso_folder("DATA", {fs_test::iso_file("A.DAT", "a")})},
            joliet);
        write_seed(folder, joliet ? "seed-joliet" : "seed-iso", 2, std::string(iso.begin(), iso.end()));
    }

    write_seed(folder, "seed-cue", 3, "FILE \"data.bin\" BINARY\n  TRACK 01 MODE1/2048\n    INDEX 01 00:00:00\n");
    write_seed(folder, "seed-ccd", 5,
               "[CloneCD]\nVersion=3\n[Disc]\nTocEntries=2\n"
               "[Entry 0]\nSession=1\nPoint=0xa2\nPLBA=20\n"
               "[Entry 1]\nSession=1\nPoint=0x01\nControl=0x04\nPLBA=0\n");
    return 0;
}
