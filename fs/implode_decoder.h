#pragma once

// Decoder of imploded ZIP members (method 6): a sliding dictionary of 4 or
// 8 KiB with Shannon-Fano coded lengths and distances, and literals either
// coded by a third tree or stored as 8 raw bits.

#include <cstdint>
#include <vector>

#include "lib/safe_buffer.h"

class shannon_fano_tree_t {
public:
    explicit shannon_fano_tree_t(uint32_t symbols) : symbols(symbols) {}

    // Reads one tree description at the buffer's position, which moves past it.
    void build(zul::safe_buffer_t& buffer);

    // Indexed by the next 16 bits of the stream: code length in the low
    // byte, symbol in the high byte.
    const uint16_t* table() const { return decode_table.data(); }

private:
    uint32_t symbols;
    std::vector<uint16_t> decode_table = std::vector<uint16_t>(65536);
};

class implode_decoder_t {
public:
    implode_decoder_t(bool large_dictionary, bool literal_tree)
        : dictionary_bits(large_dictionary ? 13 : 12), has_literal_tree(literal_tree) {}

    // Appends `size` decoded bytes to the output; the output grows as bytes
    // are produced, never ahead of them.
    void decode(zul::safe_buffer_t& buffer, std::vector<uint8_t>& output, uint64_t size);

private:
    uint32_t dictionary_bits;
    bool has_literal_tree;
};
