// Small programs assembled by NASM (programs/x87_*.asm), run in the two
// 32-bit blocks that run whole code: A and E.

#include <gtest/gtest.h>

#include "programs/x87_maximum.h"
#include "programs/x87_save.h"
#include "programs/x87_truncate.h"
#include "tests/cpu/x87_rows.h"

namespace i386::testing {
namespace {

// Taking the program by array reference lets its length be deduced, so the whole image is passed
// to the block. ASSERT_EQ leaves only this helper when a run fails; the caller's later
// expectations are still evaluated.
template <size_t size>
void run_program(block_cpu_t& b, const uint8_t (&program)[size])
{
    // The EEh fill marks bytes the program never stored, and the save test depends on it for the
    // byte just past its image.
    std::memset(b.at(0x2000), 0xEE, 0x100);
    ASSERT_EQ(b.run(std::vector<uint8_t>(program, program + size), 100), 0u);
}

// A fresh block_cpu_t for each block keeps registers and memory of the first run out of the
// second.
void for_each_32_bit_block(const std::function<void(block_cpu_t&)>& check)
{
    for (block_id_t id : {block_id_t::a, block_id_t::e}) {
        SCOPED_TRACE(block_name(id));
        block_cpu_t b(id);
        check(b);
    }
}

TEST(x87_programs, the_float_to_integer_idiom)
{
    for_each_32_bit_block([](block_cpu_t& b) {
        run_program(b, programs::x87_truncate);
        EXPECT_EQ(load_host<16>(b.at(0x2000)), 0x027Fu);  // the reset control word
        // 0E7Fh is 027Fh with 0C00h added: both rounding-control bits set, which selects
        // truncation toward zero.
        EXPECT_EQ(load_host<16>(b.at(0x2002)), 0x0E7Fu);
        EXPECT_EQ(b.read32(0x2004), uint32_t(-2));
        EXPECT_EQ(b.read32(0x2008), 2u);
        EXPECT_EQ(b.cpu().fpu_cw, 0x027F);
        EXPECT_EQ(b.cpu().fpu_top, 0);
    });
}

TEST(x87_programs, fcomi_with_fcmov)
{
    for_each_32_bit_block([](block_cpu_t& b) {
        run_program(b, programs::x87_maximum);
        // The upper half of a double: 3.5 is 1.75 * 2^1, so the exponent field is 400h and the
        // fraction starts with Ch.
        EXPECT_EQ(load_host<32>(b.at(0x2004)), 0x400C0000u);  // 3.5
        EXPECT_EQ(load_host<32>(b.at(0x200C)), 0x400C0000u);
        EXPECT_EQ(b.cpu().fpu_valid, 0);
    });
}

TEST(x87_programs, the_fnsave_image_byte_for_byte)
{
    // The image is a 28-byte environment and eight 10-byte registers, 108 bytes. The word at
    // offset 8 holds the tags, two bits per physical register: with TOP 0 the zero in ST1 is
    // register 1, so tag 01 lands in bits 2 and 3 and gives 0004h.
    const std::vector<uint8_t> expected = [] {
        std::vector<uint8_t> image = {0x7F, 0x03, 0, 0, 0, 0, 0, 0, 0x04, 0, 0, 0};
        image.resize(28);
        for (auto [significand, top] : std::initializer_list<std::pair<uint64_t, uint16_t>>{
                 {0x8000000000000000, 0x3FFF},  // ST0 1
                 {0, 0},                        // ST1 0
                 {0xB17217F7D1CF7800, 0x3FFE},  // ln 2
                 {0x9A209A84FBCFF800, 0x3FFD},  // log10 2
                 {0xC90FDAA22168C000, 0x4000},  // pi
                 {0xB8AA3B295C17F000, 0x3FFF},  // log2 e
                 {0xD49A784BCD1B8800, 0x4000},  // log2 10
                 {0x8000000000000000, 0x3FFF}}) {
            const std::vector<uint8_t> bytes = le(significand, 8);
            image.insert(image.end(), bytes.begin(), bytes.end());
            image.push_back(uint8_t(top));
            image.push_back(uint8_t(top >> 8));
        }
        return image;
    }();
    for_each_32_bit_block([&](block_cpu_t& b) {
        run_program(b, programs::x87_save);
        EXPECT_EQ(std::vector<uint8_t>(b.at(0x2000), b.at(0x2000) + 108), expected);
        // The first byte after the image keeps its fill, so the store is exactly 108 bytes long.
        EXPECT_EQ(b.at(0x2000)[108], 0xEE);
        // FNSAVE reinitializes the unit once the image is stored: the stack is empty and the
        // control word is back at 037Fh.
        EXPECT_EQ(b.cpu().fpu_valid, 0);
        EXPECT_EQ(b.cpu().fpu_cw, 0x037F);
    });
}

} // namespace
} // namespace i386::testing
