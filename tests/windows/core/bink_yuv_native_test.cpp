// The video library's YUV to 32-bit conversion and its native: the scalar
// reference against the worked examples, then the native against it on a
// flat CPU with the library's globals at their places, and its page faults.

#include "tests/windows/core/native_fault.h"
#include "tests/windows/core/bink_yuv_reference.h"

#include "cpu/i386.h"
#include "windows/core/code_patch_natives.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <random>
#include <vector>

namespace windows_test {
namespace {

// The library's data at its preferred base.
constexpr uint32_t rows_at = 0x100457F8;
constexpr uint32_t constants_at = 0x1003E488;
constexpr uint32_t tables_at = 0x10046C50;
// Where the test puts the stack, the planes and the rows.
constexpr uint32_t esp_at = 0x20F00;
constexpr uint32_t luma_at = 0x200000;  // row 1, then row 2 at + 0x1000
constexpr uint32_t u_at = 0x202000;
constexpr uint32_t v_at = 0x203000;
constexpr uint32_t destination_at = 0x300000;  // row 1, then row 2 at + 0x1000

class bink_yuv_native_test : public native_test_t {
protected:
    void SetUp() override
    {
        ASSERT_NE(cpu.allocate_linear_memory(0x20000, 0x1000), nullptr);
        ASSERT_NE(cpu.allocate_linear_memory(0x1003E000, 0xA000), nullptr);
        ASSERT_NE(cpu.allocate_linear_memory(luma_at, 0x4000), nullptr);
        ASSERT_NE(cpu.allocate_linear_memory(destination_at, 0x2000), nullptr);
    }

    // Random planes, tables and constants; O below 64 so that some luma
    // lies at or below it.
    yuv_inputs_t place(std::mt19937& random, bool library_bias)
    {
        yuv_inputs_t in;
        for (unsigned i = 0; i < 4; ++i) {
            in.offset[i] = uint16_t(random() % 64);
            in.factor[i] = uint16_t(random());
            in.bias[i] = library_bias ? 0x7F00 : uint16_t(random());
        }
        // With the library's biases, table words of its own size: every
        // result stays within 0 to 255.
        const auto table_word = [&] { return uint16_t(library_bias ? int(random() % 1024) - 512 : int(random())); };
        for (auto& table : in.tables)
            for (uint32_t& entry : table)
                entry = table_word() | uint32_t(table_word()) << 16;
        std::memcpy(at(constants_at), in.offset.data(), 8);
        std::memcpy(at(constants_at + 8), in.factor.data(), 8);
        std::memcpy(at(constants_at + 16), in.bias.data(), 8);
        std::memcpy(at(tables_at), in.tables.data(), sizeof in.tables);
        for (uint32_t address = luma_at; address < v_at + 0x1000; ++address)
            *at(address) = uint8_t(random());
        std::memset(at(destination_at), 0xEE, 0x2000);
        const uint32_t rows[6] = {destination_at, destination_at + 0x1000, luma_at, luma_at + 0x1000, u_at, v_at};
        std::memcpy(at(rows_at), rows, sizeof rows);
        scramble_registers(cpu, random, esp_at);
        return in;
    }

    // The row's pixels as the reference makes them, from the planes now in
    // memory.
    std::vector<uint32_t> reference_row(const yuv_inputs_t& in, uint32_t luma, uint32_t steps)
    {
        std::vector<uint32_t> pixels;
        for (uint32_t step = 0; step < steps; ++step) {
            const auto four = reference_step(in, at(luma + 4 * step), at(u_at + 2 * step), at(v_at + 2 * step));
            pixels.insert(pixels.end(), four.begin(), four.end());
        }
        return pixels;
    }
    std::vector<uint32_t> row_pixels(uint32_t destination, uint32_t steps)
    {
        std::vector<uint32_t> pixels(4 * steps);
        std::memcpy(pixels.data(), at(destination), 16 * steps);
        return pixels;
    }

