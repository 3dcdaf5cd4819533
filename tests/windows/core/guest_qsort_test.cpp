// The guest qsort of the internal code page, run on the process's CPU with
// a compare routine that counts its calls (programs/qsort_compare.asm). The
// result and the number of compares must equal those of the same partition
// scheme computed here.

#include "tests/cpu/missing_families.h"
#include "tests/windows/core/process_fixture.h"

#include "programs/qsort_compare.h"

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

namespace windows_test {
namespace {

using windows::live_handle_t;
using windows::process_t;
using windows::windows_process_t;

std::string missing_qsort_families()
{
    return cpu_test::missing_families<i386::block_e>({
        {"Handler families: operand decoding and data moves, all six blocks",
         {{0x89, 0xE5}, {0x8B, 0x45}, {0x89, 0x45}, {0x8B, 0x5D}, {0xBE, 0xFF}, {0x89, 0xF8}, {0x89, 0xF0},
          {0x89, 0xFA}, {0x89, 0xDA}, {0x89, 0xF2}, {0x89, 0x55}, {0x89, 0x75}, {0x8B, 0x4D}, {0x8B, 0x30},
          {0x8B, 0x3A}, {0x89, 0x38}, {0x89, 0x32}, {0x8A, 0x18}, {0x8A, 0x3A}, {0x88, 0x38}, {0x88, 0x1A},
          {0x8B, 0x4C}, {0x8B, 0x54}, {0x0F, 0xB6}}},
        {"Handler families: control transfers, stack, prefixes and string operations, all six blocks",
         {{0x50}, {0x52}, {0x53}, {0x55}, {0x56}, {0x57}, {0x59}, {0x5B}, {0x5D}, {0x5E}, {0x5F}, {0xC3},
          {0xE8, 0x00}, {0xE9, 0x00}, {0xEB, 0x00}, {0x0F, 0x86}, {0x72, 0x00}, {0x73, 0x00}, {0x74, 0x00},
          {0x7F, 0x00}, {0xFF, 0x55}, {0xFF, 0x75}}},
        {"Handler families: ADD, OR, ADC, SBB, AND, SUB, XOR and CMP, all six blocks",
         {{0x03, 0x45}, {0x03, 0x55}, {0x03, 0x5D}, {0x29, 0xD0}, {0x29, 0xF0}, {0x31, 0xC0}, {0x31, 0xFF},
          {0x39, 0xC6}, {0x39, 0xC7}, {0x83, 0x41}, {0x83, 0x7D}, {0x83, 0xC0}, {0x83, 0xC2}, {0x83, 0xC4},
          {0x83, 0xC6}, {0x83, 0xC7}, {0x83, 0xE8}, {0x83, 0xE9}, {0x83, 0xEB}, {0x83, 0xEC}, {0x83, 0xF9}}},
        {"Handler families: TEST, NOT, NEG, MUL, IMUL, DIV, IDIV, shifts and rotates, all six blocks",
         {{0x85, 0xC0}, {0x85, 0xC9}, {0x0F, 0xAF}}},
        {"the hook 0F 0B", {{0x0F, 0x0B}}},
    });
}

// The partition the guest routine performs, with its compare count.
void reference_sort(uint8_t* base, uint32_t count, uint32_t width, uint64_t& compares)
{
    while (count > 1) {
        uint8_t* pivot = base + (count - 1) * width;
        int64_t i = -1;
        for (uint32_t j = 0; j + 1 < count; ++j) {
            ++compares;
            if (int(base[j * width]) - int(pivot[0]) <= 0) {
                ++i;
                std::swap_ranges(base + i * width, base + (i + 1) * width, base + j * width);
            }
        }
        ++i;
        std::swap_ranges(base + i * width, base + (i + 1) * width, pivot);
        reference_sort(base, uint32_t(i), width, compares);
        base += (i + 1) * width;
        count -= uint32_t(i) + 1;
    }
}

struct guest_qsort_test : process_fixture_t {};

TEST_F(guest_qsort_test, sorts_like_its_partition_scheme)
{
    const std::string missing = missing_qsort_families();
    if (!missing.empty())
        GTEST_SKIP() << "needs " << missing;

    live_handle_t<process_t> process = add_process();
    windows_process_t& p = *process->process;
    p.create_api_stubs();
    p.create_internal_code();
    i386::i386_t& cpu = *p.cpu;
    // Apart, so that a stack overflow faults.
    const windows_process_t::reservation_t code = p.reserve_virtual(0x1000, 0x40000000);
    std::memcpy(code.host, programs::qsort_compare, sizeof programs::qsort_compare);
    const uint8_t* calls = code.host + sizeof programs::qsort_compare - 4;
    const windows_process_t::reservation_t stack = p.reserve_virtual(0x10000, 0x20000000);
    const windows_process_t::reservation_t data = p.reserve_virtual(0x10000, 0x30000000);
    ASSERT_TRUE(code.host && stack.host && data.host);
    // qsort returns to the callback-return hook, which ends the run.
    uint16_t stop = 0;
    cpu_host.on_custom_op = [&](uint16_t operation) {
        stop = operation;
        cpu.keep_running = 0;
    };

    enum pattern_t { random, reversed, sorted };
    struct {
        uint32_t count, width;
        pattern_t pattern;
    } cases[] = {
        {0, 4, random},  {1, 4, random},   {2, 1, reversed}, {50, 1, random},    {40, 3, random},
        {64, 4, random}, {33, 6, random},  {30, 8, random},  {100, 4, reversed}, {3000, 4, sorted},
    };
    std::mt19937 generator(38);
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.count << " x " << c.width);
        std::vector<uint8_t> elements(c.count * c.width);
        for (uint32_t k = 0; k < c.count; ++k)
            for (uint32_t b = 0; b < c.width; ++b) {
                // Few keys, so duplicates; the other bytes follow their element.
                const uint8_t key = c.pattern == random     ? uint8_t(generator() % 16)
                                    : c.pattern == reversed ? uint8_t(255 - k * 255 / std::max(c.count, 1u))
                                                            : uint8_t(k * 255 / c.count);
                elements[k * c.width + b] = b == 0 ? key : uint8_t(k + b);
            }
        if (!elements.empty())
            std::memcpy(data.host, elements.data(), elements.size());
        uint64_t expected_compares = 0;
        reference_sort(elements.data(), c.count, c.width, expected_compares);
        std::memset(code.host + sizeof programs::qsort_compare - 4, 0, 4);

