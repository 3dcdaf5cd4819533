/*
 * Checks bit_reader_t over small buffers: peek leaves the bits in place while read, consume and
 * decode move on, so each expectation depends on the steps before it.
 */
#include "lib/bit_reader.h"

#include <gtest/gtest.h>

#include <vector>

TEST(bit_reader, least_significant_bit_first_from_the_position)
{
    const uint8_t bytes[] = {0xFF, 0xB4, 0x0F, 0x81, 0x7E, 0x01};
    zul::safe_buffer_t buffer(bytes, sizeof bytes);
    buffer.set_position(1);
    zul::bit_reader_t bits(buffer);
    EXPECT_EQ(bits.bits_left(), 40u);
    EXPECT_EQ(bits.peek(4), 0x4u);
    EXPECT_EQ(bits.read(4), 0x4u);
    EXPECT_EQ(bits.read(1), 1u);  // B4h = 1011 0100: high nibble, low bit first
    EXPECT_EQ(bits.read(3), 5u);
    EXPECT_EQ(bits.read(12), 0x10Fu); // spans two bytes
    // The high nibble of 81h comes lowest, then 7Eh and 01h: 8 | 7Eh << 4 | 01h << 12 = 17E8h.
    EXPECT_EQ(bits.read(20), 0x017E8u); // crosses the 32-bit refill
    EXPECT_EQ(bits.bits_left(), 0u);
}

TEST(bit_reader, past_the_end)
{
    const uint8_t bytes[] = {0xA5};
    zul::safe_buffer_t buffer(bytes, 1);
    zul::bit_reader_t bits(buffer);
    EXPECT_EQ(bits.peek(16), 0xA5u); // missing bits read as 0
    bits.consume(3);
    try {
        bits.consume(6);
        FAIL() << "no error";
    } catch (const zul::safe_buffer_error_t& error) {
        EXPECT_STREQ(error.what(), "Out of bounds advancing 6 bits");
    }
    // A5h is 1010 0101; without its low three bits, 10100 = 14h remains.
    EXPECT_EQ(bits.read(5), 0x14u); // the failed step consumed nothing

    zul::safe_buffer_t past(bytes, 1);
    // With the position past the only byte, the count must stop at 0 and not wrap.
    past.set_position(5);
    zul::bit_reader_t none(past);
    EXPECT_EQ(none.bits_left(), 0u);
    EXPECT_EQ(none.peek(32), 0u);
    EXPECT_THROW(none.consume(1), zul::safe_buffer_error_t);
}

TEST(bit_reader, decode_through_a_table)
{
    // Codes as read from the stream: "0" -> A (1 bit), "10" -> B, "11" -> C.
    std::vector<uint16_t> table(65536);
    // An entry holds the symbol in its high byte and the code length in its low byte. Bits above a
    // code belong to later codes, so every index with the code's low bits needs the same entry.
    for (uint32_t index = 0; index < table.size(); ++index) {
        if ((index & 1) == 0)
            table[index] = uint16_t('A' << 8 | 1);
        else
            table[index] = uint16_t(((index & 2) ? 'C' : 'B') << 8 | 2);
    }
    const uint8_t bytes[] = {0b00110110}; // read LSB first: 0, 11, 0, 11, 0, 0
    zul::safe_buffer_t buffer(bytes, 1);
    zul::bit_reader_t bits(buffer);
    std::string symbols;
    for (int i = 0; i < 6; ++i)
        symbols.push_back(char(bits.decode(table.data())));
    EXPECT_EQ(symbols, "ACACAA");
    EXPECT_EQ(bits.bits_left(), 0u);
}
