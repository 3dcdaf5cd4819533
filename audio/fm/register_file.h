#pragma once

// The register bytes of a register map and the bit-field reads its decoders
// are written in: byte(offset, start, count) is `count` bits from bit `start`
// of register `offset`, moved on by `extra_offset` (a channel or operator).

#include <cstdint>

namespace vorn {

template <uint32_t size>
class register_file {
public:
    static constexpr uint32_t REGISTERS = size;

    uint8_t read(uint32_t index) const { return register_bytes[index]; }

    uint32_t byte(uint32_t offset, uint32_t start, uint32_t count, uint32_t extra_offset = 0) const {
        return (register_bytes[offset + extra_offset] >> start) & ((1u << count) - 1);
    }
    // Two fields joined, the first above the second.
    uint32_t word(uint32_t offset1, uint32_t start1, uint32_t count1, uint32_t offset2, uint32_t start2,
                  uint32_t count2, uint32_t extra_offset = 0) const {
        return (byte(offset1, start1, count1, extra_offset) << count2) | byte(offset2, start2, count2, extra_offset);
    }

protected:
    void clear_registers() {
        for (uint8_t& value : register_bytes)
            value = 0;
    }

    uint8_t register_bytes[size] = {};
};

} // namespace vorn
