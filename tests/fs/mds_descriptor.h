/*
 * Builds a descriptor as a byte string: each block given becomes an 80-byte record that points to
 * its own 8-byte extra, and numbers are stored low byte first.
 */
#pragma once

// MDS descriptors written by the tests themselves.

#include <cstdint>
#include <string>
#include <vector>

namespace fs_test {

// An MDS descriptor: header, then 80-byte blocks, then 8-byte extra blocks.
struct mds_block_t {
    uint8_t mode, point, minutes, seconds, frames;
    uint16_t sector_size;
    uint32_t start, offset, sectors;
};

inline std::string mds_descriptor(uint8_t minor, const std::vector<mds_block_t>& blocks) {
    std::string bytes(120, '\0');
    bytes.replace(0, 16, "MEDIA DESCRIPTOR");
    bytes[16] = 1;
    bytes[17] = char(minor);
    auto put = [&](size_t at, uint32_t value, int size) {
        for (int i = 0; i < size; ++i)
            bytes[at + i] = char(value >> (8 * i));
    };
    uint32_t block_offset = 120;
    // A minor above 3 moves both the count and the block offset 8 bytes further on. The count is
    // one byte, so at most 255 blocks fit.
    put(minor > 3 ? 106 : 98, uint32_t(blocks.size()), 1);
    put(minor > 3 ? 116 : 108, block_offset, 4);
    bytes.resize(block_offset + blocks.size() * 80 + blocks.size() * 8, '\0');
    for (size_t i = 0; i < blocks.size(); ++i) {
        const mds_block_t& b = blocks[i];
        // The extras start after the last block: with two blocks they lie at 280 and 288.
        size_t at = block_offset + i * 80, extra = block_offset + blocks.size() * 80 + i * 8;
        put(at, b.mode, 1), put(at + 4, b.point, 1);
        put(at + 9, b.minutes, 1), put(at + 10, b.seconds, 1), put(at + 11, b.frames, 1);
        put(at + 12, uint32_t(extra), 4), put(at + 16, b.sector_size, 2);
        put(at + 36, b.start, 4), put(at + 40, b.offset, 4);
        put(extra + 4, b.sectors, 4);
    }
    return bytes;
}

}  // namespace fs_test