    uint32_t run() { return windows::native_bink_yuv_to_rgb32(cpu, nullptr, cpu.guest_space()); }
};

TEST_F(bink_yuv_native_test, the_reference_gives_the_worked_examples)
{
    yuv_inputs_t in{};
    in.offset = {16, 16, 16, 16};
    in.factor = {0x4A85, 0x4A85, 0x4A85, 0x4A85};
    in.bias = {0x7F00, 0x7F00, 0x7F00, 0x7F00};
    const uint8_t chroma[2] = {0, 1};
    // TB gives 0 at U 0 and a sum past 255 at U 1; TGV and TGU add to a
    // negative green; TR gives 100.
    in.tables[0][0] = 0;
    in.tables[0][1] = 0x01000100;
    in.tables[1][0] = in.tables[1][1] = 0xFF00FF00;
    in.tables[3][0] = in.tables[3][1] = 0x00640064;
    const uint8_t dark[4] = {0, 5, 16, 16};
    for (uint32_t pixel : reference_step(in, dark, chroma, chroma)) {
        EXPECT_EQ(pixel & 0xFF00, 0u);  // green below 0 gives 0
        EXPECT_EQ(pixel >> 16, 100u);   // L = 0
    }
    const auto dark_pixels = reference_step(in, dark, chroma, chroma);
    EXPECT_EQ(dark_pixels[0] & 0xFF, 0u);
    EXPECT_EQ(dark_pixels[2] & 0xFF, 255u);  // 256 clamps to 255

    // Counts 0 and 1 both take one step a row; 2 takes two.
    std::mt19937 random(3);
    place(random, true);
    std::vector<uint32_t> first_pixels;
    for (const auto [count, cost, advance] :
         std::initializer_list<std::array<uint32_t, 3>>{{0, 145, 0}, {1, 145, 16}, {2, 259, 32}}) {
        SCOPED_TRACE(count);
        const uint32_t rows[6] = {destination_at, destination_at + 0x1000, luma_at, luma_at + 0x1000, u_at, v_at};
        std::memcpy(at(rows_at), rows, sizeof rows);
        cpu.regs[i386::ESP] = esp_at;
        put32(esp_at + 4, count);
        EXPECT_EQ(run(), cost);
        EXPECT_EQ(get32(rows_at), destination_at + advance);
        EXPECT_EQ(get32(rows_at + 16), u_at + 2 * std::max(count, 1u));
        if (count < 2) {
            const std::vector<uint32_t> pixels = row_pixels(destination_at, 1);
            if (!first_pixels.empty())
                EXPECT_EQ(pixels, first_pixels);
            first_pixels = pixels;
        }
    }
}

// Random inputs with random biases and the library's, at counts 0, 1, 2,
// 160 and one whose end wraps.
TEST_F(bink_yuv_native_test, the_native_does_what_the_reference_does)
{
    std::mt19937 random(84);
    bool high_byte_seen = false;
    for (int trial = 0; trial < 200; ++trial) {
        const uint32_t counts[] = {0, 1, 2, 160, 0x0FFD0001};
        const uint32_t count = counts[trial % 5];
        const bool library_bias = trial % 2;
        SCOPED_TRACE(testing::Message() << "trial " << trial << " count " << count);
        const yuv_inputs_t in = place(random, library_bias);
        // Both rows with the same luma show that they share the chroma.
        const bool same_luma = trial % 7 == 0;
        if (same_luma)
            std::memcpy(at(luma_at + 0x1000), at(luma_at), 0x1000);
        put32(esp_at + 4, count);
        const uint32_t steps = count == 0 || count > 0x1000 ? 1 : count;
        const std::vector<uint32_t> first = reference_row(in, luma_at, steps);
        const std::vector<uint32_t> second = reference_row(in, luma_at + 0x1000, steps);
        const i386::i386_registers_t before = cpu;
        std::array<uint32_t, 4> saves_below;  // a guard the saves replace
        for (uint32_t& guard : saves_below)
            guard = uint32_t(random());
        std::memcpy(at(esp_at - 16), saves_below.data(), 16);

        EXPECT_EQ(run(), 31 + 57 * 2 * steps);
        ASSERT_EQ(row_pixels(destination_at, steps), first);
        ASSERT_EQ(row_pixels(destination_at + 0x1000, steps), second);
        if (same_luma)
            EXPECT_EQ(first, second);
        // Nothing past the last step.
        EXPECT_EQ(get32(destination_at + 16 * steps), 0xEEEEEEEEu);
        for (uint32_t pixel : first)
            high_byte_seen |= !library_bias && (pixel >> 24) != 0;
        if (library_bias)
            for (uint32_t pixel : first)
                ASSERT_EQ(pixel >> 24, 0u);

        const uint32_t second_end = destination_at + 0x1000 + count * 16;
        EXPECT_EQ(get32(rows_at), destination_at + count * 16);
        EXPECT_EQ(get32(rows_at + 4), second_end);
        EXPECT_EQ(get32(rows_at + 8), luma_at + 4 * steps);
        EXPECT_EQ(get32(rows_at + 12), luma_at + 0x1000 + 4 * steps);
        EXPECT_EQ(get32(rows_at + 16), u_at + 2 * steps);
        EXPECT_EQ(get32(rows_at + 20), v_at + 2 * steps);
        EXPECT_EQ(cpu.regs[i386::EAX], second_end);
        EXPECT_EQ(cpu.regs[i386::EDX], luma_at + 0x1000 + 4 * steps);
        for (unsigned r : {i386::ECX, i386::EBX, i386::EBP, i386::ESI, i386::EDI})
            EXPECT_EQ(cpu.regs[r], before.regs[r]);
        EXPECT_EQ(get32(esp_at - 4), before.regs[i386::EBX]);
        EXPECT_EQ(get32(esp_at - 8), before.regs[i386::EBP]);
        EXPECT_EQ(get32(esp_at - 12), before.regs[i386::ESI]);
        EXPECT_EQ(get32(esp_at - 16), before.regs[i386::EDI]);
        EXPECT_EQ(cpu.regs[i386::ESP], esp_at + 8);
        EXPECT_EQ(cpu.eip, 0x401234u);
        EXPECT_EQ(cpu.flags_sys, before.flags_sys);
        EXPECT_EQ(cpu.flags_arith, before.flags_arith);
        EXPECT_EQ(std::memcmp(cpu.fpu_st, before.fpu_st, sizeof cpu.fpu_st), 0);
        EXPECT_EQ(cpu.fpu_valid, before.fpu_valid);
        EXPECT_EQ(cpu.fpu_top, before.fpu_top);
    }
    EXPECT_TRUE(high_byte_seen);
}

// A row, plane or table on a page that is not committed is the guest's
// #PF with CR2 its first missing byte; no pixel, global or register moves.
TEST_F(bink_yuv_native_test, a_missing_page_faults_before_anything_changes)
{
    std::mt19937 random(9);
    struct fault_case_t {
        const char* what;
        uint32_t slot;  // the global changed, at rows_at + slot
        uint32_t value;
        uint32_t cr2;
        bool write;
    } cases[] = {
        {"second destination", 4, 0x301F80, 0x302000, true},
        {"first luma", 8, 0x203FC0, 0x204000, false},
        {"second luma", 12, 0x500000, 0x500000, false},
        {"V plane", 20, 0x203FE0, 0x204000, false},
        {"tables", 0, 0, 0x10047000, false},
    };
    for (const fault_case_t& c : cases) {
        SCOPED_TRACE(c.what);
        place(random, true);
        put32(esp_at + 4, 160);
        const bool tables_missing = c.cr2 == 0x10047000;
        if (tables_missing)
            ASSERT_TRUE(cpu.free_linear_memory(0x10047000, 0x1000));
        else
            put32(rows_at + c.slot, c.value);
        const std::vector<uint8_t> rows(at(destination_at), at(destination_at) + 0x2000);
        const std::vector<uint8_t> globals(at(rows_at), at(rows_at) + 24);
        expect_page_fault(cpu, windows::native_bink_yuv_to_rgb32, c.cr2, c.write);
        EXPECT_EQ(std::vector<uint8_t>(at(destination_at), at(destination_at) + 0x2000), rows);
        if (!tables_missing)
            EXPECT_EQ(std::vector<uint8_t>(at(rows_at), at(rows_at) + 24), globals);
    }
}

} // namespace
} // namespace windows_test
