#pragma once

// The game files that the sample definitions in ifs/json describe, made
// byte for byte: each file's bytes come from a generator seeded with
// "<configid>/<name>", so any test can rebuild a sample installation and
// have it recognised by size and CRC.

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "tests/fs/fat_builder.h"
#include "tests/fs/fs_test_support.h"

namespace sample_games {

struct file_t {
    std::string configid;
    std::string name;
    std::vector<uint8_t> bytes;
};

// FNV-1a of the seed, then a linear congruential stream's top bytes.
inline std::vector<uint8_t> generated_bytes(const std::string& seed, size_t size)
{
    uint32_t state = 2166136261u;
    for (char c : seed)
        state = (state ^ uint8_t(c)) * 16777619u;
    std::vector<uint8_t> bytes(size);
    for (uint8_t& byte : bytes) {
        state = state * 1664525u + 1013904223u;
        byte = uint8_t(state >> 24);
    }
    return bytes;
}

// A CD-audio container header (no audio data): identification "CDDA",
// version 1, one entry {byte offset, start sector + 150} per audio track and
// one for the end of the audio.
inline std::vector<uint8_t> cdda_container(const std::vector<uint16_t>& seconds)
{
    std::vector<uint8_t> bytes(800, 0);
    auto put = [&](size_t offset, uint32_t value) {
        for (int i = 0; i < 4; ++i)
            bytes[offset + i] = uint8_t(value >> (8 * i));
    };
    put(0, 0x41444443);
    put(4, 1);
    uint32_t sector = 0;
    for (size_t i = 0; i <= seconds.size(); ++i) {
        put(16 + 8 * i, 800 + sector * 2352);
        put(20 + 8 * i, sector + 150);
        if (i < seconds.size())
            sector += uint32_t(seconds[i]) * 75;
    }
    return bytes;
}

// An empty 360 KiB FAT12 floppy: 720 sectors, 2 per cluster, 112 root
// entries, 2 sectors per FAT.
inline std::vector<uint8_t> boot_disk()
{
    fs_test::fat_builder_t disk({.total_sectors = 720, .sectors_per_cluster = 2, .fats = 2, .root_entries = 112,
                                 .fat_sectors = 2});
    const std::string bytes = disk.bytes();
    return {bytes.begin(), bytes.end()};
}

inline std::vector<file_t> files()
{
    struct sized_t {
        const char* configid;
        const char* name;
        size_t size;
    };
    static constexpr sized_t sized[] = {
        {"samplequest", "QUEST.EXE", 5120},   {"samplequest", "SETUP.EXE", 2048},
        {"samplequest", "QUEST.DAT", 4096},   {"samplequest", "MUSIC.DAT", 3000},
        {"samplequest", "README.TXT", 700},   {"samplequest", "QUESTCD.EXE", 6144},
        {"samplewin", "SAMPLEWN.EXE", 8192},  {"samplewin", "SAMPLEWN.DLL", 4000},
        {"samplewin", "SETUP.EXE", 3072},
    };
    std::vector<file_t> result;
    for (const sized_t& file : sized)
        result.push_back({file.configid, file.name,
                          generated_bytes(std::string(file.configid) + "/" + file.name, file.size)});

    // QUEST.DAT split in two halves, as it comes on the floppies.
    const std::vector<uint8_t> data = generated_bytes("samplequest/QUEST.DAT", 4096);
    result.push_back({"samplequest", "QUEST.DA1", {data.begin(), data.begin() + 2048}});
    result.push_back({"samplequest", "QUEST.DA2", {data.begin() + 2048, data.end()}});
    result.push_back({"samplequest", "CDDA.SOU", cdda_container({62, 185, 7})});
    result.push_back({"sampleboot", "BOOT.IMG", boot_disk()});
    return result;
}

// The files `names` of the sample game `configid`, written into `folder`.
inline void write_files(const std::filesystem::path& folder, std::string_view configid,
                        std::initializer_list<std::string_view> names)
{
    for (const file_t& file : files())
        if (file.configid == configid && std::find(names.begin(), names.end(), file.name) != names.end())
            fs_test::write_host_file(folder / file.name, std::string(file.bytes.begin(), file.bytes.end()));
}

} // namespace sample_games
