// The video library's DCT coefficient reader and its native: the reference
// against the worked examples, then the native against the reference on a
// flat CPU, byte for byte, and its page faults.

#include "tests/windows/core/native_fault.h"
#include "tests/windows/core/bink_dct_reference.h"

#include "cpu/i386.h"
#include "windows/core/code_patch_natives.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <random>
#include <vector>

namespace windows_test {
namespace {

// A reader over the bits in order: the first `count` in the buffer, the
// rest in stream words.
struct bit_stream_t {
    uint32_t buffer = 0, count = 0;
    std::vector<uint32_t> words;

    // Lays the bits out lowest first: with a count of 5, bit 40 goes to bit 3 of words[1]. Buffer
    // bits at and above `count` stay 0, which the reference relies on when it ORs a new word in
    // above them. The stream is padded with zero words, and more bits than it can hold make `at`
    // throw.
    static bit_stream_t of(const std::vector<int>& bits, uint32_t count, size_t words = 96)
    {
        bit_stream_t s;
        s.count = count;
        s.words.assign(words, 0);
        for (size_t i = 0; i < bits.size(); ++i) {
            if (!bits[i])
                continue;
            if (i < count)
                s.buffer |= 1u << i;
            else
                s.words.at((i - count) / 32) |= 1u << ((i - count) % 32);
        }
        return s;
    }
};

// The four bits of the level count n, lowest first as the reader takes them, followed by the bits
// given: n = 6 gives 0, 1, 1, 0.
std::vector<int> level_bits(uint32_t n, std::initializer_list<int> more = {})
{
    std::vector<int> bits{int(n & 1), int(n >> 1 & 1), int(n >> 2 & 1), int(n >> 3 & 1)};
    bits.insert(bits.end(), more);
    return bits;
}

// Guest layout on the flat CPU: the stack page, and the block, the reader
// and the stream on the page after it.
constexpr uint32_t stack_page = 0x20000;
// Leaves room in the stack page for the 324 bytes of frame below ESP and for the return address
// and two arguments from ESP up.
constexpr uint32_t esp_at = 0x20F00;
// The block takes 80h bytes, the reader 10h and the default 96 stream words 180h, so the three do
// not overlap and end before 0x22000.
constexpr uint32_t block_at = 0x21000;
constexpr uint32_t reader_at = 0x21100;
constexpr uint32_t stream_at = 0x21200;

class bink_dct_native_test : public native_test_t {
protected:
    // Two pages, 0x20000 to 0x21FFF. The fault cases count on 0x22000 and above staying
    // unallocated.
    void SetUp() override { ASSERT_NE(cpu.allocate_linear_memory(stack_page, 0x2000), nullptr); }

    // Places the call and the inputs; the reference gets the same.
    dct_reference_t prepare(const bit_stream_t& bits, std::mt19937& random, uint32_t stream = stream_at)
    {
        // Guest stack and reference start from the same random bytes, so a frame byte that only
        // one of them writes shows up as a difference.
        std::array<uint8_t, frame_size> guard;
        for (uint8_t& byte : guard)
            byte = uint8_t(random());
        std::memcpy(at(esp_at - frame_size), guard.data(), frame_size);
        // Random contents show whether entries 1 to 63 are all written, zeros included, and give
        // entry 0 a value that has to survive.
        for (uint32_t i = 0; i < 64; ++i)
            at(block_at)[2 * i] = uint8_t(random()), at(block_at)[2 * i + 1] = uint8_t(random());
        const reader_t reader{stream, uint32_t(random()), bits.buffer, bits.count};
        put32(reader_at, reader.stream);
        put32(reader_at + 4, reader.extra);
        put32(reader_at + 8, reader.buffer);
        put32(reader_at + 12, reader.count);
        // Words are only placed at the usual address; a case with a stream of its own may point at
        // memory that is not there and fills in what it needs.
        for (size_t i = 0; i < bits.words.size() && stream == stream_at; ++i)
            put32(stream_at + 4 * uint32_t(i), bits.words[i]);
        // The registers have to be set before the reference is built, because it takes EBX, EBP,
        // ESI and EDI as the values the routine saves in its frame.
        scramble_registers(cpu, random, esp_at);
        put32(esp_at + 4, block_at);
        put32(esp_at + 8, reader_at);
        cpu.eip = 0x10029640;
        return dct_reference_t(esp_at, guard, reader, bits.words,
                               {cpu.regs[i386::EBX], cpu.regs[i386::EBP], cpu.regs[i386::ESI], cpu.regs[i386::EDI]});
    }

    uint32_t run() { return windows::native_bink_dct_coefficients(cpu, nullptr, cpu.guest_space()); }

