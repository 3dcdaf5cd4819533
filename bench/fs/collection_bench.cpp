// The cost of the collection's walk over its mounts and of its merged
// listing.

#include <benchmark/benchmark.h>

#include "fs/filesystem_collection.h"
#include "fs/filesystem_ramfiles.h"

namespace {

// Opening a file that only the last of several mounts on the drive holds,
// behind folder mounts and their placeholders.
void open_through_several_mounts(benchmark::State& state) {
    filesystem_collection_t drives;
    for (int i = 0; i < 6; ++i) {
        auto tree = std::make_unique<filesystem_ramfiles_t>("layer");
        for (int j = 0; j < 50; ++j)
            tree->add_file(dospath_t(("GAME\\FILE" + std::to_string(j) + ".DAT").c_str()), 0x20, 0);
        drives.add_mount("C:\\", std::move(tree), filesystem_collection_t::MOUNT_READ_ONLY, true);
        drives.add_mount(("C:\\SUB" + std::to_string(i)).c_str(), std::make_unique<filesystem_ramfiles_t>("sub"), 0,
                         true);
    }
    auto last = std::make_unique<filesystem_ramfiles_t>("last");
    last->add_file("GAME\\TARGET.DAT", 0x20, 0, std::vector<uint8_t>(64, 1));
    drives.add_mount("C:\\", std::move(last), filesystem_collection_t::MOUNT_READ_ONLY, true);
    drives.set_current_directory("C:\\GAME");
    for (auto _ : state)
        benchmark::DoNotOptimize(drives.open("TARGET.DAT", 0));
}
BENCHMARK(open_through_several_mounts);

// Listing a folder of 1,000 entries that two mounts both hold: every name
// of the second is a duplicate.
void list_a_large_folder_through_two_mounts(benchmark::State& state) {
    filesystem_collection_t drives;
    for (int layer = 0; layer < 2; ++layer) {
        auto tree = std::make_unique<filesystem_ramfiles_t>("layer");
        for (int j = 0; j < 1000; ++j)
            tree->add_file(dospath_t(("DATA\\FILE" + std::to_string(j) + ".DAT").c_str()), 0x20, 0);
        drives.add_mount("C:\\", std::move(tree), 0, true);
    }
    std::vector<filesystem_base_t::dirent_t> entries;
    for (auto _ : state) {
        entries.clear();
        drives.list("C:\\DATA\\*.*", entries, false);
        benchmark::DoNotOptimize(entries.data());
    }
    state.counters["entries"] = double(entries.size());
}
BENCHMARK(list_a_large_folder_through_two_mounts);

}  // namespace
