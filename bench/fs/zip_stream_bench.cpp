// Reading a member too large to cache: a 1 GiB run of zeros deflated to
// about a megabyte, read through the file system as identification does
// (its first 2 MiB) and as a copy does (all of it). The peak resident size
// of the process is reported beside the time.

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <filesystem>
#include <fstream>

#include "fs/filesystem_zip.h"
#include "tests/fs/zip_builder.h"

namespace {

constexpr uint64_t member_size = uint64_t(1) << 30;

// The archive, written once to a host file and removed at exit.
struct bomb_file_t {
    bomb_file_t() {
        uint32_t crc = 0;
        std::vector<uint8_t> packed = fs_test::deflate_zeros(member_size, crc);
        std::string bytes = fs_test::build_zip(
            {{.name = "ZEROS.BIN", .packed = std::move(packed), .crc = crc, .declared_size = uint32_t(member_size)}});
        std::ofstream(path, std::ios::binary) << bytes;
    }
    ~bomb_file_t() { std::filesystem::remove(path); }
    std::filesystem::path path = std::filesystem::temp_directory_path() / "velmox-bench-bomb.zip";
};

const std::filesystem::path& bomb_archive() {
    static const bomb_file_t file;
    return file.path;
}

double peak_resident_mib() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

void read_bomb(benchmark::State& state, uint64_t count) {
    filesystem_zip_t zip(bomb_archive(), "");
    std::vector<uint8_t> buffer(65536);
    for (auto _ : state) {
        auto file = zip.open("ZEROS.BIN", 0);
        for (uint64_t done = 0; done < count; done += buffer.size())
            if (file->read(buffer.data(), uint32_t(buffer.size())) != buffer.size())
                state.SkipWithError("short read");
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations() * count));
    state.counters["peak_rss_MiB"] = peak_resident_mib();
}

void read_first_2_mib_of_1_gib_member(benchmark::State& state) { read_bomb(state, 2 << 20); }
BENCHMARK(read_first_2_mib_of_1_gib_member)->Unit(benchmark::kMillisecond);

void read_all_of_1_gib_member(benchmark::State& state) { read_bomb(state, member_size); }
BENCHMARK(read_all_of_1_gib_member)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
