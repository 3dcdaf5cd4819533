// libFuzzer target: decodes the input as a PNG file. The reader's own errors
// are the expected answer to damaged files; any other exception, a sanitizer
// report or a hang is a fault.
//
// Every chunk carries a CRC and the image data a zlib stream, which random
// changes almost always break. So when the first byte is odd, the rest is
// taken as chunks whose IDAT data holds the rows uncompressed: they are
// deflated and every CRC is set before decoding, and the changes reach the
// filters and the pixel formats. An even first byte decodes the rest as it
// stands.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "lib/exception.h"
#include "lib/png_bitmap.h"
#include "tests/lib/png_chunks.h"

namespace {

using namespace png_test;

// The chunks after the signature, as far as they go; a cut chunk keeps what
// is there.
bytes_t sealed(const uint8_t* data, size_t size)
{
    std::vector<chunk_t> chunks;
    for (size_t at = 8; at + 8 <= size;) {
        const size_t length = size_t(data[at]) << 24 | size_t(data[at + 1]) << 16 | size_t(data[at + 2]) << 8 |
                              data[at + 3];
        const size_t start = at + 8, end = start + std::min(length, size - start);
        chunk_t chunk{std::string(reinterpret_cast<const char*>(data + at + 4), 4), bytes_t(data + start, data + end)};
        chunks.push_back(chunk.type == "IDAT" ? idat(chunk.data) : chunk);
        at = end + 4;
    }
    return make_png(chunks);
}

void decode(const bytes_t& file)
{
    try {
        const zul::png_bitmap_t image(zul::safe_buffer_t(file.data(), file.size()));
        if (image.width == 0 || image.height == 0 || image.stride < image.width ||
            image.pixels.size() != size_t{image.stride} * image.height)
            std::abort();
    } catch (const zul::string_exception_t&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    if (data[0] & 1)
        decode(sealed(data + 1, size - 1));
    else
        decode(bytes_t(data + 1, data + size));
    return 0;
}
