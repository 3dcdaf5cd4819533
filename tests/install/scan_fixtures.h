#pragma once

// Sources for the scanner's tests: a scanner over the test environment, and
// disc images written with the file-system tests' builders and real tools.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "install/filesystem_scanner.h"
#include "tests/fs/iso_builder.h"
#include "tests/fs/raw_sectors.h"
#include "tests/fs/tool_fixtures.h"
#include "tests/install/install_test_support.h"

namespace install_test {

namespace stdfs = std::filesystem;

inline void write_iso(const stdfs::path& path, const std::vector<fs_test::iso_node_t>& root)
{
    const std::vector<uint8_t> image = fs_test::iso_builder_t().build(root, false);
    fs_test::write_host_file(path, std::string(image.begin(), image.end()));
}

inline std::string msf(uint32_t sectors)
{
    char text[16];
    std::snprintf(text, sizeof(text), "%02u:%02u:%02u", sectors / 4500, sectors / 75 % 60, sectors % 75);
    return text;
}

// <stem>.BIN with an ISO data track of `data` and one audio track of raw CD
// audio per entry, and <stem>.CUE naming it.
inline void write_cue_bin(const stdfs::path& folder, const std::string& stem,
                          const std::vector<fs_test::iso_node_t>& data, const std::vector<std::string>& audio = {})
{
    const std::vector<uint8_t> iso = fs_test::iso_builder_t().build(data, false);
    const uint32_t data_sectors = uint32_t((iso.size() + 2047) / 2048);
    std::string bin = fs_test::raw_data_sectors(iso, 1, data_sectors);
    std::string cue = "FILE \"" + stem + ".BIN\" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n";
    for (size_t i = 0; i < audio.size(); ++i) {
        char track[64];
        std::snprintf(track, sizeof(track), "  TRACK %02zu AUDIO\n    INDEX 01 ", i + 2);
        cue += track + msf(uint32_t(bin.size() / 2352)) + "\n";
        bin += audio[i];
        bin.resize((bin.size() + 2351) / 2352 * 2352, '\0');
    }
    fs_test::write_host_file(folder / (stem + ".BIN"), bin);
    fs_test::write_host_file(folder / (stem + ".CUE"), cue);
}

// Raw CD audio of a sine tone from sox, empty when sox fails.
inline std::string sox_tone(const stdfs::path& folder, int seconds, int frequency)
{
    const stdfs::path raw = folder / ("tone" + std::to_string(frequency) + ".raw");
    if (!fs_test::run_tool("sox -n -r 44100 -c 2 -b 16 -e signed-integer -t raw " + fs_test::quoted(raw) +
                           " synth " + std::to_string(seconds) + " sine " + std::to_string(frequency)))
        return {};
    std::string bytes = fs_test::read_host_file(raw);
    stdfs::remove(raw);
    return bytes;
}

class scan_test_t : public testing::Test {
protected:
    std::vector<std::string> messages()
    {
        std::vector<std::string> texts;
        while (scanner.has_messages())
            texts.push_back(scanner.pop_message());
        return texts;
    }
    std::string detail()
    {
        std::string title, text;
        scanner.get_status(title, text);
        return text;
    }
    // Mounts the paths as one source, as a scan does, and indexes it.
    source_index_t& index_of(std::vector<stdfs::path> paths)
    {
        scanner.add_source(paths, true);
        EXPECT_FALSE(scanner.sources.empty()) << "nothing mounted";
        return index_source(*scanner.sources.back());
    }
    source_index_t& index_source(extended_fscollection_t& source)
    {
        scanner.index = std::make_unique<source_index_t>(source);
        scanner.index->index_directory(source.current_directory(), scanner, 0);
        scanner.index->add_cd_audio();
        return *scanner.index;
    }
    // Runs a whole scan on this thread.
    void scan(const std::vector<stdfs::path>& paths)
    {
        scanner.catalogue = &env.catalogue;
        scanner.scan(paths);
    }

    environment_t env;
    filesystem_scanner_t scanner{env.host, env.folders, env.log};
    fs_test::temp_folder_t& folder = env.folder;
};

} // namespace install_test
