#include "lib/png_streamer.h"

#include <algorithm>
#include <cstring>
#include <zlib.h>

#include "lib/crc32.h"
#include "lib/exception.h"

namespace zul {

namespace {

constexpr uint8_t png_signature[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
constexpr size_t deflate_piece = 4096;

// Releases the deflate state on every way out of the writer; the normal
// way out checks the result itself and disarms the guard.
class deflate_state_t {
public:
    deflate_state_t()
    {
        if (deflateInit(&stream, Z_DEFAULT_COMPRESSION) != Z_OK)
            throw string_exception_t("Error initializing zlib");
    }
    ~deflate_state_t()
    {
        if (active)
            deflateEnd(&stream);
    }
    deflate_state_t(const deflate_state_t&) = delete;
    deflate_state_t& operator=(const deflate_state_t&) = delete;

    // Compresses `size` bytes into `chunk`, 4 KiB of output at a time; with
    // `finish` set, until the end of the zlib stream.
    void feed(const uint8_t* bytes, size_t size, bool finish, png_chunk_t& chunk)
    {
        stream.next_in = const_cast<uint8_t*>(bytes);
        stream.avail_in = static_cast<uInt>(size);
        for (;;) {
            stream.next_out = out;
            stream.avail_out = deflate_piece;
            int result = deflate(&stream, finish ? Z_FINISH : Z_NO_FLUSH);
            if (result != Z_OK && result != Z_STREAM_END)
                throw string_exception_t("Error compressing data");
            chunk.append(out, deflate_piece - stream.avail_out);
            // Without finishing, output still held by zlib comes out later.
            if (finish ? result == Z_STREAM_END : stream.avail_in == 0)
                return;
        }
    }

    void end()
    {
        active = false;
        if (deflateEnd(&stream) != Z_OK)
            throw string_exception_t("Error cleaning up zlib");
    }

private:
    z_stream stream{};
    bool active = true;
    uint8_t out[deflate_piece];
};

} // namespace

streamer_t::streamer_t(const char* path) : file(std::in_place, path)
{
    if (!file->is_open())
        throw streamer_error_t("Failed to create file '%s'", path);
    target = &*file;
}

streamer_t::~streamer_t()
{
    if (!target)
        return;
    try {
        flush();
    } catch (const string_exception_t&) {
    }
}

streamer_t& streamer_t::write(uint64_t position, const void* bytes, size_t count)
{
    const uint8_t* data = static_cast<const uint8_t*>(bytes);
    if (target) {
        if (position != end_ || buffer.size() + count > buffer_limit)
            flush();
        if (position == end_ && count < buffer_limit)
            buffer.insert(buffer.end(), data, data + count);
        else
            write_to_file(position, data, count);
    } else {
        if (buffer.size() < position + count)
            buffer.resize(position + count);
        if (count)
            std::memcpy(buffer.data() + position, data, count);
    }
    current = position + count;
    end_ = std::max(end_, current);
    return *this;
}

streamer_t& streamer_t::append_u32_be(uint32_t value)
{
    uint8_t bytes[4] = {uint8_t(value >> 24), uint8_t(value >> 16), uint8_t(value >> 8), uint8_t(value)};
    return append(bytes, 4);
}

void streamer_t::flush()
{
    if (buffer.empty())
        return;
    // Buffered bytes always end at the current position.
    write_to_file(current - buffer.size(), buffer.data(), buffer.size());
    buffer.clear();
}

void streamer_t::write_to_file(uint64_t position, const uint8_t* bytes, size_t count)
{
    if (file_position != position && target->seek(position) != position)
        throw streamer_error_t("Error writing file");
    file_position = position;
    // The stream interface counts in 32 bits.
    while (count) {
        uint32_t piece = static_cast<uint32_t>(std::min<size_t>(count, 1u << 30));
        uint32_t written = target->write(bytes, piece);
        file_position += written;
        if (written != piece)
            throw streamer_error_t("Error writing file");
        bytes += piece;
        count -= piece;
    }
}

png_chunk_t::png_chunk_t(const char* type)
{
    uint8_t bytes[4] = {};
    for (size_t i = 0; i < 4 && type[i]; ++i)
        bytes[i] = static_cast<uint8_t>(type[i]);
    append(bytes, 4);
}

void png_chunk_t::write_to(streamer_t& out) const
{
    const std::vector<uint8_t>& bytes = contents();
    out.append_u32_be(static_cast<uint32_t>(bytes.size() - 4));
    out.append(bytes.data(), bytes.size());
    out.append_u32_be(crc32(bytes.data(), bytes.size()));
}

png_streamer_t::png_streamer_t(const char* path, const bitmap_t<unsigned int>& image, png_alpha_t alpha)
    : streamer_t(path)
{
    // An empty table would make a PLTE chunk that PNG forbids.
    const std::vector<uint32_t>* table = image.color_table();
    bool indexed = table && !table->empty() && table->size() <= 256;
    bool with_alpha = !indexed && alpha == png_alpha_t::kept;

    append(png_signature, sizeof png_signature);

    png_chunk_t header("IHDR");
    header.append_u32_be(image.width).append_u32_be(image.height);
    const uint8_t format[5] = {8, uint8_t(indexed ? 3 : with_alpha ? 6 : 2), 0, 0, 0};
    header.append(format, sizeof format);
    header.write_to(*this);

    if (indexed) {
        png_chunk_t palette("PLTE");
        for (uint32_t color : *table) {
            const uint8_t rgb[3] = {uint8_t(color >> 16), uint8_t(color >> 8), uint8_t(color)};
            palette.append(rgb, 3);
        }
        palette.write_to(*this);
    }

    png_chunk_t data("IDAT");
    deflate_state_t deflater;
    size_t pixel_bytes = indexed ? 1 : with_alpha ? 4 : 3;
    row.resize(1 + size_t{image.width} * pixel_bytes);
    row[0] = 0; // filter type: none
    for (uint32_t y = 0; y < image.height; ++y) {
        const unsigned int* pixels = image.row(y);
        uint8_t* out = row.data() + 1;
        if (indexed) {
            for (uint32_t x = 0; x < image.width; ++x)
                out[x] = static_cast<uint8_t>(pixels[x]);
        } else {
            for (uint32_t x = 0; x < image.width; ++x, out += pixel_bytes) {
                uint32_t color = image.raw_to_color(pixels[x]);
                out[0] = static_cast<uint8_t>(color >> 16);
                out[1] = static_cast<uint8_t>(color >> 8);
                out[2] = static_cast<uint8_t>(color);
                if (with_alpha)
                    out[3] = static_cast<uint8_t>(color >> 24);
            }
        }
        deflater.feed(row.data(), row.size(), y + 1 == image.height, data);
    }
    // Without rows the stream still needs its end.
    if (image.height == 0)
        deflater.feed(nullptr, 0, true, data);
    deflater.end();
    data.write_to(*this);

    png_chunk_t("IEND").write_to(*this);
    flush();
}

} // namespace zul
