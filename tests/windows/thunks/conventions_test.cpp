// What every 16-bit body shares: the structure conversions as value
// tables, and the call's stack blocks and temporary selectors, which go
// again when an exception passes.

#include "tests/windows/core/ne_fixture.h"

#include "windows/core/guest_stack_buffer.h"
#include "windows/thunks/structures16.h"
#include "windows/thunks/temp_selectors.h"

#include <stdexcept>

namespace windows_test {
namespace {

using windows::ldt_t;

// Packs each value little-endian into as many bytes as its width says, so a test can write a
// structure as a list of fields: 0x1234 with width 2 gives 34 12. There must be at least as many
// widths as values, because the width iterator is not checked. A sum of widths above N makes at()
// throw, and a smaller one leaves zeros at the end.
template <size_t N>
std::array<uint8_t, N> bytes_of(std::initializer_list<uint32_t> values, std::initializer_list<uint8_t> widths)
{
    std::array<uint8_t, N> bytes{};
    size_t at = 0;
    auto width = widths.begin();
    for (uint32_t value : values) {
        // Bytes above the width are dropped. A width may be 4 at most, since shifting a 32-bit
        // value by 32 or more is undefined.
        for (uint8_t k = 0; k < *width; ++k)
            bytes.at(at++) = uint8_t(value >> (8 * k));
        ++width;
    }
    return bytes;
}

TEST(structures16, messages_widen_and_narrow)
{
    // hwnd, message, wParam, lParam, time, x, y.
    const windows::msg16_t narrow =
        bytes_of<18>({0x0C10, 0x8001, 0xFFFF, 0x12345678, 0xCAFEBABE, 0xFFFF, 0x8000}, {2, 2, 2, 4, 4, 2, 2});
    // Only x and y extend their sign: message 0x8001 stays 0x8001, while y 0x8000 becomes
    // 0xFFFF8000.
    const windows::msg32_t wide = bytes_of<28>(
        {0x0C10, 0x8001, 0xFFFF, 0x12345678, 0xCAFEBABE, 0xFFFFFFFF, 0xFFFF8000}, {4, 4, 4, 4, 4, 4, 4});
    EXPECT_EQ(windows::widen_msg(narrow), wide);
    EXPECT_EQ(windows::narrow_msg(wide), narrow);
    // Narrowing keeps the low bits whatever the sign: 70000 becomes 4464.
    const windows::msg32_t far = bytes_of<28>({0x10C10, 0, 0x10002, 0, 0, 70000, 0xFFFEFFFF}, {4, 4, 4, 4, 4, 4, 4});
    // The sign can change as well: y 0xFFFEFFFF is -65537 and narrows to 0xFFFF, which is -1.
    EXPECT_EQ(windows::narrow_msg(far), bytes_of<18>({0x0C10, 0, 2, 0, 0, 4464, 0xFFFF}, {2, 2, 2, 4, 4, 2, 2}));
}

TEST(structures16, rectangles_and_points_sign_extend)
{
    struct row_t {
        std::initializer_list<uint32_t> narrow;
        std::initializer_list<uint32_t> wide;
    };
    for (const row_t& row : {row_t{{0, 0, 640, 480}, {0, 0, 640, 480}},
                             row_t{{0xFFFF, 0x8000, 0x7FFF, 1}, {0xFFFFFFFF, 0xFFFF8000, 0x7FFF, 1}}}) {
        // 0x7FFF and 0x8000 sit on either side of the sign change: the first widens unchanged, the
        // second to 0xFFFF8000.
        const windows::rect16_t narrow = bytes_of<8>(row.narrow, {2, 2, 2, 2});
        const windows::rect32_t wide = bytes_of<16>(row.wide, {4, 4, 4, 4});
        EXPECT_EQ(windows::widen_rect(narrow), wide);
        EXPECT_EQ(windows::narrow_rect(wide), narrow);
    }
    // 0xFFF6 is -10 in 16 bits, so it must still be -10 in 32.
    EXPECT_EQ(windows::widen_point(bytes_of<4>({0xFFF6, 20}, {2, 2})), bytes_of<8>({0xFFFFFFF6, 20}, {4, 4}));
    EXPECT_EQ(windows::narrow_point(bytes_of<8>({70000, 0xFFFFFFFF}, {4, 4})), bytes_of<4>({4464, 0xFFFF}, {2, 2}));
}

TEST(structures16, window_positions_sizes_and_draw_items)
{
    // hwnd, hwndInsertAfter and flags widen with zeros, x, y, cx, cy with their sign.
    const windows::windowpos16_t position =
        bytes_of<14>({0x0C10, 0xFFFF, 0xFFFF, 0x8000, 640, 480, 0x8001}, {2, 2, 2, 2, 2, 2, 2});
    // 0xFFFF stands in both hwndInsertAfter and x, but only x becomes 0xFFFFFFFF.
    const windows::windowpos32_t wide_position =
        bytes_of<28>({0x0C10, 0xFFFF, 0xFFFFFFFF, 0xFFFF8000, 640, 480, 0x8001}, {4, 4, 4, 4, 4, 4, 4});
    EXPECT_EQ(windows::widen_windowpos(position), wide_position);
    EXPECT_EQ(windows::narrow_windowpos(wide_position), position);
    // Five points, each coordinate sign-extended.
    const windows::minmaxinfo16_t info =
        bytes_of<20>({0, 0, 0xFFFC, 0xFFFC, 648, 488, 0xFFFF, 0x8000, 0x7FFF, 1}, {2, 2, 2, 2, 2, 2, 2, 2, 2, 2});
    const windows::minmaxinfo32_t wide_info = bytes_of<40>(
        {0, 0, 0xFFFFFFFC, 0xFFFFFFFC, 648, 488, 0xFFFFFFFF, 0xFFFF8000, 0x7FFF, 1}, {4, 4, 4, 4, 4, 4, 4, 4, 4, 4});
    EXPECT_EQ(windows::widen_minmaxinfo(info), wide_info);
    EXPECT_EQ(windows::narrow_minmaxinfo(wide_info), info);
    // CtlType, CtlID, itemID, itemAction, itemState, hwndItem, hDC, the
    // RECT, then itemData whole.
    const windows::drawitem32_t item =
        bytes_of<48>({4, 0x10005, 0xFFFFFFFF, 1, 0x10, 0x0C14, 0x0C18, 0, 0xFFFFFFFE, 100, 20, 0xCAFEBABE},
                     {4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4});
    // The size falls from 48 to 26 bytes: eleven fields of two bytes and itemData with four. CtlID
    // 0x10005 loses its high word and becomes 5.
    EXPECT_EQ(windows::narrow_drawitem(item),
              bytes_of<26>({4, 5, 0xFFFF, 1, 0x10, 0x0C14, 0x0C18, 0, 0xFFFE, 100, 20, 0xCAFEBABE},
                           {2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 4}));
}

struct call_resources_test : ne_fixture_t {};

TEST_F(call_resources_test, temporary_selectors_go_when_an_exception_passes)
{
    make_process();
    uint16_t first = 0;
    uint16_t second = 0;
    try {
        // Declared inside the try block, so unwinding destroys it before the checks below; the
        // selector numbers are kept outside to look up the descriptors afterwards.
        windows::temp_selectors_t selectors(ldt_t(p().descriptor_tables), p().stopping);
        first = selectors.add(0x00450010);
        second = selectors.add(0x00460000);
        ASSERT_NE(first, 0);
        EXPECT_EQ(descriptor_base(descriptor(first)), 0x00450010u);
        EXPECT_EQ(descriptor_limit(descriptor(first)), 0xFFFFu);
        throw std::runtime_error("body failed");
    } catch (const std::runtime_error&) {
    }
    // A released selector's descriptor reads as zero.
    EXPECT_EQ(descriptor(first), 0u);
    EXPECT_EQ(descriptor(second), 0u);
}

TEST_F(call_resources_test, createstruct_narrowing)
{
    make_process();
    // Must outlive the descriptor check below, because the name's selector goes with this object.
    windows::temp_selectors_t selectors(ldt_t(p().descriptor_tables), p().stopping);
    // lpCreateParams, hInstance, hMenu, hwndParent, cy, cx, y, x, style,
    // lpszName (a string), lpszClass (an atom), dwExStyle.
    const windows::createstruct32_t wide =
        bytes_of<48>({0xDEADBEEF, 0x00400000, 0x10C20, 0x0C10, 70000, 0xFFFFFFFF, 5, 6, 0x10CF0000, 0x00450010,
                      0xC123, 0x200},
                     {4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4});
    const windows::createstruct16_t narrow = windows::narrow_createstruct(wide, selectors);
    // The far pointer to the name starts at byte 22, after 4 + 7 * 2 + 4 bytes, with its offset
    // first and its selector at byte 24.
    const uint16_t name = uint16_t(narrow[24] | narrow[25] << 8);
    ASSERT_NE(name, 0);
    EXPECT_EQ(descriptor_base(descriptor(name)), 0x00450010u);
    // The selector is not known beforehand, so the expected pointer is built from the one found,
    // with offset 0. The class atom passes unchanged and gets no selector.
    EXPECT_EQ(narrow, bytes_of<34>({0xDEADBEEF, 0x0400, 0x0C20, 0x0C10, 4464, 0xFFFF, 5, 6, 0x10CF0000,
                                    uint32_t(name) << 16, 0xC123, 0x200},
                                   {4, 2, 2, 2, 2, 2, 2, 2, 4, 4, 4, 4}));
}

TEST_F(call_resources_test, a_stack_block_on_a_16_bit_stack_moves_only_sp)
{
    make_process();
    const windows::windows_process_t::reservation_t stack = p().reserve_virtual(0x10000, 0);
    i386::i386_t& cpu = *p().cpu;
    cpu.seg[i386::SS].base = stack.address;
    // The high word 0x1234 is not part of a 16-bit stack pointer and must survive; only 0x0800
    // counts as the offset.
    cpu.regs[i386::ESP] = 0x12340800;
    uint8_t structure[16] = {1, 2, 3, 4};
    try {
        windows::guest_stack_buffer_t block(cpu, 16, structure, sizeof structure, true);
        // 0x0800 less the 16 bytes of the structure is 0x07F0.
        EXPECT_EQ(cpu.regs[i386::ESP], 0x123407F0u);
        EXPECT_EQ(block.address(), stack.address + 0x7F0);
        EXPECT_EQ(stack.host[0x7F2], 3);
        // Changes the guest's copy only, so the last check can tell whether it was copied back.
        stack.host[0x7F0] = 9;
        throw std::runtime_error("body failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(cpu.regs[i386::ESP], 0x12340800u);
    // The copy back happens on the exception path too.
    EXPECT_EQ(structure[0], 9);
}

} // namespace
} // namespace windows_test
