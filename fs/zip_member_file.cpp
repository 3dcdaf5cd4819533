/*
 * Gives random access over data that can only be decoded forwards. A seek just moves the position;
 * the next read restarts the decoder if the position lies before the window, decodes until the
 * window reaches it, and copies from there. Stored bytes go from the archive straight into the
 * window, deflated ones through the input piece and zlib. Both pass the running CRC in member
 * order, skipped bytes included, so the check at the end covers the whole member. A failure sets a
 * flag that nothing clears.
 */
#include "fs/zip_member_file.h"

#include <algorithm>
#include <cstring>

#include <zlib.h>

#include "lib/crc32.h"

namespace {

constexpr uint32_t piece_size = 65536;
constexpr uint16_t method_stored = 0;

}  // namespace

zip_member_file_t::zip_member_file_t(std::unique_ptr<zul::file_interface_t> owned, zul::file_interface_t& archive,
                                     const layout_t& layout)
    : owned(std::move(owned)), archive(archive), layout(layout),
      window(std::min<uint32_t>(layout.uncompressed_size, window_size)) {
    if (layout.method != method_stored) {
        z = std::make_unique<z_stream_s>();
        input.resize(piece_size);
    }
    // Negative window bits select raw deflate, as ZIP members carry no zlib header or trailer.
    if (z && inflateInit2(z.get(), -MAX_WBITS) != Z_OK) {
        // Dropped so that the destructor does not end a stream that was never set up.
        z.reset();
        failed = true;
    }
    restart();
}

zip_member_file_t::~zip_member_file_t() {
    if (z)
        inflateEnd(z.get());
}

uint64_t zip_member_file_t::size() { return layout.uncompressed_size; }

uint64_t zip_member_file_t::tell() { return position; }

uint64_t zip_member_file_t::seek(uint64_t to) {
    position = std::min<uint64_t>(to, layout.uncompressed_size);
    return position;
}

// Takes the decoder back to the member's first byte but leaves the position alone, so the read
// that called it decodes forwards to where it wants to be. The CRC starts over with it, since the
// same bytes will pass again.
void zip_member_file_t::restart() {
    window_start = 0;
    window_length = 0;
    compressed_read = 0;
    running_crc = zul::crc32_initial;
    stream_ended = false;
    if (z) {
        inflateReset(z.get());
        // Input left from the old place must go, or the next inflate would continue from the
        // middle of the member.
        z->avail_in = 0;
    }
}

uint32_t zip_member_file_t::read(uint8_t* buffer, uint32_t count) {
    if (failed || position >= layout.uncompressed_size)
        return 0;
    count = uint32_t(std::min<uint64_t>(count, layout.uncompressed_size - position));
    if (position < window_start)
        restart();
    const uint64_t start = position;
    for (uint32_t done = 0; done < count;) {
        uint64_t decoded = window_start + window_length;
        // After a seek ahead this may take many rounds, each decoding bytes that are passed over
        // without a copy.
        if (position >= decoded) {
            if (!decode_more()) {
                failed = true;
                // Pieces already copied to the caller's buffer do not count: the position returns
                // to where the read began.
                position = start;
                return 0;
            }
            continue;
        }
        uint32_t piece = uint32_t(std::min<uint64_t>(count - done, decoded - position));
        std::memcpy(buffer + done, window.data() + (position - window_start), piece);
        done += piece;
        position += piece;
    }
    return count;
}

bool zip_member_file_t::decode_more() {
    const uint32_t capacity = uint32_t(window.size());
    // Reached only by members larger than the window, as a smaller one is complete once its window
    // is full. With 1 MiB, the first 512 KiB go and the window's start moves on by as much.
    if (window_length == capacity) {
        // Keep the later half, so that a short seek back stays inside.
        const uint32_t kept = capacity / 2;
        std::memmove(window.data(), window.data() + (capacity - kept), kept);
        window_start += capacity - kept;
        window_length = kept;
    }
    uint64_t decoded = window_start + window_length;
    // Bounded by the declared size too, so the window never holds more than the member should
    // have.
    uint32_t room = uint32_t(std::min<uint64_t>(capacity - window_length, layout.uncompressed_size - decoded));
    uint8_t* out = window.data() + window_length;
    uint32_t produced = 0;
    if (layout.method == method_stored) {
        produced = std::min(room, piece_size);
        uint64_t at = layout.data_offset + decoded;
        if (archive.seek(at) != at || archive.read(out, produced) != produced)
            return false;
    } else if (!z || !inflate_more(out, room, produced)) {
        return false;
    }
    running_crc = zul::crc32_update(running_crc, out, produced);
    window_length += produced;
    if (window_start + window_length < layout.uncompressed_size)
        return true;
    if (layout.method != method_stored && !inflate_ends())
        return false;
    return zul::crc32_final(running_crc) == layout.crc32;
}

bool zip_member_file_t::refill_input() {
    // Called only with the previous piece used up, because the new one overwrites it.
    if (compressed_read == layout.compressed_size)
        return false;
    uint32_t piece = uint32_t(std::min<uint64_t>(layout.compressed_size - compressed_read, piece_size));
    uint64_t at = layout.data_offset + compressed_read;
    if (archive.seek(at) != at || archive.read(input.data(), piece) != piece)
        return false;
    compressed_read += piece;
    z->next_in = input.data();
    z->avail_in = piece;
    return true;
}

bool zip_member_file_t::inflate_more(uint8_t* out, uint32_t room, uint32_t& produced) {
    // Inflate can take input without giving output, as when it reads a block's code tables, so
    // this repeats until at least one byte comes out.
    while (produced == 0) {
        if (stream_ended || (z->avail_in == 0 && !refill_input()))
            return false;
        z->next_out = out;
        z->avail_out = room;
        int result = inflate(z.get(), Z_NO_FLUSH);
        if (result != Z_OK && result != Z_STREAM_END)
            return false;
        stream_ended = result == Z_STREAM_END;
        produced = room - z->avail_out;
    }
    return true;
}

bool zip_member_file_t::inflate_ends() {
    // Data that goes on past the declared size is damaged too.
    while (!stream_ended) {
        if (z->avail_in == 0 && !refill_input())
            return false;
        // The end mark may still be unread when the last byte is out. One byte of room lets
        // inflate reach it, and a byte landing there shows that the data goes on.
        uint8_t spare;
        z->next_out = &spare;
        z->avail_out = 1;
        int result = inflate(z.get(), Z_NO_FLUSH);
        if ((result != Z_OK && result != Z_STREAM_END) || z->avail_out == 0)
            return false;
        stream_ended = result == Z_STREAM_END;
    }
    return true;
}
