#include <gtest/gtest.h>

#include <cstdlib>

#include "lib/crc32.h"
#include "tests/startup/startup_test_support.h"
#include "tests/fs/iso_builder.h"

namespace {

using fs_test::write_host_file;
namespace stdfs = std::filesystem;

std::string crc_text(const std::string& data)
{
    char text[9];
    std::snprintf(text, sizeof text, "%08x", zul::crc32(data.data(), data.size()));
    return text;
}

class console_identification_t : public testing::Test {
protected:
    void SetUp() override
    {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        const std::string definition = R"json({ "name": "Game", "configid": "game", "osenv": "bios",
            "variants": [ { "name": "Disk", "id": "disk", "anchorfiles": [ "GAME.EXE" ], "files": [
                { "name": "GAME.EXE", "size": 4, "crc": ")json" + crc_text("game") + R"json(" },
                { "name": "DATA\\A.DAT", "size": 1, "crc": ")json" + crc_text("a") + R"json(" },
                { "name": "B.DAT", "size": 1, "crc": "00000000" },
                { "name": "MISSING.DAT", "size": 1, "crc": "00000001" },
                { "name": "OPT.DAT", "size": 1, "crc": "00000002", "optional": true } ] } ] })json";
        write_host_file(folder / "bin/ifs/json/game.json", definition);
        for (const char* input : {"one", "two"}) {
            write_host_file(folder / input / "GAME.EXE", "game");
            write_host_file(folder / input / "DATA/A.DAT", "wrong");
            write_host_file(folder / input / "DATA/SUB/B.DAT", "found below");
            write_host_file(folder / input / "EXTRA.TXT", "extra");
            write_host_file(folder / input / "directx/SKIP.DAT", "never seen");
        }
    }

    std::string run(const std::vector<std::string>& inputs, std::string* errors, const char* filter = "game")
    {
        std::vector<std::string> args{(folder / "bin/velmox").string(), "-id", "-noconfig", "-filter", filter,
                                      "-userpath", (folder / "user").string()};
        for (const std::string& input : inputs)
            args.push_back((folder / input).string());
        auto command_line = startup_test::make_command_line(args);
        startup_test::install_canned_host({});
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        command_line->execute();
        *errors = testing::internal::GetCapturedStderr();
        return testing::internal::GetCapturedStdout();
    }

    fs_test::temp_folder_t folder;
};

TEST_F(console_identification_t, reports_each_place_a_variant_is_found_once)
{
    const std::string report = "\n\nComparing variant Game; Disk....\n"
                               "  1 mismatches:\n"
                               "    { \"name\": \"DATA\\\\A.DAT\", \"size\": 5, \"crc\": \"" + crc_text("wrong") + "\" },\n"
                               "  1 missing:\n"
                               "    { \"name\": \"MISSING.DAT\", \"remove\": true },\n"
                               "  1 missing optional:\n"
                               "    { \"name\": \"OPT.DAT\", \"remove\": true },\n"
                               "  1 extra:\n"
                               "    { \"name\": \"EXTRA.TXT\", \"size\": 5, \"crc\": \"" + crc_text("extra") + "\" },\n";
    std::string errors;
    EXPECT_EQ(run({"one"}, &errors), report) << errors;
    EXPECT_EQ(errors.substr(errors.size() - 31), "Scan Complete                 \n");
    // The same tree in two inputs is one place.
    EXPECT_EQ(run({"one", "two"}, &errors), report);
}

TEST_F(console_identification_t, places_without_anchor_files_print_nothing)
{
    stdfs::create_directories(folder / "empty");
    std::string errors;
    EXPECT_EQ(run({"empty"}, &errors), "");
    EXPECT_EQ(errors.substr(errors.size() - 31), "Scan Complete                 \n");
}

TEST_F(console_identification_t, audio_tracks_of_a_disc_match_cd_audio_records)
{
    write_host_file(folder / "bin/ifs/json/cd.json", R"json({ "name": "Disc", "configid": "cd", "osenv": "bios",
        "variants": [
            { "name": "Music", "id": "music", "anchorfiles": [ "GAME.EXE" ],
              "files": [ { "name": "GAME.EXE", "size": 4 }, { "name": "CDDA.SOU", "size": 0, "cdda": "10/5" } ] },
            { "name": "Silent", "id": "silent", "anchorfiles": [ "GAME.EXE" ],
              "files": [ { "name": "GAME.EXE", "size": 4 } ] } ] })json");
    const std::vector<uint8_t> iso = fs_test::iso_builder_t().build({fs_test::iso_file("GAME.EXE", "game")}, false);
    write_host_file(folder / "disc/data.iso", std::string(iso.begin(), iso.end()));
    write_host_file(folder / "disc/audio.bin", std::string(size_t(2352) * 75 * 15, '\0'));
    write_host_file(folder / "disc/disc.cue", "FILE data.iso BINARY\nTRACK 01 MODE1/2048\nINDEX 01 00:00:00\n"
                                              "FILE audio.bin BINARY\nTRACK 02 AUDIO\nINDEX 01 00:00:00\n"
                                              "TRACK 03 AUDIO\nINDEX 01 00:10:00\n");
    std::string errors;
    EXPECT_EQ(run({"disc/disc.cue"}, &errors, "cd"),
              "\n\nComparing variant Disc; Music....\n"
              "  0 mismatches:\n  0 missing:\n  0 missing optional:\n  0 extra:\n"
              "\n\nComparing variant Disc; Silent....\n"
              "  0 mismatches:\n  0 missing:\n"
              "    { \"name\": \"CDDA.SOU\", \"remove\": true },\n"
              "  0 missing optional:\n  0 extra:\n")
        << errors;
}

} // namespace
