// Writes one small valid input of each kind into the fuzz corpus folder, in
// the fuzz entry's format: a byte that picks the reader, then the image or
// descriptor. The descriptors name the data files the fuzz entry lays out.

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/fs/fat_builder.h"
#include "tests/fs/implode_encoder.h"
#include "tests/fs/iso_builder.h"
#include "tests/fs/mds_descriptor.h"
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

    std::string text;
    for (int i = 0; i < 300; ++i)
        text += "line " + std::to_string(i % 17) + (i % 3 ? " text\n" : " other words\n");
    for (uint16_t flags : {0, 6}) {
        fs_test::implode_encoder_t encoder(flags & 2, flags & 4);
        write_seed(folder, flags ? "seed-imploded-large" : "seed-imploded", 0,
                   fs_test::build_zip({{.name = "I.DAT", .data = text, .method = 6, .flags = flags,
                                        .packed = encoder.encode(text)}}));
    }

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
    // The data file beside the descriptors is an ISO of 2,048-byte sectors.
    write_seed(folder, "seed-mds", 4,
               fs_test::mds_descriptor(3, {{0x00, 0xA0, 0, 0, 0, 0, 0, 0, 0},
                                           {0x00, 0xA1, 0, 0, 0, 0, 0, 0, 0},
                                           {0xAA, 1, 0, 2, 0, 2048, 0, 0, 20}}));
    write_seed(folder, "seed-ccd", 5,
               "[CloneCD]\nVersion=3\n[Disc]\nTocEntries=2\n"
               "[Entry 0]\nSession=1\nPoint=0xa2\nPLBA=20\n"
               "[Entry 1]\nSession=1\nPoint=0x01\nControl=0x04\nPLBA=0\n");
    // A self-extractor: a program stub, then the archive, its offsets
    // counted from the file's start.
    std::string stub = "MZ" + std::string(510, '\0');
    write_seed(folder, "seed-sfx", 6,
               fs_test::build_zip({{.name = "INSTALL/GAME.EXE", .data = "MZ game"},
                                   {.name = "INSTALL/README.TXT", .data = "read me", .method = 0}},
                                  {.stub = stub}));
    return 0;
}
