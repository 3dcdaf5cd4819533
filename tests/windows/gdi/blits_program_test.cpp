// blits.exe runs on a win32 machine: DIB sections at six depths, BitBlt
// whole (a host job) and 16 x 16 (in the call), StretchBlt, ScrollDC and
// single pixels. C:\BLITS.BIN must equal the reference's replay of the
// same calls byte for byte.

#include "tests/fs/fs_test_support.h"
#include "tests/machine/machine_fixture.h"
#include "tests/windows/gdi/blit_reference.h"

#include "lib/exception.h"

#include <cstring>
#include <string>
#include <vector>

namespace machine_test {
namespace {

using windows_test::reference::layout_t;
using windows_test::reference::reference_blit;

// The program's tables.
constexpr uint32_t depths[6] = {1, 4, 8, 16, 24, 32};
// A negative height stores the top row first, so the 8- and 24-bpp sections are the bottom-up
// ones.
constexpr int32_t heights[6] = {-48, -48, 48, -48, 48, -48};
// A row gives target and source section, destination x and y, width and height, source x and y,
// then a flag that selects SRCINVERT over SRCCOPY. {2, 5, 5, 7, 16, 16, 20, 3, 0} copies 16 x 16
// pixels from (20, 3) of section 5 to (5, 7) of section 2.
constexpr int32_t blits[7][9] = {
    {5, 2, 0, 0, 64, 48, 0, 0, 0}, {3, 1, 0, 0, 64, 48, 0, 0, 0}, {0, 4, 0, 0, 64, 48, 0, 0, 0},
    {1, 3, 0, 0, 64, 48, 0, 0, 1}, {4, 0, 0, 0, 64, 48, 0, 0, 1}, {2, 5, 5, 7, 16, 16, 20, 3, 0},
    {5, 3, 40, 30, 16, 16, 1, 2, 1},
};

struct section_t {
    uint32_t bits;
    int32_t height;
    std::vector<uint32_t> colors;
    std::vector<uint8_t> memory;

    // Rows are padded to four bytes: 64 pixels take 8 bytes at 1 bpp and 192 at 24 bpp.
    uint32_t stride() const { return (bits * 64 + 31) / 32 * 4; }
    // Points into memory, so it is good only until that vector is resized, moved or destroyed.
    layout_t layout() { return {64, height, bits, stride(), memory.data()}; }
};

// What the program should leave: the results, then each section's bytes.
std::string replay()
{
    std::vector<section_t> sections;
    for (uint32_t k = 0; k < 6; ++k) {
        section_t section{depths[k], heights[k], {}, {}};
        // The xor changes only the top byte. Nearest matching ignores that byte, but a copy into
        // the 32-bpp section carries it along.
        if (depths[k] <= 8)
            for (uint32_t i = 0; i < (1u << depths[k]); ++i)
                section.colors.push_back((i * 0x01030507u) ^ (k << 24));
        section.memory.resize(section.stride() * 48);
        // The sum wraps at 256: byte 100 of the 8-bpp section is 700 + 1 + 8 = 709, stored as 197.
        for (uint32_t i = 0; i < section.memory.size(); ++i)
            section.memory[i] = uint8_t(i * 7 + i / 64 + depths[k]);
        sections.push_back(std::move(section));
    }
    auto always = [](int32_t, int32_t) { return true; };
    auto blit = [&](uint32_t into, uint32_t from, wintypes::rect_t dst, wintypes::rect_t src, uint32_t rop) {
        section_t& target = sections[into];
        // Source and old target are copies, so a blit of a section onto itself reads pixels from
        // before the call.
        section_t source = sections[from];
        section_t before = target;
        reference_blit(target.layout(), before.layout(), source.layout(), source.colors, target.colors,
                       into == from, dst, src, rop, always);
    };
    std::vector<uint32_t> results;
    for (const auto& row : blits) {
        blit(uint32_t(row[0]), uint32_t(row[1]), {row[2], row[3], row[2] + row[4], row[3] + row[5]},
             {row[6], row[7], row[6] + row[4], row[7] + row[5]}, row[8] ? 0x00660046 : 0x00CC0020);
        results.push_back(1);
    }
    // 16 x 12 onto 32 x 24 gives a step of exactly one half, so each source pixel fills a 2 x 2
    // block.
    blit(5, 2, {0, 0, 32, 24}, {0, 0, 16, 12}, 0x00CC0020);
    results.push_back(1);
    // The scroll by (3, 2) is replayed as a self-blit. It uncovers three columns and two rows,
    // whose bounding box is the whole 64 x 48 that follows its result of 1.
    blit(5, 5, {3, 2, 64, 48}, {0, 0, 61, 46}, 0x00CC0020);
    for (const uint32_t value : {1u, 0u, 0u, 64u, 48u})
        results.push_back(value);
    // SetPixel at 8 bits stores the nearest entry and answers its colour.
    section_t& indexed = sections[2];
    const uint32_t index = windows_test::reference::nearest(0x00FF00, indexed.colors);
    indexed.layout().put(3, 4, index);
    const uint32_t entry = indexed.colors[index];
    // Table entries keep red in bits 16-23 while a COLORREF keeps it in the low byte, so red and
    // blue change places and the top byte is dropped.
    const uint32_t colorref = (entry >> 16 & 0xFF) | (entry & 0xFF00) | (entry & 0xFF) << 16;
    results.push_back(colorref);
    results.push_back(colorref);
    // COLORREF 0x123456 is red 56h, green 34h and blue 12h, hence the pixel 0x563412.
    sections[5].layout().put(10, 11, 0x00563412);
    results.push_back(0x123456);
    results.push_back(0x123456);
    for (const uint32_t value : {24u, 64u, 48u, 192u, 1u | 24u << 16, 1u})
        results.push_back(value);
    // The 23 results take 92 bytes, so a mismatch below byte 92 is a returned value and section 0
    // starts there. Section 1 follows at 92 + 8 * 48 = 476.
    std::string bytes(reinterpret_cast<const char*>(results.data()), 4 * results.size());
    for (const section_t& section : sections)
        bytes.append(reinterpret_cast<const char*>(section.memory.data()), section.memory.size());
    return bytes;
}

class blits_program_test : public machine_fixture_t {
protected:
    blits_program_test()
    {
        // The member output already exists when the constructor body runs, so its folder can be
        // mounted here, before the test starts the machine.
        drives.mount("C:", output.root, "", 0, false);
        drives.mount("D:", VELMOX_GDI_PROGRAMS, "", 0, false);
    }
    // The machine lets go of the drives before their folders go.
    ~blits_program_test() override { machine.reset(); }

    fs_test::temp_folder_t output;
};

TEST_F(blits_program_test, bits_and_results_match_the_reference)
{
    config.mips = 8;
    start(osenv_t::win32);
    try {
        machine->execute("D:\\BLITS.EXE");
    } catch (const zul::string_exception_t& error) {
        FAIL() << error.what();
    }
    const std::string got = fs_test::read_host_file(output / "BLITS.BIN");
    const std::string expected = replay();
    // Sizes are settled first, so the loop can index both strings by one counter.
    ASSERT_EQ(got.size(), expected.size());
    for (size_t k = 0; k < got.size(); ++k)
        ASSERT_EQ(uint8_t(got[k]), uint8_t(expected[k])) << "byte " << k;
}

} // namespace
} // namespace machine_test
