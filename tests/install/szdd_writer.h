#pragma once

// SZDD files the compressor tools never write: a header with any byte 9 and
// declared size, over a stream given item by item.

#include <cstdint>
#include <string>
#include <vector>

namespace install_test {

inline std::string szdd_header(char last_character, uint32_t size)
{
    std::string bytes = "SZDD\x88\xF0\x27\x33"
                        "A";
    bytes += last_character;
    for (int i = 0; i < 4; ++i)
        bytes += char(size >> (8 * i));
    return bytes;
}

// One flag byte and its items: literal bytes for set bits, two-byte
// references (window offset, length 3-18) for clear ones.
struct szdd_item_t {
    bool literal = true;
    uint8_t byte = 0;
    uint16_t offset = 0;
    uint8_t length = 3;
};

inline std::string szdd_stream(const std::vector<szdd_item_t>& items)
{
    std::string stream;
    for (size_t start = 0; start < items.size(); start += 8) {
        uint8_t flags = 0;
        std::string group;
        for (size_t i = start; i < items.size() && i < start + 8; ++i) {
            const szdd_item_t& item = items[i];
            if (item.literal) {
                flags |= uint8_t(1u << (i - start));
                group += char(item.byte);
            } else {
                group += char(item.offset & 0xFF);
                group += char((item.offset >> 4 & 0xF0) | ((item.length - 3) & 0x0F));
            }
        }
        stream += char(flags);
        stream += group;
    }
    return stream;
}

// The bytes stored as literals only.
inline std::string szdd_file(const std::string& contents, char last_character)
{
    std::vector<szdd_item_t> items;
    for (char c : contents)
        items.push_back({.byte = uint8_t(c)});
    return szdd_header(last_character, uint32_t(contents.size())) + szdd_stream(items);
}

} // namespace install_test
