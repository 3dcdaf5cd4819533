/*
 * Builds PNG files in memory from a list of chunks. Small helpers make single chunks, and make_png
 * adds the signature, lengths and CRCs. Field values and chunk order are not checked, so damaged
 * images can be built too.
 */
#pragma once

// PNG files assembled by hand, chunk by chunk, with zlib's CRC and deflate.

#include <cstdint>
#include <string>
#include <vector>
#include <zlib.h>

namespace png_test {

using bytes_t = std::vector<uint8_t>;

inline void put32(bytes_t& out, uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(uint8_t(value >> shift));
}

struct chunk_t {
    std::string type;
    bytes_t data;
    size_t offset = 0; // of the length field, when parsed from a file
};

inline bytes_t make_png(const std::vector<chunk_t>& chunks)
{
    bytes_t file = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
    for (const chunk_t& chunk : chunks) {
        put32(file, uint32_t(chunk.data.size()));
        // The CRC covers the type and the data but not the length, so its range starts here.
        size_t start = file.size();
        file.insert(file.end(), chunk.type.begin(), chunk.type.end());
        file.insert(file.end(), chunk.data.begin(), chunk.data.end());
        put32(file, uint32_t(::crc32(0, &file[start], uInt(file.size() - start))));
    }
    return file;
}

// The file stores interlace last, although it comes first among the optional parameters.
inline chunk_t ihdr(uint32_t width, uint32_t height, uint8_t depth, uint8_t type, uint8_t interlace = 0,
                    uint8_t compression = 0, uint8_t filter = 0)
{
    chunk_t chunk{"IHDR", {}};
    put32(chunk.data, width);
    put32(chunk.data, height);
    chunk.data.insert(chunk.data.end(), {depth, type, compression, filter, interlace});
    return chunk;
}

inline chunk_t idat(const bytes_t& raw_rows)
{
    // Room for the worst case; compress then lowers size to the bytes it wrote.
    uLongf size = compressBound(uLong(raw_rows.size()));
    bytes_t packed(size);
    compress(packed.data(), &size, raw_rows.data(), uLong(raw_rows.size()));
    packed.resize(size);
    return {"IDAT", packed};
}

inline const chunk_t iend{"IEND", {}};

} // namespace png_test
