// A guest's small writes in a row to a file of a writable host folder, each
// booking its growth with the folder's budget: the first MiB moves the end,
// the passes after it rewrite what is there.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "fs/filesystem_diskpath.h"

namespace {

void small_writes_to_a_host_folder_file(benchmark::State& state) {
    std::string folder = (std::filesystem::temp_directory_path() / "velmox-bench-XXXXXX").string();
    if (!mkdtemp(folder.data()))
        throw std::runtime_error("mkdtemp failed");
    {
        filesystem_diskpath_t disk(folder);
        auto file = disk.open("SAVE.BIN", 2);
        const uint32_t piece = uint32_t(state.range(0));
        const std::vector<uint8_t> bytes(piece, 'x');
        constexpr uint64_t file_size = 1 << 20;
        uint64_t position = 0;
        for (auto _ : state) {
            if (position + piece > file_size) {
                file->seek(0);
                position = 0;
            }
            benchmark::DoNotOptimize(file->write(bytes.data(), piece));
            position += piece;
        }
        state.SetBytesProcessed(int64_t(state.iterations()) * piece);
    }
    std::error_code error;
    std::filesystem::remove_all(folder, error);
}
BENCHMARK(small_writes_to_a_host_folder_file)->Arg(1)->Arg(16)->Arg(512);

}  // namespace
