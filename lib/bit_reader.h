#pragma once

#include <cstdint>

#include "lib/safe_buffer.h"

namespace zul {

// Reads a buffer as a stream of bits, least significant bit of each byte
// first, from the buffer's position on. Peeking past the end gives 0 bits;
// consuming past it throws `safe_buffer_error_t`. The accumulator is filled
// 32 bits at a time while the data lasts.
class bit_reader_t {
public:
    explicit bit_reader_t(const safe_buffer_t& buffer);

    // The next `count` bits (at most 32) without consuming them.
    uint32_t peek(uint32_t count);
    void consume(uint32_t count);
    uint32_t read(uint32_t count)
    {
        uint32_t bits = peek(count);
        consume(count);
        return bits;
    }

    // One symbol through a decode table indexed by the next 16 bits, whose
    // entries hold the code length in the low byte and the symbol in the high
    // byte.
    uint32_t decode(const uint16_t* table)
    {
        uint16_t entry = table[peek(16)];
        consume(entry & 0xFFu);
        return entry >> 8;
    }

    uint64_t bits_left() const { return available; }

private:
    const uint8_t* data;
    uint64_t size;
    uint64_t position;
    uint64_t accumulator = 0;
    uint32_t held = 0;
    uint64_t available;
};

} // namespace zul
