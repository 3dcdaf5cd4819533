// Mounting and walking an archive of 1,024 members with 4,000-character
// names 200 folders deep, as the listing commands do: every folder listed
// once, from the top. Each listing looks at its own folder's entries. And
// mounting one of such names each in its own chain of folders (204,800 of
// them), whose index keeps each folder's own name only.

#include <benchmark/benchmark.h>

#include "fs/filesystem_zip.h"
#include "fs/ram_file.h"
#include "tests/fs/zip_builder.h"

namespace {

using dirent_t = filesystem_base_t::dirent_t;

zul::ram_bytes_t archive_of(const std::vector<fs_test::zip_member_t>& members) {
    const std::string built = fs_test::build_zip(members);
    return std::make_shared<std::vector<uint8_t>>(built.begin(), built.end());
}

const zul::ram_bytes_t& deep_archive() {
    static const zul::ram_bytes_t bytes = archive_of(fs_test::deep_named_members(1024, 200, 4000));
    return bytes;
}

void mount(benchmark::State& state, const zul::ram_bytes_t& bytes) {
    for (auto _ : state) {
        zul::ram_file_t file(bytes, true);
        filesystem_zip_t zip(file, "", "deep.zip");
        benchmark::DoNotOptimize(zip.indexed_characters());
    }
}

void mount_deep_archive(benchmark::State& state) { mount(state, deep_archive()); }
BENCHMARK(mount_deep_archive)->Unit(benchmark::kMillisecond);

void mount_archive_of_own_chains(benchmark::State& state) {
    static const zul::ram_bytes_t bytes = archive_of(fs_test::own_chain_members(1024, 200, 4000));
    mount(state, bytes);
}
BENCHMARK(mount_archive_of_own_chains)->Unit(benchmark::kMillisecond);

void walk_every_folder_of_deep_archive(benchmark::State& state) {
    zul::ram_file_t file(deep_archive(), true);
    filesystem_zip_t zip(file, "", "deep.zip");
    for (auto _ : state) {
        std::vector<std::string> queue{""};
        for (size_t i = 0; i < queue.size(); ++i) {
            std::vector<dirent_t> entries;
            zip.list((queue[i].empty() ? std::string("*") : queue[i] + "\\*").c_str(), entries, false);
            for (const dirent_t& entry : entries)
                if (entry.attributes & filesystem_base_t::ATTRIB_DIRECTORY)
                    queue.push_back(queue[i].empty() ? std::string(entry.name.text()) : queue[i] + "\\" + entry.name.text());
        }
        benchmark::DoNotOptimize(queue.size());
    }
}
BENCHMARK(walk_every_folder_of_deep_archive)->Unit(benchmark::kMillisecond);

}  // namespace