    // Everything the native leaves, against the reference.
    void expect_as_reference(dct_reference_t& reference, const i386::i386_registers_t& before, uint32_t cost,
                             uint16_t dc)
    {
        // Entry 0 is compared with `dc`, its value from before the run, since the reference never
        // fills it. For the rest, memcmp settles the usual case and the loop only runs to name the
        // entry that differs.
        uint16_t block[64];
        std::memcpy(block, at(block_at), sizeof block);
        EXPECT_EQ(block[0], dc);
        if (std::memcmp(block + 1, &reference.block[1], 63 * 2) != 0)
            for (unsigned i = 1; i < 64; ++i)
                ASSERT_EQ(block[i], reference.block[i]) << "block entry " << i;
        EXPECT_EQ(get32(reader_at), reference.reader.stream);
        EXPECT_EQ(get32(reader_at + 4), reference.reader.extra);
        EXPECT_EQ(get32(reader_at + 8), reference.reader.buffer);
        EXPECT_EQ(get32(reader_at + 12), reference.reader.count);
        if (std::memcmp(at(esp_at - frame_size), reference.frame.data(), frame_size) != 0)
            for (uint32_t i = 0; i < frame_size; ++i)
                ASSERT_EQ(at(esp_at - frame_size)[i], reference.frame[i]) << "frame byte ESP-" << frame_size - i;
        EXPECT_EQ(cpu.regs[i386::EAX], block_at);
        // What the copy to the block leaves in the registers: ECX holds the last two coefficients,
        // 62 and 63, and EDX holds 58 and 59, which go to block entries 60 and 61.
        EXPECT_EQ(cpu.regs[i386::ECX], reference.coefficient(62) | uint32_t(reference.coefficient(63)) << 16);
        EXPECT_EQ(cpu.regs[i386::EDX], reference.coefficient(58) | uint32_t(reference.coefficient(59)) << 16);
        for (unsigned r : {i386::EBX, i386::EBP, i386::ESI, i386::EDI})
            EXPECT_EQ(cpu.regs[r], before.regs[r]);
        // The return address and both arguments are popped, 12 bytes.
        EXPECT_EQ(cpu.regs[i386::ESP], esp_at + 12);
        EXPECT_EQ(cpu.eip, 0x401234u);
        EXPECT_EQ(cpu.flags_sys, before.flags_sys);
        EXPECT_EQ(cpu.flags_arith, before.flags_arith);
        EXPECT_EQ(cpu.flags_of, before.flags_of);
        EXPECT_EQ(std::memcmp(cpu.fpu_st, before.fpu_st, sizeof cpu.fpu_st), 0);
        EXPECT_EQ(cpu.fpu_valid, before.fpu_valid);
        EXPECT_EQ(cpu.fpu_top, before.fpu_top);
        EXPECT_EQ(cost, reference.cost);
    }
};

// Checks the reference against figures worked out by hand, then runs the native on the same input.
// For "n = 1, zeros" the cost is 122 + 4 and 16 for each of the six list entries, 222, and 32 - 4
// - 6 = 22 bits are left.
TEST_F(bink_dct_native_test, the_reference_gives_the_worked_examples)
{
    std::mt19937 random(1);
    struct example_t {
        const char* what;
        bit_stream_t bits;
        uint32_t cost;
        uint32_t count;       // left in the buffer
        uint32_t words_read;  // stream words taken
        std::vector<std::pair<unsigned, uint16_t>> entries;  // the others are 0
    } examples[] = {
        {"n = 0 from the buffer", bit_stream_t::of(level_bits(0), 9), 122, 5, 0, {}},
        {"n = 0, empty buffer", bit_stream_t::of(level_bits(0), 0), 129, 28, 1, {}},
        {"n = 1, zeros", bit_stream_t::of(level_bits(1), 32), 222, 22, 0, {}},
        {"n = 1, one group", bit_stream_t::of(level_bits(1, {1, 0, 0, 0, 1, 1, 0, 0}), 32), 343, 14, 0,
         {{2, 1}, {3, 0xFFFF}, {11, 1}}},
    };
    // In "one group" the first 1 opens entry 10h, coefficients 4 to 7. Then 0,0 gives +1, 0,1
    // gives -1, 1 pushes coefficient 6 for a later pass and 0,0 gives +1; these land in block
    // entries 2, 3 and 11. The cost is 122 + 4 + 127 - 6, and 6 * 16 for the zero bits that
    // follow: 343.
    for (const example_t& example : examples) {
        SCOPED_TRACE(example.what);
        dct_reference_t reference = prepare(example.bits, random);
        reference.run();
        EXPECT_EQ(reference.cost, example.cost);
        EXPECT_EQ(reference.reader.count, example.count);
        EXPECT_EQ(reference.reader.stream, stream_at + 4 * example.words_read);
        std::array<uint16_t, 64> block{};
        for (const auto& [entry, value] : example.entries)
            block[entry] = value;
        EXPECT_EQ(reference.block, block);

        // Taken between prepare and run: the registers are what the native must preserve, and `dc`
        // is what it must leave in entry 0.
        const i386::i386_registers_t before = cpu;
        const uint16_t dc = uint16_t(at(block_at)[0] | at(block_at)[1] << 8);
        const uint32_t cost = run();
        expect_as_reference(reference, before, cost, dc);
    }
}

// Streams of every level count and buffer fill, whose bits are set with a
// density of their own, so that splits, pushes and straddling reads mix.
TEST_F(bink_dct_native_test, the_native_does_what_the_reference_does)
{
    // The seed is fixed, so a failing trial number can be reproduced.
    std::mt19937 random(84);
    uint32_t lowest_start = 0xFFFFFFFF, highest_end = 0, highest_index = 0;
    for (int trial = 0; trial < 20000; ++trial) {
        SCOPED_TRACE(trial);
        const uint32_t n = trial % 16;
        const uint32_t count = uint32_t(random() % 33);
        // Bits set one time in 8, 4 or 2, or all but one in 4 or 8.
        const unsigned density = unsigned(random() % 5);
        std::vector<int> bits = level_bits(n);
        for (int i = 0; i < 90; ++i) {
            uint32_t word = uint32_t(random());
            // Each AND halves the share of set bits and each OR halves the share of clear ones:
            // density 0 does two ANDs for 1 in 8, density 2 leaves the word alone, density 4 does
            // two ORs for 7 in 8.
            for (unsigned k = 0; k < (density < 2 ? 2 - density : density - 2); ++k)
                word = density < 2 ? word & uint32_t(random()) : word | uint32_t(random());
            for (int b = 0; b < 32; ++b)
                bits.push_back(int(word >> b & 1));
        }
        dct_reference_t reference = prepare(bit_stream_t::of(bits, count), random);
        reference.run();
        const i386::i386_registers_t before = cpu;
        const uint16_t dc = uint16_t(at(block_at)[0] | at(block_at)[1] << 8);
        const uint32_t cost = run();
        expect_as_reference(reference, before, cost, dc);
        // An ASSERT in the helper only leaves the helper, so the loop has to stop itself at the
        // first bad trial.
        if (HasFatalFailure() || HasFailure())
            return;
        lowest_start = std::min(lowest_start, reference.lowest_start);
        highest_end = std::max(highest_end, reference.highest_end);
        highest_index = std::max(highest_index, reference.highest_index);
    }
    // The list starts at ESP - 64 and grows both ways. Downwards, each of the 60 coefficients in
    // groups of four can be pushed once, to ESP - 124; upwards, three splits add three entries
    // each, from ESP - 58 to ESP - 49.
    EXPECT_GE(lowest_start, esp_at - 124);
    EXPECT_LE(highest_end, esp_at - 49);
    EXPECT_LT(highest_index, 64u);
}

// A buffer on a page that is not committed is the guest's #PF, with CR2
// the first missing byte, and nothing of the caller's has changed.
TEST_F(bink_dct_native_test, a_missing_page_faults_before_anything_changes)
{
    std::mt19937 random(7);
    std::vector<int> bits = level_bits(6);
    for (int i = 0; i < 400; ++i)
        bits.push_back(int(random() % 2));
    // An address such as 0x21F90 puts the block's 80h bytes across the end of the page, so CR2
    // must be 0x22000 and not the start of the block. A count of 0 makes the very first read need
    // a stream word.
    struct fault_case_t {
        const char* what;
        uint32_t block, reader, stream;
        uint32_t count;
        uint32_t cr2;
        bool write;
    } cases[] = {
        {"block", 0x30000, reader_at, stream_at, 32, 0x30000, true},
        {"block straddling", 0x21F90, reader_at, stream_at, 32, 0x22000, true},
        {"reader", block_at, 0x21FF8, stream_at, 32, 0x22000, true},
        {"first stream word", block_at, reader_at, 0x40000, 0, 0x40000, false},
        {"stream word straddling", block_at, reader_at, 0x21FFE, 0, 0x22000, false},
        // Words on the page end; the decode runs out of them midway.
        {"a later stream word", block_at, reader_at, 0x21FF0, 20, 0x22000, false},
    };
    for (const fault_case_t& c : cases) {
        SCOPED_TRACE(c.what);
        prepare(bit_stream_t::of(bits, c.count), random, c.stream);
        // Four words fill the page up to 0x22000. With the 20 bits in the buffer that makes 148
        // bits before the missing page is needed.
        if (c.stream == 0x21FF0)
            for (uint32_t i = 0; i < 4; ++i)
                put32(c.stream + 4 * i, uint32_t(random()));
        put32(esp_at + 4, c.block);
        put32(esp_at + 8, c.reader);
        if (c.reader != reader_at) {
            // Only the stream and extra fields fit below 0x22000; buffer and count would lie on
            // the missing page.
            std::memcpy(at(c.reader), at(reader_at), 8);
            put32(c.reader, c.stream);
        }
        // A copy of the whole page, so that a partial write to block, reader or stream is noticed,
        // not just one to the fields the case is about.
        std::vector<uint8_t> data(at(block_at), at(block_at) + 0x1000);
        expect_page_fault(cpu, windows::native_bink_dct_coefficients, c.cr2, c.write);
        EXPECT_EQ(std::vector<uint8_t>(at(block_at), at(block_at) + 0x1000), data);
    }
}

} // namespace
} // namespace windows_test
