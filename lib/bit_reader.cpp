#include "lib/bit_reader.h"

namespace zul {

bit_reader_t::bit_reader_t(const safe_buffer_t& buffer)
    : data(buffer.data()), size(buffer.size()), position(buffer.position() < size ? buffer.position() : size),
      available(8 * (size - position))
{
}

uint32_t bit_reader_t::peek(uint32_t count)
{
    if (held < 32 && size - position >= 4) {
        uint32_t word = uint32_t(data[position]) | uint32_t(data[position + 1]) << 8 |
                        uint32_t(data[position + 2]) << 16 | uint32_t(data[position + 3]) << 24;
        accumulator |= uint64_t(word) << held;
        held += 32;
        position += 4;
    }
    while (held < count && position < size) {
        accumulator |= uint64_t(data[position++]) << held;
        held += 8;
    }
    return count >= 32 ? uint32_t(accumulator) : uint32_t(accumulator) & ((1u << count) - 1);
}

void bit_reader_t::consume(uint32_t count)
{
    if (available < count)
        throw safe_buffer_error_t("Out of bounds advancing %d bits", int(count));
    if (held < count)
        peek(count);
    accumulator >>= count;
    held -= count;
    available -= count;
}

} // namespace zul
