/*
 * Rebuilds a file by decoding packed copy operations and running each before the next is read. The
 * decoder reduces the variable-length forms to one record of kind, length and value and moves the
 * read offset past the bytes used. The output position and the source cursor carry over between
 * operations, so their order matters. Bounds are checked before a run is copied, so an error
 * leaves the earlier runs in the output.
 */
#include "install/reconstruction.h"

#include "lib/exception.h"

namespace {

struct operation_t {
    bool from_source;
    uint32_t length;
    uint32_t value;
};

// The operand bytes after the first, as one number; the 4-byte form's
// bounds error names a copy, the others a read.
uint32_t operands(const zul::safe_buffer_t& instructions, uint64_t at, uint32_t count)
{
    const uint64_t size = instructions.size();
    if (at + count > size)
        throw zul::safe_buffer_error_t(count == 3 ? "Out of bounds copying size %d from offset %d/%d"
                                                  : "Out of bounds reading size %d from offset %d/%d",
                                       int(count), int(at), int(size));
    // The bytes 01 02 give 0x0102.
    uint32_t value = 0;
    for (uint32_t i = 0; i < count; ++i)
        value = value << 8 | instructions.data()[at + i];
    return value;
}

// Needs at to lie inside the buffer, since the first byte is read unchecked; the caller's loop
// condition ensures it. The bytes 84 05 form 0x8405: the kind bit is clear, the length is 1 + 1 =
// 2 and the value is 5, so two bytes are copied from six back.
operation_t decode(const zul::safe_buffer_t& instructions, uint64_t& at)
{
    const uint32_t b = instructions.data()[at++];
    if (b < 0x80)
        return {false, 1, b};
    if (b < 0xC0) {
        const uint32_t bits = b << 8 | operands(instructions, at, 1);
        at += 1;
        return {(b & 0x20) != 0, (bits >> 10 & 7) + 1, bits & 0x3FF};
    }
    if (b < 0xE0) {
        const uint32_t bits = b << 16 | operands(instructions, at, 2);
        at += 2;
        return {(b & 0x10) != 0, (bits >> 14 & 0x3F) + 1, bits & 0x3FFF};
    }
    if (b < 0xF0) {
        const uint32_t bits = b << 24 | operands(instructions, at, 3);
        at += 3;
        return {(b & 0x08) != 0, (bits >> 21 & 0x3F) + 1, bits & 0x1FFFFF};
    }
    // Five bytes make 40 bits, so this form needs 64-bit arithmetic; the low three bits of the
    // first byte are the top of the length.
    const uint64_t bits = uint64_t(b) << 32 | operands(instructions, at, 4);
    at += 4;
    return {(b & 0x08) != 0, uint32_t(bits >> 21 & 0x3FFF) + 1, uint32_t(bits & 0x1FFFFF)};
}

} // namespace

void apply_reconstruction(std::vector<uint8_t>& output, const zul::safe_buffer_t& instructions,
                          const zul::safe_buffer_t& source)
{
    const uint32_t source_size = uint32_t(source.size());
    // Starts at the buffer's read position, so bytes already consumed are not run as instructions.
    uint64_t at = instructions.position();
    uint64_t p = 0;
    uint32_t cursor = 0;
    while (at < instructions.size()) {
        const operation_t op = decode(instructions, at);
        // The output's size comes from the definition; instructions that
        // run past it are as damaged as ones that reach before it.
        if (p + op.length > output.size())
            throw zul::string_exception_t("Bad reconstitution data.");
        if (!op.from_source) {
            const uint64_t distance = uint64_t(op.value) + 1;
            if (distance > p)
                throw zul::string_exception_t("Bad reconstitution data.");
            // The ascending order matters: distance 1 with length 5 repeats the last byte five
            // times, which a block copy would not guarantee.
            for (uint32_t i = 0; i < op.length; ++i)
                output[p + i] = output[p + i - distance];
        } else {
            const uint32_t step = op.value >> 1;
            // Adding the source size first keeps a backward step from going below zero: size 100,
            // cursor 10 and value 41 step back 20 to 90.
            cursor = op.value & 1 ? cursor + source_size - step : cursor + step;
            // The zero test avoids a division by zero; an empty source then fails the bounds
            // check, as a length is at least 1.
            if (source_size != 0 && cursor >= source_size)
                cursor %= source_size;
            if (uint64_t(cursor) + op.length > source_size)
                throw zul::safe_buffer_error_t("Out of bounds subsetting size %d from offset %d/%d", int(op.length),
                                               int(cursor), int(source_size));
            for (uint32_t i = 0; i < op.length; ++i)
                output[p + i] = source.data()[cursor + i];
        }
        p += op.length;
    }
}
