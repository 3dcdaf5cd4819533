#pragma once

// A small imploding encoder for test fixtures: uniform code lengths in every
// tree (8 bits for literals, 6 for lengths and distances) and greedy
// matches. Streams can also be written token by token to reach corners a
// greedy search never takes.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace fs_test {

class implode_encoder_t {
public:
    implode_encoder_t(bool large_dictionary, bool literal_tree)
        : low_width(large_dictionary ? 7 : 6), literal_tree(literal_tree), minimum(literal_tree ? 3 : 2) {
        // One description byte covers 16 symbols: high nibble 15, low nibble length - 1.
        if (literal_tree) {
            bytes.push_back(15);
            bytes.insert(bytes.end(), 16, uint8_t(0xF7));
        }
        for (int tree = 0; tree < 2; ++tree) {
            bytes.push_back(3);
            bytes.insert(bytes.end(), 4, uint8_t(0xF5));
        }
    }

    void literal(uint8_t byte) {
        bits(1, 1);
        if (literal_tree)
            symbol(byte, 256, 8);
        else
            bits(byte, 8);
    }

    // A copy of `length` bytes from `back` bytes behind the end.
    void match(uint32_t back, uint32_t length) {
        uint32_t distance = back - 1;
        bits(0, 1);
        bits(distance & ((1u << low_width) - 1), low_width);
        symbol(distance >> low_width, 64, 6);
        uint32_t code = length - minimum;
        if (code >= 63) {
            symbol(63, 64, 6);
            bits(code - 63, 8);
        } else {
            symbol(code, 64, 6);
        }
    }

    // Greedy longest matches within the dictionary, found through the
    // earlier places of each byte pair.
    std::vector<uint8_t> encode(const std::string& data) {
        uint32_t window = 1u << (low_width + 6);
        uint32_t longest = minimum + 63 + 255;
        std::unordered_map<uint32_t, std::vector<size_t>> places;
        auto pair_at = [&](size_t at) { return uint32_t(uint8_t(data[at])) << 8 | uint8_t(data[at + 1]); };
        for (size_t at = 0; at < data.size();) {
            uint32_t best_length = 0, best_back = 0;
            if (at + 1 < data.size()) {
                const auto& earlier = places[pair_at(at)];
                for (auto it = earlier.rbegin(); it != earlier.rend() && at - *it <= window; ++it) {
                    uint32_t back = uint32_t(at - *it), length = 0;
                    while (length < longest && at + length < data.size() &&
                           data[at + length] == data[at + length - back])
                        ++length;
                    if (length > best_length) {
                        best_length = length;
                        best_back = back;
                    }
                }
            }
            size_t step = best_length >= minimum ? best_length : 1;
            if (step > 1)
                match(best_back, best_length);
            else
                literal(uint8_t(data[at]));
            for (size_t i = at; i < at + step; ++i)
                if (i + 1 < data.size())
                    places[pair_at(i)].push_back(i);
            at += step;
        }
        return finish();
    }

    std::vector<uint8_t> finish() {
        if (filled)
            bytes.push_back(uint8_t(pending));
        filled = 0;
        pending = 0;
        return bytes;
    }

private:
    // Least significant bit first, as the decoder reads.
    void bits(uint32_t value, uint32_t count) {
        for (uint32_t i = 0; i < count; ++i) {
            pending |= ((value >> i) & 1) << filled;
            if (++filled == 8) {
                bytes.push_back(uint8_t(pending));
                pending = 0;
                filled = 0;
            }
        }
    }

    // With uniform lengths, symbol s of n has the code n - 1 - s, sent most
    // significant bit first.
    void symbol(uint32_t value, uint32_t symbols, uint32_t length) {
        uint32_t code = symbols - 1 - value;
        for (uint32_t i = length; i-- > 0;)
            bits((code >> i) & 1, 1);
    }

    uint32_t low_width;
    bool literal_tree;
    uint32_t minimum;
    std::vector<uint8_t> bytes;
    uint32_t pending = 0, filled = 0;
};

}  // namespace fs_test
