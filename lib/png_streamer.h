#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "lib/bitmap.h"
#include "lib/file.h"

namespace zul {

// Writes bytes at positions, either to a host file (gathering small
// sequential writes in a 4 KiB buffer) or into memory (the buffer is then
// the whole content). File errors raise `streamer_error_t`.
class streamer_t {
public:
    // A file streamer: creates or truncates `path`.
    explicit streamer_t(const char* path);
    // The last buffered bytes are written here; a failure to write them is
    // dropped, since a destructor cannot report it. Call `flush` first to
    // learn of it.
    virtual ~streamer_t();

    streamer_t(const streamer_t&) = delete;
    streamer_t& operator=(const streamer_t&) = delete;

    streamer_t& write(uint64_t position, const void* bytes, size_t count);
    // Writes at the current position.
    streamer_t& append(const void* bytes, size_t count) { return write(current, bytes, count); }
    streamer_t& append_u32_be(uint32_t value);
    void flush();

    uint64_t position() const { return current; }
    uint64_t end() const { return end_; }

protected:
    // A memory streamer.
    streamer_t() = default;

    const std::vector<uint8_t>& contents() const { return buffer; }

private:
    static constexpr size_t buffer_limit = 4096;

    void write_to_file(uint64_t position, const uint8_t* bytes, size_t count);

    file_interface_t* target = nullptr;
    std::optional<output_file_t> file;
    uint64_t file_position = 0;
    uint64_t current = 0;
    uint64_t end_ = 0;
    std::vector<uint8_t> buffer;
};

// One PNG chunk gathered in memory: its 4 type bytes, then its data.
class png_chunk_t : public streamer_t {
public:
    explicit png_chunk_t(const char* type);

    // Length, type, data and CRC, at the streamer's current position.
    void write_to(streamer_t& out) const;
};

// What a truecolour PNG keeps of each pixel: screenshots drop the alpha,
// the UI's images need it.
enum class png_alpha_t { dropped, kept };

// Writes `image` to `path` as a PNG file: 8-bit truecolour, with alpha
// when asked, or indexed when the image has a colour table of at most 256
// entries. The file is complete when the constructor returns; a failure
// raises (`streamer_error_t` for the file, `string_exception_t` for zlib)
// and leaves what was written on disk.
class png_streamer_t : public streamer_t {
public:
    png_streamer_t(const char* path, const bitmap_t<unsigned int>& image, png_alpha_t alpha = png_alpha_t::dropped);

private:
    std::vector<uint8_t> row;
};

} // namespace zul
