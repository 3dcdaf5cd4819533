// The installer's copy paths: a 64 MiB file copy, a tree of 1,000 small
// files, a 60-second CD-audio container, a 2 MiB rebuild and a verification
// of 1,000 files. Each copy ends with its files and folders on the disk, so
// the copies measure the host disk's flushes as much as the copier.

#include <benchmark/benchmark.h>

#include <future>
#include <string>

#include "install/filesystem_copier.h"
#include "install/install_verifier.h"
#include "install/reconstruction.h"
#include "lib/config_file.h"
#include "lib/crc32.h"
#include "lib/logger.h"
#include "tests/fs/fake_host.h"
#include "tests/fs/fs_test_support.h"
#include "tests/install/copier_test_support.h"
#include "tests/install/definition_builder.h"
#include "tests/install/scan_fixtures.h"

namespace {

namespace stdfs = std::filesystem;

void copy_64_mib(benchmark::State& state)
{
    install_test::environment_t env;
    fs_test::write_host_file(env.folder / "in/BIG.DAT", std::string(64 << 20, 'b'));
    filesystem_collection_t drives;
    drives.mount("C:\\", env.folder / "in", "", filesystem_collection_t::MOUNT_READ_ONLY, true);
    filesystem_copier_t copier(env.host, env.folders, env.log);
    copier.launcher = install_test::inline_launcher();
    // Nothing here waits after begin_copy, so the time covers a whole copy only if the launcher
    // has finished the work by the time the call returns. The same holds for the other copy loops
    // and for the verifier. Each pass writes to the same "out" folder, so later passes meet what
    // the earlier ones left there.
    for (auto _ : state)
        copier.begin_copy(env.folder / "out", drives, filesystem_copier_t::file_pairs_t{{"C:\\BIG.DAT", "BIG.DAT"}});
    state.SetBytesProcessed(int64_t(state.iterations()) * (64 << 20));
}
BENCHMARK(copy_64_mib)->Unit(benchmark::kMillisecond);

// A game's shape: 10 folders of 100 files of 8 KiB, where the flushes of
// each file and folder weigh more than the bytes.
void copy_1000_small_files(benchmark::State& state)
{
    install_test::environment_t env;
    for (int folder = 0; folder < 10; ++folder)
        for (int file = 0; file < 100; ++file)
            fs_test::write_host_file(env.folder / "in" / ("DIR" + std::to_string(folder)) /
                                         ("F" + std::to_string(file) + ".DAT"),
                                     std::string(8192, char(file)));
    filesystem_collection_t drives;
    drives.mount("C:\\", env.folder / "in", "", filesystem_collection_t::MOUNT_READ_ONLY, true);
    filesystem_copier_t copier(env.host, env.folders, env.log);
    copier.launcher = install_test::inline_launcher();
    for (auto _ : state) {
        copier.begin_copy(env.folder / "out", drives, dospath_t("C:\\"));
        // A message is taken as a failed copy, and its text becomes the benchmark's error, so a
        // broken run does not pass for a fast one.
        if (copier.has_messages())
            state.SkipWithError(copier.pop_message().c_str());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * 1000 * 8192);
}
BENCHMARK(copy_1000_small_files)->Unit(benchmark::kMillisecond);

void container_60_seconds(benchmark::State& state)
{
    install_test::environment_t env;
    // Silence is as fast to read as a tone; the image needs no tool.
    install_test::write_cue_bin(env.folder / ".", "DISC", {{.name = "GAME.EXE", .data = "game"}},
                                {std::string(30 * 75 * 2352, '\1'), std::string(30 * 75 * 2352, '\2')});
    extended_fscollection_t source(env.host);
    // The returned id ties the path built below to this mount, so that CDDA.SOU is looked up on
    // the disc mounted here.
    const int32_t fsid = source.mount_with_cdda("Z:\\", env.folder / "DISC.CUE", "",
                                                filesystem_collection_t::MOUNT_READ_ONLY, true);
    // The scan result is filled in by hand, which keeps the scanner out of the measurement. It
    // holds a plain pointer to source, which therefore has to outlive the copies.
    filesystem_scanner_t::possibility_t result;
    result.source = &source;
    result.copies = {{dospath_t(uint32_t(fsid), "CDDA.SOU"), "CDDA.SOU"}};
    filesystem_copier_t copier(env.host, env.folders, env.log);
    copier.launcher = install_test::inline_launcher();
    for (auto _ : state)
        copier.begin_copy(env.folder / "out", result);
    // CD audio runs at 75 sectors a second of 2352 bytes each, so the two tracks of 30 seconds
    // come to 10,584,000 bytes a pass.
    state.SetBytesProcessed(int64_t(state.iterations()) * 60 * 75 * 2352);
}
BENCHMARK(container_60_seconds)->Unit(benchmark::kMillisecond);

void rebuild_2_mib(benchmark::State& state)
{
    std::vector<uint8_t> source(2 << 20);
    for (size_t i = 0; i < source.size(); ++i)
        source[i] = uint8_t(i * 13);
    // Alternating 16 KiB source copies and 64-byte repeats of the output.
    std::vector<uint8_t> instructions;
    size_t produced = 0;
    // A round is added only if all of its 16,448 bytes still fit. That gives 127 rounds and
    // 2,088,896 bytes, and the last 8,256 bytes of the 2 MiB output have no instruction. The sum
    // also keeps the source copies within the source.
    while (produced + 16384 + 64 <= source.size()) {
        instructions.insert(instructions.end(), {0xFF, 0xFF, 0xE0, 0x00, 0x00});  // 16,384 at the cursor
        instructions.insert(instructions.end(), {0xCF, 0xC0, 0x3F});              // 64, 64 back
        produced += 16384 + 64;
    }
    std::vector<uint8_t> output(source.size());
    for (auto _ : state) {
        // Both buffers are wrapped anew on each pass, so reading starts again at the first
        // instruction and the first source byte.
        apply_reconstruction(output, zul::safe_buffer_t(instructions.data(), instructions.size()),
                             zul::safe_buffer_t(source.data(), source.size()));
        benchmark::DoNotOptimize(output.data());
    }
    // Counts the bytes the instructions produce, which is less than the size of the output buffer.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(produced));
}
BENCHMARK(rebuild_2_mib)->Unit(benchmark::kMicrosecond);

void verify_1000_files(benchmark::State& state)
{
    install_test::environment_t env;
    std::vector<std::string> files;
    for (int i = 0; i < 1000; ++i) {
        const std::string name = "F" + std::to_string(i) + ".DAT";
        // The fill byte repeats after 256 files, but the sizes run from 1024 to 2023 and no two
        // are equal. F0 and F256 share their fill byte and still differ as 1024 and 1280 bytes.
        const std::string bytes(1024 + i, char(i));
        fs_test::write_host_file(env.folder / "game" / name, bytes);
        // The definition entry is made from the same name and bytes as the host file, so the two
        // agree on size and checksum.
        files.push_back(install_test::file_json(name, bytes));
    }
    env.add_definition("g.json", install_test::definition_json("g", {{.id = "v", .anchors = {"F0.DAT"}, .files = files}}));
    install_verifier_t verifier(env.host, env.folders, env.log);
    verifier.launcher = install_test::inline_launcher();
    for (auto _ : state) {
        verifier.begin_verify(env.folder / "game", env.catalogue, false, {});
        // One definition with one variant covers the whole folder, so exactly one match is right.
        // The test also needs begin_verify to start the list afresh, or the second pass would
        // count two.
        if (verifier.found.size() != 1)
            state.SkipWithError("not found");
    }
}
BENCHMARK(verify_1000_files)->Unit(benchmark::kMillisecond);

} // namespace
