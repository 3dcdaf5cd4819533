/*
 * Runs the -id command on small made-up trees and compares its report with the expected text.
 * SetUp writes a game definition and two identical input folders into a temporary folder; run then
 * builds the command line, installs the canned host, executes and returns standard output, with
 * standard error handed back apart. The report goes to standard output and the scan's closing line
 * to standard error. Further tests bound the memory a deep archive costs, stop the command by a
 * signal and match a disc's audio tracks.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>

#include "lib/crc32.h"
#include "startup/console_stop.h"
#include "tests/fs/iso_builder.h"
#include "tests/fs/zip_builder.h"
#include "tests/startup/startup_test_support.h"
#include "tests/windows/host_memory.h"

namespace {

using fs_test::write_host_file;
namespace stdfs = std::filesystem;

// Eight lowercase hex digits with leading zeros, the form the reports print; the ninth byte holds
// the terminator.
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
        // Each record leads to a different outcome. GAME.EXE matches; A.DAT holds "wrong", 5 bytes
        // where 1 is recorded, and is a mismatch; MISSING.DAT and OPT.DAT are not written at all.
        // B.DAT lies in DATA/SUB, not at the root as recorded, and still counts as present.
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

    // Without `errors`, the standard streams stay as they are.
    std::string run(const std::vector<std::string>& inputs, std::string* errors, const char* filter = "game")
    {
        // The program path lies in bin, so the program folder is the one under which SetUp wrote
        // ifs/json. The filter limits the comparison to the definition a test is about.
        std::vector<std::string> args{(folder / "bin/velmox").string(), "-id", "-noconfig", "-filter", filter,
                                      "-userpath", (folder / "user").string()};
        for (const std::string& input : inputs)
            args.push_back((folder / input).string());
        auto command_line = startup_test::make_command_line(args);
        startup_test::install_canned_host({});
        // The death test takes this way: it needs no report, and the streams are left to the test
        // framework.
        if (!errors) {
            command_line->execute();
            return "";
        }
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
    // One entry for each way a file can differ. Mismatched and extra files show the size and CRC
    // found on disk, not the recorded ones, so A.DAT appears with 5 bytes. Neither B.DAT nor
    // directx/SKIP.DAT may turn up among the extras.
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
    // The closing line is 31 characters: 13 of text, 17 spaces and the line end. Cutting from the
    // end ignores whatever the scan wrote before it.
    EXPECT_EQ(errors.substr(errors.size() - 31), "Scan Complete                 \n");
    // The same tree in two inputs is one place.
    EXPECT_EQ(run({"one", "two"}, &errors), report);
}

// A folder that two inputs share is walked, and a variant in it compared,
// once.
TEST_F(console_identification_t, a_folder_that_inputs_share_is_one_place)
{
    for (const char* input : {"one", "two"})
        write_host_file(folder / "shared" / input / "GAMES/GAME.EXE", "game");
    std::string errors;
    const std::string report = run({"shared/one", "shared/two"}, &errors);
    // Equal first and last positions mean at most one comparison, but they are also equal when
    // there is none; the search below rules that out. The 3 missing files are A.DAT, B.DAT and
    // MISSING.DAT, as OPT.DAT is counted separately.
    EXPECT_EQ(report.find("Comparing variant"), report.rfind("Comparing variant")) << report;
    EXPECT_NE(report.find("Comparing variant Game; Disk....\n  0 mismatches:\n  3 missing:\n"), std::string::npos)
        << report;
}

// AddressSanitizer keeps the last 256 MiB of freed blocks resident, to catch
// their use after free.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELMOX_FREED_BLOCKS_KEPT 1
#endif
#endif
#ifdef VELMOX_FREED_BLOCKS_KEPT
constexpr uint64_t freed_blocks_kept = uint64_t(256) << 20;
#else
constexpr uint64_t freed_blocks_kept = 0;
#endif

// Archives whose members each end their own chain of long-named folders:
// the walk keeps each folder's own name, not its whole path, and compares a
// variant only where its anchor file lies, so what it costs follows the
// archive's size, not its paths' lengths times the folders.
TEST_F(console_identification_t, a_deep_archive_costs_what_it_holds)
{
    struct shape_t {
        uint32_t members, depth, name_length;
    };
    // A ZIP name has a 16-bit length, so 65000 can only be a member's whole path. With folder
    // names of even length, keeping the full path of each folder would take about 1024 * 200 *
    // 2000 bytes, or 410 MB, for the first shape and 128 * 256 * 32500 bytes, over 1 GB, for the
    // second. Both lie far above the limit below.
    for (const shape_t shape : {shape_t{1024, 200, 4000}, shape_t{128, 256, 65000}}) {
        SCOPED_TRACE(shape.name_length);
        const std::vector<fs_test::zip_member_t> members =
            fs_test::own_chain_members(shape.members, shape.depth, shape.name_length);
        write_host_file(folder / "chains.zip", fs_test::build_zip(members));
        std::string report, errors;
        // The archive is built and written before the measurement, so the growth is that of the
        // command alone.
        const uint64_t growth = host_memory::peak_growth([&] { report = run({"chains.zip"}, &errors); });
        EXPECT_EQ(report, "");
        EXPECT_EQ(errors.substr(errors.size() - 31), "Scan Complete                 \n");
        EXPECT_LT(growth, (uint64_t(200) << 20) + freed_blocks_kept);
    }
}

// A stop asked for before -id mounts its inputs reaches the mount of the
// first archive, which ends the command at its first member: the damaged
// archive named after it, whose error would end the command otherwise, is
// never read.
TEST_F(console_identification_t, a_stop_ends_the_command_inside_an_archive_mount)
{
    write_host_file(folder / "first.zip", fs_test::build_zip({{.name = "GAME.EXE", .data = "game"}}));
    write_host_file(folder / "broken.zip", "PK not really");
    // The statement runs in a child process, because the signal ends it. SIGINT is raised while
    // console_stop_t exists, which records the stop instead of letting the process die there; run
    // starts after that object is gone. The child must end by the signal itself, so an ordinary
    // exit or an error from broken.zip fails the test.
    EXPECT_EXIT(
        {
            {
                const console_stop_t stop;
                std::raise(SIGINT);
            }
            run({"first.zip", "broken.zip"}, nullptr);
        },
        testing::KilledBySignal(SIGINT), "");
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
    // 2352 bytes a sector and 75 sectors a second make 15 seconds of silence. Track 3 starts at
    // 00:10:00, so the tracks last 10 and 5 seconds, which is the "10/5" of the Music variant.
    write_host_file(folder / "disc/audio.bin", std::string(size_t(2352) * 75 * 15, '\0'));
    write_host_file(folder / "disc/disc.cue", "FILE data.iso BINARY\nTRACK 01 MODE1/2048\nINDEX 01 00:00:00\n"
                                              "FILE audio.bin BINARY\nTRACK 02 AUDIO\nINDEX 01 00:00:00\n"
                                              "TRACK 03 AUDIO\nINDEX 01 00:10:00\n");
    std::string errors;
    // Both variants share the anchor file, so both are compared. Silent records no audio, and the
    // disc's tracks show up as a CDDA.SOU line that the missing count leaves at 0.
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
