// -id of archives whose members each end their own chain of long-named
// folders: 1,024 members of 4,000-character names 200 deep (204,800
// folders) and 128 of 65,000 characters 256 deep. The walk keeps each
// folder's own name and compares a variant only where its anchor lies.

#include <benchmark/benchmark.h>

#include <cstdlib>

#include "tests/fs/zip_builder.h"
#include "tests/startup/startup_test_support.h"

namespace {

void identify_archive_of_own_chains(benchmark::State& state)
{
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    const fs_test::temp_folder_t folder;
    fs_test::write_host_file(folder / "bin/ifs/json/game.json",
                             R"json({ "name": "Game", "configid": "game", "osenv": "bios",
        "variants": [ { "name": "Disk", "id": "disk", "anchorfiles": [ "GAME.EXE" ],
                        "files": [ { "name": "GAME.EXE", "size": 4 } ] } ] })json");
    const auto members = fs_test::own_chain_members(uint32_t(state.range(0)), uint32_t(state.range(1)),
                                                    uint32_t(state.range(2)));
    fs_test::write_host_file(folder / "chains.zip", fs_test::build_zip(members));
    const std::vector<std::string> args{(folder / "bin/velmox").string(), "-id", "-noconfig", "-userpath",
                                        (folder / "user").string(), (folder / "chains.zip").string()};
    for (auto _ : state) {
        auto command_line = startup_test::make_command_line(args);
        startup_test::install_canned_host({});
        command_line->execute();
    }
}
BENCHMARK(identify_archive_of_own_chains)
    ->Args({1024, 200, 4000})
    ->Args({128, 256, 65000})
    ->Unit(benchmark::kSecond)
    ->Iterations(1);

} // namespace