        const uint32_t frame[] = {p.callback_return_stub, data.address, c.count, c.width, code.address};
        // The frame lies wholly inside the reservation: the page above its
        // end is not committed.
        const uint32_t top = stack.end - 32;
        static_assert(sizeof frame <= 32);
        std::memcpy(stack.host + (top - stack.address), frame, sizeof frame);
        const uint32_t kept[] = {0x11111111, 0x22222222, 0x33333333, 0x44444444};
        cpu.regs[i386::EBX] = kept[0];
        cpu.regs[i386::ESI] = kept[1];
        cpu.regs[i386::EDI] = kept[2];
        cpu.regs[i386::EBP] = kept[3];
        cpu.regs[i386::EAX] = 0x5A5A5A5A;
        cpu.regs[i386::ESP] = top;
        cpu.eip = p.qsort_code;
        stop = 0;
        for (int slice = 0; slice < 10000 && stop == 0; ++slice)
            ASSERT_EQ(cpu.run(1'000'000), 0u) << "fault at " << std::hex << cpu.eip;
        ASSERT_EQ(stop, 0xEFFF);

        EXPECT_EQ(std::vector<uint8_t>(data.host, data.host + elements.size()), elements);
        uint32_t compares;
        std::memcpy(&compares, calls, 4);
        EXPECT_EQ(compares, expected_compares);
        EXPECT_EQ(cpu.regs[i386::EAX], 0u);
        EXPECT_EQ(cpu.regs[i386::EBX], kept[0]);
        EXPECT_EQ(cpu.regs[i386::ESI], kept[1]);
        EXPECT_EQ(cpu.regs[i386::EDI], kept[2]);
        EXPECT_EQ(cpu.regs[i386::EBP], kept[3]);
        EXPECT_EQ(cpu.regs[i386::ESP], top + 4);  // the caller pops the arguments
    }
}

} // namespace
} // namespace windows_test
