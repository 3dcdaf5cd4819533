// Writes the PNG fuzz target's seed corpus into the folder given on the
// command line: a small image of every colour type and bit depth, plain and
// interlaced, with palettes, transparency and rows of every filter.

#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/lib/png_chunks.h"
#include "tests/lib/fuzz_seed.h"

using namespace png_test;

namespace {

struct format_t {
    uint8_t type, depth, channels;
};

constexpr format_t formats[] = {
    {0, 1, 1}, {0, 2, 1}, {0, 4, 1}, {0, 8, 1}, {0, 16, 1}, {2, 8, 3}, {2, 16, 3}, {3, 1, 1},
    {3, 2, 1}, {3, 4, 1}, {3, 8, 1}, {4, 8, 2}, {4, 16, 2}, {6, 8, 4}, {6, 16, 4},
};

// Rows for every pass of a `width` x `height` image, the filter byte cycling
// through the five filters and the samples a simple pattern.
bytes_t rows(const format_t& format, uint32_t width, uint32_t height, bool interlaced)
{
    static constexpr uint32_t steps[7][4] = {{0, 8, 0, 8}, {4, 8, 0, 8}, {0, 4, 4, 8}, {2, 4, 0, 4},
                                             {0, 2, 2, 4}, {1, 2, 0, 2}, {0, 1, 1, 2}};
    static constexpr uint32_t whole[1][4] = {{0, 1, 0, 1}};
    const auto& passes = interlaced ? steps : whole;
    const size_t count = interlaced ? 7 : 1;
    bytes_t out;
    uint8_t value = 0;
    for (size_t p = 0; p < count; ++p) {
        const uint32_t* pass = passes[p];
        uint32_t columns = width > pass[0] ? (width - pass[0] + pass[1] - 1) / pass[1] : 0;
        uint32_t lines = height > pass[2] ? (height - pass[2] + pass[3] - 1) / pass[3] : 0;
        if (columns == 0 || lines == 0)
            continue;
        size_t bytes = (size_t{format.depth} * format.channels * columns + 7) / 8;
        for (uint32_t y = 0; y < lines; ++y) {
            out.push_back(uint8_t(y % 5));
            for (size_t x = 0; x < bytes; ++x)
                out.push_back(value += 37);
        }
    }
    return out;
}

// The chunks of the image; `packed` deflates the rows and splits them over
// two IDAT chunks, else one IDAT chunk holds them as they are.
std::vector<chunk_t> image(const format_t& format, bool interlaced, bool packed)
{
    const uint32_t width = 7, height = 5;
    std::vector<chunk_t> chunks = {ihdr(width, height, format.depth, format.type, interlaced)};
    if (format.type == 3) {
        chunk_t palette{"PLTE", {}};
        for (uint32_t i = 0; i < (1u << format.depth) && i < 16; ++i)
            palette.data.insert(palette.data.end(), {uint8_t(i * 16), uint8_t(255 - i * 16), uint8_t(i * 7)});
        chunks.push_back(palette);
        chunks.push_back({"tRNS", {0x00, 0x80}});
    } else if (format.type == 0) {
        chunks.push_back({"tRNS", {0x00, 0x01}});
    } else if (format.type == 2) {
        chunks.push_back({"tRNS", {0x00, 0x01, 0x00, 0x02, 0x00, 0x03}});
    }
    const bytes_t raw = rows(format, width, height, interlaced);
    if (packed) {
        chunk_t data = idat(raw);
        const size_t half = data.data.size() / 2;
        chunks.push_back({"IDAT", bytes_t(data.data.begin(), data.data.begin() + half)});
        chunks.push_back({"IDAT", bytes_t(data.data.begin() + half, data.data.end())});
    } else {
        chunks.push_back({"IDAT", raw});
    }
    chunks.push_back(iend);
    return chunks;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
        return 2;
    }
    std::filesystem::create_directories(argv[1]);
    // The fuzz target's first byte: 0 for a file as it stands, 1 for chunks
    // with uncompressed rows that it seals itself.
    for (const format_t& format : formats) {
        for (bool interlaced : {false, true}) {
            for (uint8_t sealed : {0, 1}) {
                bytes_t bytes = make_png(image(format, interlaced, !sealed));
                bytes.insert(bytes.begin(), sealed);
                const std::string name = "type" + std::to_string(format.type) + "_depth" +
                                         std::to_string(format.depth) + (interlaced ? "_adam7" : "") +
                                         (sealed ? "_raw" : "") + ".png";
                if (!fuzz_seed::write(argv[1], name, bytes.data(), bytes.size()))
                    return 1;
            }
        }
    }
    return 0;
}
