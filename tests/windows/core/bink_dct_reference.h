/*
 * Decodes coefficients 1 to 63 of an 8x8 block from a bit stream, in passes from the highest
 * magnitude level to the lowest. `run` reads the level count, seeds a list of entries and calls
 * `pass` for each level; `pass` visits the list, and `group` and `decode` turn entries into
 * coefficients or put them off to a later pass. The list, its bounds and the coefficients live in
 * `frame`, so the order and width of each store matter to a comparison by bytes. An object is good
 * for one run, and its results are read from the public members afterwards.
 */
#pragma once

// The video library's DCT coefficient reader as described: the routine
// on a byte image of its frame [ESP - 324, ESP), with the list's bounds
// read back from their slots, a bit reader over the stream's words and
// the cost tables.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

namespace windows_test {

// Slots are named by their distance below ESP, so slot d is at frame[324 - d].
constexpr uint32_t frame_size = 324;

struct reader_t {
    uint32_t stream, extra, buffer, count;
};

class dct_reference_t {
public:
    dct_reference_t(uint32_t esp, const std::array<uint8_t, frame_size>& frame, reader_t reader,
                    const std::vector<uint32_t>& words, std::array<uint32_t, 4> saves)
        : esp(esp), frame(frame), reader(reader), words(words), first_stream(reader.stream)
    {
        put32(324, saves[3]);  // EDI
        put32(320, saves[2]);
        put32(316, saves[1]);
        put32(312, saves[0]);  // EBX
        put32(144, reader.extra);
    }

    void run()
    {
        // Coefficient c is a 16-bit slot at 276 - 2c, so 1 to 63 take slots 274 down to 150.
        // Zeroing them first gives the result for coefficients that no pass reaches.
        for (unsigned c = 1; c < 64; ++c)
            put16(276 - 2 * c, 0);
        cost = 122;
        const uint32_t n = read_bits(4, false, 7);
        frame[frame_size - 284] = uint8_t(n);
        // An entry is a coefficient index times 4 plus a mode in the low two bits. 10h, 60h and
        // B0h are mode 0 at 4, 24 and 44, each opening 20 coefficients; 07h, 0Bh and 0Fh are mode
        // 3, the single coefficients 1, 2 and 3.
        const uint8_t list[] = {0x10, 0x60, 0xB0, 0x07, 0x0B, 0x0F};
        for (unsigned j = 0; j < 6; ++j)
            byte_at(esp - 64 + j) = list[j];
        put32(304, esp - 64);
        put32(300, esp - 58);
        // The top bit of the magnitudes in the current pass. It is stored for n = 0 as well, as 1
        // << 31, because the slot is part of the frame even when no pass uses it.
        put32(288, 1u << ((n - 1) & 31));
        if (n >= 2) {
            cost += 5;
            put32(280, n - 1);
            for (unsigned k = n - 1; k >= 1; --k) {
                pass(k);
                // Keeps the slot at 1 << k: with n = 3 it is 4 for pass 2, where magnitudes are 4
                // to 7, then 2 for pass 1, where they are 2 and 3. Only the low half of the slot
                // is rewritten.
                put16(288, uint16_t(int16_t(get16(288)) >> 1));
                put32(280, get32(280) - 1);
            }
        }
        if (n >= 1) {
            cost += 4;
            pass(0);
        }
        // Moves coefficients from stream order to their places in the block. Entry 0 is left at 0
        // here, as the routine does not write it.
        for (unsigned i = 1; i < 64; ++i)
            block[scan[i]] = get16(276 - 2 * i);
    }

    uint16_t coefficient(unsigned c) { return get16(276 - 2 * c); }

    const uint32_t esp;
    std::array<uint8_t, frame_size> frame;
    reader_t reader;
    std::vector<uint32_t> words;
    const uint32_t first_stream;
    std::array<uint16_t, 64> block{};  // entries 1 to 63
    uint32_t cost = 0;
    // The list's bounds over the run.
    uint32_t lowest_start = 0xFFFFFFFF, highest_end = 0, highest_index = 0;

private:
    static constexpr uint8_t scan[64] = {
        0,  1,  8,  9,  2,  3,  10, 11, 4,  5,  12, 13, 6,  7,  14, 15, 20, 21, 28, 29, 22, 23,
        30, 31, 16, 17, 24, 25, 32, 33, 40, 41, 34, 35, 42, 43, 48, 49, 56, 57, 50, 51, 58, 59,
        18, 19, 26, 27, 36, 37, 44, 45, 38, 39, 46, 47, 52, 53, 60, 61, 54, 55, 62, 63,
    };
    // Per visit: entry 0, bit 0, then a set bit in mode 0, 1, 2, 3.
    static constexpr uint32_t magnitude_visit[6] = {8, 17, 176, 41, 174, 52};
    // Costs for pass 0, in the same order as the table above.
    static constexpr uint32_t final_visit[6] = {7, 16, 127, 38, 124, 38};

    uint8_t& byte_at(uint32_t address)
    {
        // Outside the frame throws.
        return frame.at(address - (esp - frame_size));
    }
    uint32_t get32(uint32_t below)
    {
        uint32_t value;
        std::memcpy(&value, &frame[frame_size - below], 4);
        return value;
    }
    uint16_t get16(uint32_t below)
    {
        uint16_t value;
        std::memcpy(&value, &frame[frame_size - below], 2);
        return value;
    }
    void put32(uint32_t below, uint32_t value) { std::memcpy(&frame[frame_size - below], &value, 4); }
    void put16(uint32_t below, uint16_t value) { std::memcpy(&frame[frame_size - below], &value, 2); }

