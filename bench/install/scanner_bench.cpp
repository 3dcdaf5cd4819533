// The scanner's matching of one source against the catalogue, and SZDD
// expansion.

#include <benchmark/benchmark.h>

#include <string>

#include "fs/filesystem_ramfiles.h"
#include "install/filesystem_scanner.h"
#include "install/szdd.h"
#include "lib/config_file.h"
#include "lib/crc32.h"
#include "lib/logger.h"
#include "tests/fs/fake_host.h"

namespace {

std::vector<uint8_t> bytes_of(const std::string& seed, size_t size)
{
    std::vector<uint8_t> bytes(size);
    uint32_t state = uint32_t(std::hash<std::string>()(seed));
    // A linear congruential step modulo 2^32, from which the top byte is taken because the low
    // bits of such a generator repeat after short periods. The same seed and size give the same
    // bytes within a run.
    for (uint8_t& byte : bytes)
        byte = uint8_t((state = state * 1664525u + 1013904223u) >> 24);
    return bytes;
}

std::string file_json(const std::string& name, const std::vector<uint8_t>& bytes)
{
    char crc[16];
    // The checksum is padded to eight hex digits, which with the final zero fit the 16-character
    // buffer. The name goes into the JSON unescaped, so it must hold no quote or backslash.
    std::snprintf(crc, sizeof(crc), "%08x", zul::crc32(bytes.data(), bytes.size()));
    return "{ \"name\": \"" + name + "\", \"size\": " + std::to_string(bytes.size()) + ", \"crc\": \"" + crc + "\" }";
}

// 200 games of ten files each; the first 50 lie complete in a 20,000-file
// tree of 200 folders, the others only share their anchor's name.
struct fixture_t {
    fixture_t()
    {
        auto tree = std::make_unique<filesystem_ramfiles_t>("tree");
        auto definitions = std::make_unique<filesystem_ramfiles_t>("json");
        for (int game = 0; game < 200; ++game) {
            std::string files;
            const std::string folder = "GAME" + std::to_string(game);
            tree->add_file(dospath_t(folder.c_str()), filesystem_base_t::ATTRIB_DIRECTORY, 0);
            for (int f = 0; f < 10; ++f) {
                const std::string name = f == 0 ? "START.EXE" : "FILE" + std::to_string(f) + ".DAT";
                // The folder is part of the seed, so the START.EXE files of two games share their
                // name and their 200 bytes of length but not their content.
                const std::vector<uint8_t> bytes = bytes_of(folder + name, 200 + f * 7);
                files += (f ? ", " : "") + file_json(name, bytes);
                // Games 0 to 49 get all ten files. Games 50 to 199 get just their anchor, with the
                // very bytes their definition lists, so the scanner has to drop them for the nine
                // files that are absent.
                if (game < 50 || f == 0)
                    tree->add_file(dospath_t((folder + "\\" + name).c_str()), 0x20, 0, bytes);
            }
            const std::string json = "{ \"name\": \"Game\", \"configid\": \"g" + std::to_string(game) +
                                     "\", \"osenv\": \"bios\", \"variants\": [ { \"name\": \"V\", \"id\": \"v\", "
                                     "\"anchorfiles\": [\"START.EXE\"], \"files\": [" + files + "] } ] }";
            definitions->add_file(dospath_t(("G" + std::to_string(game) + ".JSON").c_str()), 0x20, 0,
                                  std::vector<uint8_t>(json.begin(), json.end()));
        }
        // Filler up to 20,000 files.
        for (int i = 0; i < 200; ++i)
            tree->add_file(dospath_t(("FILL" + std::to_string(i)).c_str()), filesystem_base_t::ATTRIB_DIRECTORY, 0);
        // The 50 whole games put in 500 files and the other 150 games one each, which leaves
        // 19,350 to add. At 64 bytes a filler file matches no game file's size, as those start at
        // 200.
        for (int i = 0; i < 20000 - 50 * 10 - 150; ++i)
            tree->add_file(dospath_t(("FILL" + std::to_string(i % 200) + "\\F" + std::to_string(i) + ".BIN").c_str()),
                           0x20, 0, bytes_of(std::to_string(i), 64));
        source.add_mount("Z:\\", std::move(tree), filesystem_collection_t::MOUNT_READ_ONLY, true);
        resources.add_mount("I:\\", std::move(definitions), filesystem_collection_t::MOUNT_READ_ONLY, true);
        // The definitions must be mounted on I: before this call, which reads them through that
        // drive.
        catalogue.load(resources, "I:\\*.JSON");
    }

    // Members are built in the order of declaration: settings and resources must stay above
    // folders, and host above source, because the later ones are constructed from them.
    fs_test::fake_host_t host;
    config_file_t settings;
    filesystem_collection_t resources;
    user_folders_t folders{"/nonexistent/user", "/nonexistent/bin", settings, resources};
    zul::logger_t log;
    system_desc_collection_t catalogue;
    extended_fscollection_t source{host};
};

void index_and_match_20000_files_against_200_games(benchmark::State& state)
{
    fixture_t fixture;
    for (auto _ : state) {
        // A new scanner on each pass makes the indexing of the source part of the time, while the
        // catalogue is loaded once in the fixture.
        filesystem_scanner_t scanner(fixture.host, fixture.folders, fixture.log);
        scanner.catalogue = &fixture.catalogue;
        scanner.scan_source(&fixture.source);
        if (scanner.results.size() != 50)
            state.SkipWithError(("found " + std::to_string(scanner.results.size()) + " games, not 50").c_str());
    }
}
BENCHMARK(index_and_match_20000_files_against_200_games)->Unit(benchmark::kMillisecond);

void expand_1_mib_of_szdd(benchmark::State& state)
{
    // Literal runs and back references in turn, as text compresses.
    std::string file = "SZDD\x88\xF0\x27\x33"
                       "AE";
    const uint32_t size = 1u << 20;
    // The expanded size goes in low byte first: 1 MiB is written as 00 00 10 00.
    for (int i = 0; i < 4; ++i)
        file += char(size >> (8 * i));
    uint32_t produced = 0;
    for (int group = 0; produced < size; ++group) {
        // One flag byte covers eight items, lowest bit first, where a set bit means a literal:
        // 0x0F announces four literals and then four back references.
        file += char(0x0F);
        for (int i = 0; i < 4; ++i)
            file += char('a' + (group + i) % 26);
        for (int i = 0; i < 4; ++i) {
            file += char(0xF0 + i);
            // The low four bits hold the match length less 3, so 15 stands for 18 bytes.
            file += char(0xF0 | 0x0F);
        }
        // A group of 13 packed bytes expands to 76. It takes 13,798 groups to reach 1 MiB, and the
        // last one runs 72 bytes past it, so the expansion has to stop at the size in the header.
        produced += 4 + 4 * 18;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(szdd_expand(reinterpret_cast<const uint8_t*>(file.data()), file.size(), size));
    state.SetBytesProcessed(int64_t(state.iterations()) * size);
}
BENCHMARK(expand_1_mib_of_szdd);

} // namespace
