#pragma once

// Version blocks for the walk's tests and fuzzer: the one windres compiled
// from shell_calls.rc, taken out of its .res file, and nodes cut by hand.

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace windows_test {

using block_t = std::vector<uint8_t>;

// The data of the resource of type 16 and name 1 in a .res file: records
// of {data size, header size, type, name, ...} with their data after the
// header, each padded to 4 bytes. Empty when there is none.
inline block_t res_version_block(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    const block_t file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    auto word32 = [&](size_t at) {
        uint32_t value = 0;
        std::memcpy(&value, &file[at], 4);
        return value;
    };
    for (size_t at = 0; at + 16 <= file.size();) {
        const uint32_t data_size = word32(at), header_size = word32(at + 4);
        // Type and name as ordinals: FFFFh and the number.
        if (word32(at + 8) == 0x0010FFFF && word32(at + 12) == 0x0001FFFF && at + header_size + data_size <= file.size())
            return block_t(file.begin() + long(at + header_size), file.begin() + long(at + header_size + data_size));
        at = (at + header_size + data_size + 3) & ~size_t(3);
    }
    return {};
}

// A node: its header, key, value and children, each of them 4-aligned from
// the node's start; wLength leaves out the padding after the last part.
inline block_t version_node(const std::u16string& key, const block_t& value, uint16_t value_length,
                            const std::vector<block_t>& children = {})
{
    block_t node(6);
    for (char16_t unit : key + u'\0') {
        node.push_back(uint8_t(unit));
        node.push_back(uint8_t(unit >> 8));
    }
    auto pad = [&] { node.resize((node.size() + 3) & ~size_t(3)); };
    pad();
    node.insert(node.end(), value.begin(), value.end());
    for (const block_t& child : children) {
        pad();
        node.insert(node.end(), child.begin(), child.end());
    }
    const uint16_t length = uint16_t(node.size()), type = 1;
    std::memcpy(&node[0], &length, 2);
    std::memcpy(&node[2], &value_length, 2);
    std::memcpy(&node[4], &type, 2);
    return node;
}

// A text value's bytes, its NUL included.
inline block_t text_value(const std::u16string& text)
{
    block_t bytes;
    for (char16_t unit : text + u'\0') {
        bytes.push_back(uint8_t(unit));
        bytes.push_back(uint8_t(unit >> 8));
    }
    return bytes;
}

} // namespace windows_test
