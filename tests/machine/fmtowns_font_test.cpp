// The FM Towns font BIOS: the patterns it copies out, their coverage, and
// the Shift-JIS arithmetic.

#include "tests/machine/fmtowns_fixture.h"

#include "machine/fmtowns_font.h"

#include <algorithm>

namespace machine_test {
namespace {

// Checks the font service by filling a 64-byte guest buffer with this marker, calling the hook
// 0F05h, and comparing what was copied with the host's own pattern tables. Bytes that still hold
// the marker show where the service stopped writing or that it wrote nothing. Other tests check
// the tables themselves and the code conversion, partly by calling the conversion functions
// directly. The buffer is refilled on every font() call, so results must be examined before the
// next one.
constexpr uint8_t untouched = 0xEE;

class fmtowns_font_test : public fmtowns_fixture_t {
protected:
    // SI gets the same offset the base fixture gave DI, so DS:SI also points at data(), linear
    // 20100h.
    fmtowns_font_test() { cpu().regs[i386::ESI] = data_offset; }

    // Runs a font BIOS function over a destination full of `untouched`.
    std::string font(uint8_t function, uint8_t al, uint16_t bx, uint8_t dl = 0)
    {
        std::memset(data(), untouched, 64);
        // The upper half of EBX carries a known value so that a test can see whether a service
        // that answers in BX disturbs it.
        cpu().regs[i386::EBX] = 0xABCD0000 | bx;
        return call(0x0F05, uint32_t(function) << 8 | al, dl);
    }
    // Gives the offset of the first marker byte, or 64 if none is left. A pattern that itself
    // contains EEh would end the count early.
    unsigned written() { return unsigned(std::find(data(), data() + 64, untouched) - data()); }
    uint16_t bx() { return uint16_t(cpu().regs[i386::EBX]); }
};

bool blank(const uint8_t* bytes, size_t size)
{
    return std::all_of(bytes, bytes + size, [](uint8_t b) { return b == 0; });
}

TEST_F(fmtowns_font_test, one_byte_patterns_in_16_rows_or_folded_to_8)
{
    const uint8_t* a = fmtowns_font::patterns_8x16[0x41];
    ASSERT_FALSE(blank(a, 16));
    ASSERT_EQ(font(0x00, 0x01, 0x0041, 16), "");
    EXPECT_EQ(ah(), 0);
    EXPECT_EQ(written(), 16u);
    EXPECT_EQ(std::memcmp(data(), a, 16), 0);

    ASSERT_EQ(font(0x00, 0x01, 0x0041, 8), "");
    EXPECT_EQ(data()[8], untouched);
    // With DL = 8 each output row is the OR of two source rows, so row 0 combines rows 0 and 1 and
    // no lit pixel is lost.
    for (unsigned i = 0; i < 8; i++)
        EXPECT_EQ(data()[i], a[2 * i] | a[2 * i + 1]) << i;
}

TEST_F(fmtowns_font_test, two_byte_patterns_by_jis_cell)
{
    const struct {
        uint16_t jis;
        int pattern;  // -1: nothing written
    } rows[] = {{0x3021, 1410}, {0x2121, 0}, {0x7E7E, 8835}, {0x2020, -1}, {0x217F, -1}, {0x7F21, -1}, {0x2180, -1}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.jis);
        ASSERT_EQ(font(0x01, 0x01, row.jis), "");
        EXPECT_EQ(ah(), 0);
        if (row.pattern < 0) {
            EXPECT_EQ(data()[0], untouched);
            continue;
        }
        EXPECT_EQ(data()[32], untouched);
        const uint16_t* words = fmtowns_font::patterns_16x16[row.pattern];
        for (unsigned r = 0; r < 16; r++) {
            // Rows are stored high byte first, the reverse of the CPU's word order, so copying the
            // table's words unchanged would fail here.
            EXPECT_EQ(data()[2 * r], words[r] >> 8) << r;
            EXPECT_EQ(data()[2 * r + 1], words[r] & 0xFF) << r;
        }
    }
    // Makes sure the comparison for 3021h was against a drawn character and not against zeros.
    EXPECT_FALSE(blank(reinterpret_cast<const uint8_t*>(fmtowns_font::patterns_16x16[1410]), 32));
}

TEST_F(fmtowns_font_test, the_tables_cover_their_character_sets)
{
    for (unsigned code = 0; code < 256; code++) {
        const bool drawn = (code >= 0x21 && code <= 0x7E) || code >= 0xA1;
        EXPECT_EQ(!blank(fmtowns_font::patterns_8x16[code], 16), drawn) << code;
    }
    const auto cells = std::count_if(std::begin(fmtowns_font::patterns_16x16), std::end(fmtowns_font::patterns_16x16),
                                     [](const uint16_t(&cell)[16]) {
                                         return std::any_of(cell, cell + 16, [](uint16_t w) { return w != 0; });
                                     });
    // The font has 6,879 of the cells; one is the ideographic space, 2121h.
    EXPECT_EQ(cells, 6878);
    EXPECT_TRUE(blank(reinterpret_cast<const uint8_t*>(fmtowns_font::patterns_16x16[0]), 32));
}

TEST_F(fmtowns_font_test, shift_jis_and_jis_convert_both_ways)
{
    const struct {
        uint8_t function;
        uint16_t in, out;
    } rows[] = {{0x02, 0x8140, 0x2121}, {0x02, 0x889F, 0x3021}, {0x02, 0xEFFC, 0x7E7E},
                {0x03, 0x2121, 0x8140}, {0x03, 0x3021, 0x889F}, {0x03, 0x7E7E, 0xEFFC}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.in);
        // AL = 37h shows that the conversions accept a value other than the 1 that the pattern
        // functions require.
        ASSERT_EQ(font(row.function, 0x37, row.in), "");
        EXPECT_EQ(bx(), row.out);
        EXPECT_EQ(cpu().regs[i386::EBX] >> 16, 0xABCDu);
        EXPECT_EQ(ah(), 0);
    }
    // Covers all 94 * 94 = 8836 cells, including those with no drawn pattern.
    for (unsigned j1 = 0x21; j1 <= 0x7E; j1++)
        for (unsigned j2 = 0x21; j2 <= 0x7E; j2++) {
            const uint16_t jis = uint16_t(j1 << 8 | j2);
            ASSERT_EQ(fmtowns_font::shift_jis_to_jis(fmtowns_font::jis_to_shift_jis(jis)), jis) << jis;
        }
}

TEST_F(fmtowns_font_test, unserved_requests_end_the_run)
{
    EXPECT_EQ(font(0x00, 0x00, 0x0041), "Font BIOS 00h called with AL=0h\n");
    EXPECT_EQ(font(0x01, 0x02, 0x3021), "Font BIOS 01h called with AL=2h\n");
    EXPECT_EQ(font(0x04, 0x01, 0x0000), "Unimplemented font BIOS call: AH=04\n");
    EXPECT_EQ(font(0xFF, 0x01, 0x0000), "Unimplemented font BIOS call: AH=FF\n");
    // This looks at the buffer as the AH=FFh call left it, because font() refilled it just before.
    EXPECT_EQ(data()[0], untouched);
}

} // namespace
} // namespace machine_test
