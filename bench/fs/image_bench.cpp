// Reading disc images and decompressing archive members.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "fs/file_cdrom_chunk.h"
#include "fs/filesystem_zip.h"
#include "tests/fs/implode_encoder.h"
#include "tests/fs/zip_builder.h"

namespace {

// Text-like data: repeats that both methods compress, with some variety.
std::string megabyte_of_text() {
    std::string data;
    // The odd factor makes the numbers run through all 4096 values before they repeat: i = 0 gives
    // "entry 0 other value" and a line break, i = 1 gives "entry 3823 value;". The last entry may
    // run past 1 MiB, so the resize below cuts the text to the exact size that the byte counts
    // rely on.
    for (int i = 0; data.size() < (1 << 20); ++i)
        data += "entry " + std::to_string(i * 7919 % 4096) + (i % 3 ? " value;" : " other value\n");
    data.resize(1 << 20);
    return data;
}

// Sequential 64 KiB reads over raw 2352-byte Mode 1 sectors: one seek and
// one read per sector touched.
void read_raw_sectors(benchmark::State& state) {
    std::filesystem::path path = std::filesystem::temp_directory_path() / "velmox-bench-raw.bin";
    constexpr uint32_t sectors = 2048;
    {
        // The stream lives in its own block so that it is flushed and closed before the chunk
        // opens the same path.
        std::ofstream out(path, std::ios::binary);
        std::string sector(2352, 'r');
        for (uint32_t i = 0; i < sectors; ++i)
            out << sector;
    }
    std::vector<uint8_t> buffer(65536);
    file_cdrom_chunk_t chunk(path, 2352, 16, 0, uint64_t(sectors) * 2048);
    for (auto _ : state) {
        chunk.seek(0);
        // The chunk presents 2048 * 2048 bytes, which is 64 full buffers of 32 sectors each. The
        // read after those comes back short and ends the pass.
        while (chunk.read(buffer.data(), uint32_t(buffer.size())) == buffer.size())
            benchmark::DoNotOptimize(buffer.data());
    }
    // Counts the 2048 payload bytes of a sector, not the 2352 stored ones.
    state.SetBytesProcessed(int64_t(state.iterations()) * sectors * 2048);
    std::filesystem::remove(path);
}
BENCHMARK(read_raw_sectors);

void decompress_member(benchmark::State& state, fs_test::zip_member_t member) {
    std::string bytes = fs_test::build_zip({member});
    zul::ram_file_t archive(std::make_shared<std::vector<uint8_t>>(bytes.begin(), bytes.end()), true);
    filesystem_zip_t zip(archive, "", "bench.zip");
    const filesystem_zip_t::cd_entry_t& entry = *zip.find_member(dospath_t(member.name.c_str()))->entry;
    // The archive is indexed once above, so the loop times the decompression of the member alone.
    for (auto _ : state)
        benchmark::DoNotOptimize(filesystem_zip_t::read_member(archive, entry));
    // The shift counts 1 MiB a pass, so a caller must hand in a member of exactly that size.
    state.SetBytesProcessed(int64_t(state.iterations()) << 20);
}

void inflate_megabyte(benchmark::State& state) {
    decompress_member(state, {.name = "DEFLATE.DAT", .data = megabyte_of_text()});
}
BENCHMARK(inflate_megabyte);

void explode_megabyte(benchmark::State& state) {
    std::string data = megabyte_of_text();
    decompress_member(state, {.name = "IMPLODE.DAT", .data = data, .method = 6, .flags = 6,
                              .packed = fs_test::implode_encoder_t(true, true).encode(data)});
}
BENCHMARK(explode_megabyte);

}  // namespace