    // Finds the word by how far the stream pointer has moved, so the pointer must advance by 4 for
    // each word. Reading past the words given throws.
    uint32_t next_word()
    {
        const uint32_t word = words.at((reader.stream - first_stream) / 4);
        reader.stream += 4;
        return word;
    }
    uint32_t read_bit(uint32_t word_cost)
    {
        if (reader.count != 0) {
            const uint32_t bit = reader.buffer & 1;
            reader.buffer >>= 1;
            reader.count -= 1;
            return bit;
        }
        // Refills only when a bit is needed, so a buffer that has just run empty stays at count 0
        // until the next read.
        cost += word_cost;
        const uint32_t word = next_word();
        reader.buffer = word >> 1;
        reader.count = 31;
        return word & 1;
    }
    uint32_t read_bits(unsigned k, bool keep_word, uint32_t word_cost)
    {
        const uint32_t mask = (1u << k) - 1;
        if (reader.count >= k) {
            const uint32_t value = reader.buffer & mask;
            reader.buffer >>= k;
            reader.count -= k;
            return value;
        }
        cost += word_cost;
        const uint32_t word = next_word();
        if (keep_word)
            put32(296, word);
        // Bits left in the buffer are the low ones and the new word supplies the rest. With count
        // 1, buffer 1, k = 4 and a word ending in 0101 the value is 1011b; three bits of the word
        // are used, so 29 remain. Buffer bits above `count` must be 0 for the OR to hold.
        const uint32_t value = (reader.buffer | (word << reader.count)) & mask;
        reader.buffer = word >> (k - reader.count);
        reader.count = reader.count + 32 - k;
        return value;
    }

    // Sets one coefficient. In pass 0 the magnitude can only be 1, so just the sign bit is read;
    // otherwise k low bits are joined to the level bit in slot 288 and the sign follows.
    void decode(unsigned c, unsigned k)
    {
        highest_index = std::max(highest_index, uint32_t(c));
        if (k == 0) {
            put16(276 - 2 * c, read_bit(1) ? 0xFFFF : 1);
            return;
        }
        const uint16_t value = uint16_t(read_bits(k, true, 9) | get16(288));
        const bool negative = read_bit(1);
        cost += negative ? 1 : 0;
        put16(276 - 2 * c, negative ? uint16_t(-value) : value);
    }

    // Reads four neighbouring coefficients: a 1 bit puts one off as a mode 3 entry, a 0 bit
    // decodes it now. Entries are pushed below the start of the list, behind the position of the
    // running pass, so they are first visited in the next pass. A visit's cost assumes four
    // decodes, and each push takes some of it back.
    void group(unsigned c, unsigned k)
    {
        frame[frame_size - 308] = uint8_t(c);
        for (unsigned j = 0; j < 4; ++j) {
            if (read_bit(1)) {
                const uint32_t start = get32(304) - 1;
                put32(304, start);
                byte_at(start) = uint8_t((c * 4 + 3) & 0xFF);
                lowest_start = std::min(lowest_start, start);
                highest_index = std::max(highest_index, uint32_t(c));
                cost -= k ? (j == 3 ? 19 : 18) : (j == 3 ? 8 : 6);
            } else {
                decode(c, k);
            }
            c += 1;
            if (k != 0 || j < 3)
                frame[frame_size - 308] = uint8_t(c);
        }
    }

    void pass(unsigned k)
    {
        const uint32_t* visit = k ? magnitude_visit : final_visit;
        cost += k ? 11 : 0;
        uint32_t position = get32(304);
        if (k)
            put32(292, position);
        // The end is read again each time round because a split adds entries that belong to this
        // same pass.
        while (position < get32(300)) {
            const uint8_t e = byte_at(position);
            frame[frame_size - 308] = e;
            bool advance = true;
            // A finished entry stays in the list as 0; it costs a visit but takes no bit from the
            // stream.
            if (e == 0) {
                cost += visit[0];
            } else if (!read_bit(1)) {
                cost += visit[1];
            } else {
                const uint8_t mode = e & 3;
                const uint8_t base = e & 0xFC;
                cost += visit[2 + mode];
                if (mode == 1) {
                    // Splits 16 coefficients into four groups of mode 2. 21h becomes 22h in place
                    // and 32h, 42h and 52h at the end, for the groups at 8, 12, 16 and 20. The
                    // position stays, so 22h is visited next.
                    byte_at(position) = uint8_t(base + 2);
                    const uint32_t end = get32(300);
                    byte_at(end) = uint8_t(base + 0x12);
                    byte_at(end + 1) = uint8_t(base + 0x22);
                    byte_at(end + 2) = uint8_t(base + 0x32);
                    put32(300, end + 3);
                    highest_end = std::max(highest_end, end + 3);
                    advance = false;
                } else if (mode == 3) {
                    frame[frame_size - 308] = uint8_t(e >> 2);
                    decode(e >> 2, k);
                    byte_at(position) = 0;
                } else if (mode == 0) {
                    // The entry becomes mode 1 for the 16 coefficients after its own four, 10h
                    // turning into 21h, and is visited again in this pass with a new bit.
                    byte_at(position) = uint8_t(base + 0x11);
                    advance = false;
                    group(e >> 2, k);
                } else {
                    // A group of mode 2 is used up by one visit, so its entry is cleared and
                    // passed before the four coefficients are read.
                    byte_at(position) = 0;
                    position += 1;
                    if (k)
                        put32(292, position);
                    advance = false;
                    group(e >> 2, k);
                }
            }
            if (advance) {
                position += 1;
                if (k)
                    put32(292, position);
            }
        }
    }
};

} // namespace windows_test
