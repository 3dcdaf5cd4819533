/*
 * Decodes an imploded member in two stages that share one buffer position: the tree descriptions
 * are read first, literals (if present), then lengths, then distances, and the bit stream follows.
 * Each tree becomes a table of 65536 entries, so a symbol is found with one lookup of the next 16
 * bits. The decoder then appends literals and copies of earlier output until the requested size is
 * reached.
 */
#include "fs/implode_decoder.h"

#include <algorithm>
#include <memory>

#include "lib/bit_reader.h"

namespace {

// Swaps neighbouring bits, then pairs, then nibbles, then bytes, so 0x0001 becomes 0x8000.
uint16_t reverse_16(uint16_t value) {
    value = uint16_t((value >> 1 & 0x5555) | (value & 0x5555) << 1);
    value = uint16_t((value >> 2 & 0x3333) | (value & 0x3333) << 2);
    value = uint16_t((value >> 4 & 0x0F0F) | (value & 0x0F0F) << 4);
    return uint16_t(value >> 8 | value << 8);
}

}  // namespace

// The codes are the canonical ones with every bit inverted: the longest
// codes come first and, within one length, the highest symbol gets the
// smallest code. The stream sends a code's most significant bit first, so
// the table is indexed by the reversed code.
void shannon_fano_tree_t::build(zul::safe_buffer_t& buffer) {
    uint8_t lengths[256];
    uint32_t described = 0;
    uint32_t descriptions = uint32_t(buffer.read<uint8_t>()) + 1;
    for (uint32_t i = 0; i < descriptions; ++i) {
        uint8_t description = buffer.read<uint8_t>();
        // The high nibble is the run less one and the low nibble the code length less one: 0x23
        // gives three symbols codes of 4 bits.
        uint32_t run = (description >> 4) + 1u;
        if (described + run > 256)
            throw zul::string_exception_t("Invalid decoding tree (overflow)");
        for (uint32_t j = 0; j < run; ++j)
            lengths[described++] = uint8_t((description & 0x0F) + 1);
    }
    if (described != symbols)
        throw zul::string_exception_t("Invalid decoding tree (underflow)");

    uint32_t counts[17] = {};
    for (uint32_t symbol = 0; symbol < symbols; ++symbol)
        ++counts[lengths[symbol]];
    // Codes are kept left-aligned in 16 bits, and each length starts after the space the longer
    // codes fill. With two 2-bit codes and one 1-bit code, the 2-bit ones are 0x0000 and 0x4000
    // and the 1-bit one is 0x8000.
    uint16_t next_code[17] = {};
    for (uint32_t length = 16; length >= 1; --length)
        for (uint32_t longer = length + 1; longer <= 16; ++longer)
            next_code[length] = uint16_t(next_code[length] + (counts[longer] << (16 - longer)));

    for (uint32_t symbol = symbols; symbol-- > 0;) {
        uint32_t length = lengths[symbol];
        uint16_t code = next_code[length];
        next_code[length] = uint16_t(code + (1u << (16 - length)));
        uint16_t entry = uint16_t(length | symbol << 8);
        uint16_t reversed = reverse_16(code);
        // The bits above the code belong to whatever follows in the stream, so every value of them
        // gets the same entry: a 3-bit code fills 8192 places.
        for (uint32_t j = 0; j < 1u << (16 - length); ++j)
            decode_table[uint16_t(reversed + (j << length))] = entry;
    }
}

void implode_decoder_t::decode(zul::safe_buffer_t& buffer, std::vector<uint8_t>& output, uint64_t size) {
    std::unique_ptr<shannon_fano_tree_t> literals;
    if (has_literal_tree) {
        literals = std::make_unique<shannon_fano_tree_t>(256);
        literals->build(buffer);
    }
    auto lengths = std::make_unique<shannon_fano_tree_t>(64);
    lengths->build(buffer);
    auto distances = std::make_unique<shannon_fano_tree_t>(64);
    distances->build(buffer);

    zul::bit_reader_t bits(buffer);
    uint32_t low_width = dictionary_bits - 6;
    uint32_t minimum_match = has_literal_tree ? 3 : 2;
    uint64_t start = output.size(), end = start + size;
    while (output.size() < end) {
        if (bits.read(1)) {
            output.push_back(uint8_t(literals ? bits.decode(literals->table()) : bits.read(8)));
            continue;
        }
        uint32_t low = bits.read(low_width);
        // The low bits come before the distance code in the stream. With 7 low bits, symbol 2 and
        // low bits 5 give 2 * 128 + 5 + 1 = 262 bytes back.
        uint64_t back = ((uint64_t(bits.decode(distances->table())) << low_width) | low) + 1;
        uint32_t code = bits.decode(lengths->table());
        // 63 is an escape that adds 8 more bits, so a match with a literal tree reaches 63 + 255 +
        // 3 = 321 bytes.
        if (code == 63)
            code += bits.read(8);
        uint64_t length = std::min<uint64_t>(code + minimum_match, end - output.size());
        // Copied byte by byte because the source may overlap what is being appended: a distance of
        // 1 repeats the last byte.
        for (uint64_t i = 0; i < length; ++i) {
            uint64_t written = output.size() - start;
            // Before the start of the member the dictionary holds zeros.
            uint8_t byte = written >= back ? output[output.size() - back] : 0;
            output.push_back(byte);
        }
    }
}
