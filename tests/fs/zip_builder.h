#pragma once

// Writes small ZIP archives for the tests, sound or damaged on purpose.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include <zlib.h>

#include "lib/crc32.h"

namespace fs_test {

struct zip_member_t {
    std::string name;
    std::string data;
    uint16_t method = 8;           // 0 stored, 8 deflated; anything else stores `packed` as is
    uint16_t flags = 0;            // 08h: sizes and CRC only in the central directory
    uint32_t external = 0x20;      // low byte: DOS attributes
    uint32_t modified = 0x50210000;  // 1 January 2020, midnight
    std::vector<uint8_t> packed;   // the compressed bytes for methods other than 0 and 8; when given
                                   // for method 8, they stand for `data`, which may then stay empty
    std::optional<uint32_t> crc;   // the CRC-32 of the member's bytes, when `data` does not hold them
    bool wrong_crc = false;
    std::optional<uint32_t> declared_size;     // uncompressed size written in both headers
    std::optional<uint32_t> compressed_size;   // compressed size written in both headers
};

struct zip_options_t {
    std::string stub;                // bytes before the archive (a self-extractor's program)
    bool offsets_from_stub = true;   // offsets count from the file start, as they must
    std::string comment;
    std::optional<uint16_t> entry_count;
    std::optional<uint32_t> directory_offset;
};

// Deflates `count` zero bytes a piece at a time, so that a member of
// gigabytes costs only its compressed size; `crc` receives their CRC-32.
inline std::vector<uint8_t> deflate_zeros(uint64_t count, uint32_t& crc) {
    z_stream z{};
    deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    const std::vector<uint8_t> zeros(1 << 20);
    std::vector<uint8_t> out, piece(1 << 16);
    uint32_t running = zul::crc32_initial;
    for (uint64_t left = count;;) {
        uInt take = uInt(std::min<uint64_t>(left, zeros.size()));
        running = zul::crc32_update(running, zeros.data(), take);
        left -= take;
        z.next_in = const_cast<Bytef*>(zeros.data());
        z.avail_in = take;
        int flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
        int result;
        do {
            z.next_out = piece.data();
            z.avail_out = uInt(piece.size());
            result = deflate(&z, flush);
            out.insert(out.end(), piece.data(), piece.data() + (piece.size() - z.avail_out));
        } while (z.avail_out == 0 || (flush == Z_FINISH && result != Z_STREAM_END));
        if (left == 0)
            break;
    }
    deflateEnd(&z);
    crc = zul::crc32_final(running);
    return out;
}

inline std::vector<uint8_t> deflate_raw(const std::string& data) {
    z_stream z{};
    deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    std::vector<uint8_t> out(deflateBound(&z, data.size()));
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = uInt(data.size());
    z.next_out = out.data();
    z.avail_out = uInt(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

class zip_writer_t {
public:
    void u16(uint32_t v) { bytes.push_back(char(v)), bytes.push_back(char(v >> 8)); }
    void u32(uint32_t v) { u16(v & 0xFFFF), u16(v >> 16); }
    void text(const std::string& t) { bytes += t; }
    void raw(const std::vector<uint8_t>& b) { bytes.append(b.begin(), b.end()); }
    std::string bytes;
};

inline std::string build_zip(const std::vector<zip_member_t>& members, const zip_options_t& options = {}) {
    zip_writer_t out;
    out.text(options.stub);
    uint32_t base = options.offsets_from_stub ? 0 : uint32_t(options.stub.size());
    struct written_t {
        uint32_t offset, crc, compressed, uncompressed;
    };
    std::vector<written_t> written;
    for (const zip_member_t& member : members) {
        std::vector<uint8_t> data = member.method == 8 && member.packed.empty() ? deflate_raw(member.data)
                                    : member.method == 0 ? std::vector<uint8_t>(member.data.begin(), member.data.end())
                                                         : member.packed;
        uint32_t crc = member.crc.value_or(zul::crc32(member.data.data(), member.data.size())) ^ (member.wrong_crc ? 1 : 0);
        written_t w{uint32_t(out.bytes.size()) - base, crc, member.compressed_size.value_or(uint32_t(data.size())),
                    member.declared_size.value_or(uint32_t(member.data.size()))};
        bool after = member.flags & 0x08;
        out.u32(0x04034B50);
        out.u16(20), out.u16(member.flags), out.u16(member.method);
        out.u32(member.modified);
        out.u32(after ? 0 : w.crc), out.u32(after ? 0 : w.compressed), out.u32(after ? 0 : w.uncompressed);
        out.u16(uint32_t(member.name.size())), out.u16(0);
        out.text(member.name);
        out.raw(data);
        if (after)
            out.u32(0x08074B50), out.u32(w.crc), out.u32(w.compressed), out.u32(w.uncompressed);
        written.push_back(w);
    }
    uint32_t directory = uint32_t(out.bytes.size()) - base;
    for (size_t i = 0; i < members.size(); ++i) {
        const zip_member_t& member = members[i];
        const written_t& w = written[i];
        out.u32(0x02014B50);
        out.u16(20), out.u16(20), out.u16(member.flags), out.u16(member.method);
        out.u32(member.modified);
        out.u32(w.crc), out.u32(w.compressed), out.u32(w.uncompressed);
        out.u16(uint32_t(member.name.size())), out.u16(0), out.u16(0), out.u16(0), out.u16(0);
        out.u32(member.external), out.u32(w.offset);
        out.text(member.name);
    }
    uint32_t directory_size = uint32_t(out.bytes.size()) - base - directory;
    uint16_t count = options.entry_count.value_or(uint16_t(members.size()));
    out.u32(0x06054B50);
    out.u16(0), out.u16(0), out.u16(count), out.u16(count);
    out.u32(directory_size), out.u32(options.directory_offset.value_or(directory));
    out.u16(uint32_t(options.comment.size()));
    out.text(options.comment);
    return out.bytes;
}

// `count` stored members of a few bytes, named `name_length` characters
// long (D000\D001\...\M00000XXX...), in one chain of `depth` folders, a
// level each in turn from the top: a listing's worst case short of a folder
// for each member.
inline std::vector<zip_member_t> deep_named_members(uint32_t count, uint32_t depth, uint32_t name_length) {
    std::vector<std::string> folders{""};
    for (uint32_t level = 0; level < depth; ++level) {
        char part[8];
        std::snprintf(part, sizeof part, "D%03u/", level);
        folders.push_back(folders.back() + part);
    }
    std::vector<zip_member_t> members;
    for (uint32_t i = 0; i < count; ++i) {
        char file[8];
        std::snprintf(file, sizeof file, "M%05u", i);
        std::string name = folders[1 + i % depth] + file;
        name.resize(std::max<size_t>(name.size(), name_length), 'X');
        members.push_back({.name = std::move(name), .data = std::to_string(i), .method = 0});
    }
    return members;
}

// `count` stored members of a few bytes, named `name_length` characters
// long, each at the end of its own chain of `depth` folders
// (F00000_000XX...\F00000_001XX...\...\M00000XXX...): the index's worst case
// for its names, a folder for each member at each level.
inline std::vector<zip_member_t> own_chain_members(uint32_t count, uint32_t depth, uint32_t name_length) {
    const size_t folder_length = std::max<size_t>(name_length / (depth + 1), 11) - 1;
    std::vector<zip_member_t> members;
    for (uint32_t i = 0; i < count; ++i) {
        std::string name;
        for (uint32_t level = 0; level < depth; ++level) {
            char part[16];
            std::snprintf(part, sizeof part, "F%05u_%03u", i, level);
            name += std::string(part).append(folder_length - std::strlen(part), 'X') + "/";
        }
        char file[8];
        std::snprintf(file, sizeof file, "M%05u", i);
        name += file;
        name.resize(std::max<size_t>(name.size(), name_length), 'X');
        members.push_back({.name = std::move(name), .data = std::to_string(i), .method = 0});
    }
    return members;
}

}  // namespace fs_test
