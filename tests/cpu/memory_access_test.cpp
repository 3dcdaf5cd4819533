/*
 * Drives the processor's memory access routines and checks what reaches RAM, the TLB, the pending
 * fault fields and a logging device. A test builds a paged processor, places the probe in a window
 * with map_mmio, issues accesses, then compares the probe's log or physical memory with values
 * worked out independently. The first tests cover single accesses, including those that straddle
 * two pages. The fixture and the tests after it cover the block routines over a RAM, device, RAM
 * layout, where contents are set and inspected behind the processor's back so that the log holds
 * the processor's accesses alone.
 */
#include <gtest/gtest.h>

#include <numeric>

#include "tests/cpu/test_machine.h"

namespace i386 {
namespace {

using testing::make_paged_cpu;
using testing::page_tables_t;
using testing::probe_device_t;
using testing::test_machine_t;

template <unsigned bits>
uint32_t read(i386_t& cpu, uint32_t address)
{
    return cpu.memory_read<0, bits>(address);
}

TEST(memory_access, map_flag_selects_physical_or_linear_addresses)
{
    for (uint8_t flag : {0, 1}) {
        SCOPED_TRACE(int(flag));
        test_machine_t machine;
        auto cpu = make_paged_cpu(machine);
        probe_device_t probe;
        // The last argument decides which address the device is given. Linear 0x00500ABC maps to
        // physical 0x00300ABC: flag 1 reports the physical one, flag 0 the linear one.
        cpu->map_mmio(0x00300000, 0x1000, probe.bind(*cpu), flag);
        page_tables_t tables(*cpu, 0x10000, 0x11000);
        tables.map(0x00500000, 0x00300000);
        tables.enable();
        cpu->memory_write<0, 16>(0x00500ABC, 0x1234);
        const uint32_t expected = flag ? 0x00300ABC : 0x00500ABC;
        // Comparing the whole log also proves that the aligned word arrived once and unsplit.
        EXPECT_EQ(probe.accesses, (std::vector<probe_device_t::access_t>{{"write", 16, expected, 0x1234}}));
    }
}

TEST(memory_access, crossing_goes_through_record_zero)
{
    // A device page followed by a RAM page: the widths the device sees show
    // whether the access was split, and into which parts.
    struct case_t {
        unsigned bits;
        uint32_t offset;
        std::vector<unsigned> device_widths;
    };
    const case_t cases[] = {
        {16, 0xFFE, {16}}, {16, 0xFFF, {8}},     {32, 0xFFC, {32}},
        {32, 0xFFD, {8, 16}}, {32, 0xFFE, {16}}, {32, 0xFFF, {8}},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.bits << " bits at " << std::hex << c.offset);
        test_machine_t machine;
        auto cpu = make_paged_cpu(machine, 4u << 20);
        probe_device_t probe;
        // The pattern wraps at 256, so offset 0xFFD holds 0x7D, 0xFFE holds 0x7E and 0xFFF holds
        // 0x7F.
        std::iota(std::begin(probe.memory), std::end(probe.memory), uint8_t(0x80));
        cpu->map_mmio(0x00200000, 0x1000, probe.bind(*cpu), 1);
        for (uint32_t i = 0; i < 4; i++)
            cpu->ram[0x00201000 + i] = uint8_t(0x10 + i);
        const uint32_t address = 0x00200000 + c.offset;
        const uint32_t value = c.bits == 16 ? read<16>(*cpu, address) : read<32>(*cpu, address);
        uint32_t expected = 0;
        // Assembles the little-endian result byte by byte: a dword at 0xFFD is 7D 7E 7F from the
        // device and 10 from RAM, giving 0x107F7E7D.
        for (unsigned i = 0; i < c.bits / 8; i++) {
            const uint32_t at = c.offset + i;
            expected |= uint32_t(at < 0x1000 ? uint8_t(0x80 + at) : 0x10 + at - 0x1000) << (8 * i);
        }
        EXPECT_EQ(value, expected);
        std::vector<unsigned> widths;
        for (const auto& access : probe.accesses)
            widths.push_back(access.width);
        EXPECT_EQ(widths, c.device_widths);
    }
}

TEST(memory_access, crossing_write_over_two_ram_pages)
{
    test_machine_t machine;
    auto cpu = make_paged_cpu(machine);
    cpu->memory_write<0, 32>(0x00200FFE, 0xAABBCCDD);
    // The low bytes DD and CC land at 0xFFE and 0xFFF, the upper half of this dword; BB and AA
    // open the next page.
    EXPECT_EQ(testing::read_physical32(*cpu, 0x00200FFC), 0xCCDD0000u);
    EXPECT_EQ(testing::read_physical32(*cpu, 0x00201000), 0x0000AABBu);
    EXPECT_EQ(read<32>(*cpu, 0x00200FFE), 0xAABBCCDDu);
    EXPECT_EQ(cpu->pending_vector, 0u);
}

TEST(memory_access, crossing_into_missing_page)
{
    struct case_t {
        uint32_t offset;
        // With offset 0xFFF three bytes fall on the missing page, and the last part starts at its
        // third byte, hence 0x00401002.
        uint32_t cr2;
    };
    // Every part is made; the fault recorded last stays pending.
    for (const case_t& c : {case_t{0xFFE, 0x00401000}, case_t{0xFFF, 0x00401002}}) {
        SCOPED_TRACE(c.offset);
        test_machine_t machine;
        auto cpu = make_paged_cpu(machine);
        page_tables_t tables(*cpu, 0x10000, 0x11000);
        tables.map(0x00400000, 0x00300000);
        tables.enable();
        ::testing::internal::CaptureStderr();
        // The write returns normally even though it faults; the fault is found in the pending
        // fields afterwards.
        cpu->memory_write<0, 32>(0x00400000 + c.offset, 0x44332211);
        ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(cpu->pending_vector, 14u);
        // Error code 2 has the write bit set and the present bit clear: a write to a page that is
        // not present.
        EXPECT_EQ(cpu->pending_error, 2u);
        EXPECT_EQ(cpu->cr[2], c.cr2);
        // The bytes before the boundary stay written: 11 and 22 for offset 0xFFE, 11 alone for
        // 0xFFF.
        const uint32_t written = c.offset == 0xFFE ? 0x22110000 : 0x11000000;
        EXPECT_EQ(testing::read_physical32(*cpu, 0x00300FFC), written);
    }
}

TEST(memory_access, first_access_through_empty_entry_reaches_device)
{
    test_machine_t machine;
    auto cpu = make_paged_cpu(machine);
    probe_device_t probe;
    probe.memory[0x10] = 0x42;
    cpu->map_mmio(0xA0000, 0x10000, probe.bind(*cpu), 1);
    // Without an empty entry here the read below would not exercise the fill path.
    ASSERT_EQ(cpu->tlb[0xA0], tlb_empty);
    EXPECT_EQ(read<8>(*cpu, 0xA0010), 0x42u);
    // The filled entry combines the page address with the record number in its low bits.
    EXPECT_EQ(cpu->tlb[0xA0], 0xA0000 | 0xC00 | uint64_t(first_free_record));
    EXPECT_EQ(probe.accesses, (std::vector<probe_device_t::access_t>{{"read", 8, 0xA0010, 0x42}}));
}

// Block routines over three pages, the middle one a device page.
class block_fixture_t : public ::testing::Test {
protected:
    static constexpr uint32_t base = 0x00200000;

    void SetUp() override
    {
        cpu = make_paged_cpu(machine, 4u << 20);
        cpu->map_mmio(base + 0x1000, 0x1000, probe.bind(*cpu), 1);
        // The i >> 8 term keeps the pattern from repeating every 256 bytes, so data copied from a
        // wrong page shows: offset 0 holds 0, offset 0x100 holds 1.
        for (uint32_t i = 0; i < 0x3000; i++)
            write_byte(i, uint8_t(i * 7 + (i >> 8)));
    }
    // Stores straight into the backing memory, which leaves the probe's log untouched.
    void write_byte(uint32_t offset, uint8_t value)
    {
        if (offset >= 0x1000 && offset < 0x2000)
            probe.memory[offset & 0xFFF] = value;
        else
            cpu->ram[base + offset] = value;
    }
    std::vector<uint8_t> snapshot()
    {
        std::vector<uint8_t> bytes(0x3000);
        for (uint32_t i = 0; i < 0x3000; i++)
            bytes[i] = i >= 0x1000 && i < 0x2000 ? probe.memory[i & 0xFFF] : cpu->ram[base + i];
        return bytes;
    }

    // Declared before cpu and therefore destroyed after it.
    test_machine_t machine;
    testing::cpu_ptr_t cpu;
    probe_device_t probe;
};

TEST_F(block_fixture_t, move_matches_memmove)
{
    struct case_t {
        uint32_t destination, source, size;
    };
    // Overlaps in both directions, shifts by one byte and by a whole page, a move inside the
    // device page and an empty move. Copying in the wrong direction would overwrite source bytes
    // not yet read.
    const case_t cases[] = {
        {1, 0, 0x2FFF},         {0, 1, 0x2FFF},        {0x1000, 0, 0x2000},  {0, 0x1000, 0x2000},
        {0x800, 0x7FF, 0x2000}, {0x7FF, 0x800, 0x2000}, {0x10, 0x2010, 0xFF0}, {0x2FF0, 0x5, 0x10},
        {0x123, 0x1F00, 0x1000}, {0x1001, 0x1000, 0xFFF}, {0x10, 0x20, 0},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(::testing::Message() << std::hex << c.destination << " <- " << c.source << " x " << c.size);
        // Starts each case from a new processor and the original pattern, since the previous move
        // changed the memory.
        SetUp();
        std::vector<uint8_t> expected = snapshot();
        std::memmove(expected.data() + c.destination, expected.data() + c.source, c.size);
        cpu->memory_move(base + c.destination, base + c.source, c.size, false);
        EXPECT_EQ(snapshot(), expected);
    }
}

TEST_F(block_fixture_t, read_write_and_fill_blocks)
{
    std::vector<uint8_t> expected = snapshot();
    std::vector<uint8_t> buffer(0x2001);
    // One byte of the first page, the whole device page and the whole third page: 1 + 0x1000 +
    // 0x1000 = 0x2001.
    cpu->memory_read_block(buffer.data(), base + 0xFFF, 0x2001, false);
    EXPECT_TRUE(std::equal(buffer.begin(), buffer.end(), expected.begin() + 0xFFF));

    std::iota(buffer.begin(), buffer.end(), uint8_t(3));
    cpu->memory_write_block(base + 0x7FF, buffer.data(), 0x2001, false);
    std::copy(buffer.begin(), buffer.end(), expected.begin() + 0x7FF);
    EXPECT_EQ(snapshot(), expected);

    // Drops the accesses of the read and write above, which carry other values than the fill.
    probe.accesses.clear();
    cpu->memory_fill(base + 0xFFD, 0xA5, 0x1006, false);
    std::fill(expected.begin() + 0xFFD, expected.begin() + 0x2003, 0xA5);
    EXPECT_EQ(snapshot(), expected);
    // A dword must repeat the fill byte in all four lanes; any other width must carry the plain
    // byte, so a word access would fail.
    for (const auto& access : probe.accesses)
        EXPECT_EQ(access.value, access.width == 32 ? 0xA5A5A5A5u : 0xA5u);
}

TEST_F(block_fixture_t, swap_exchanges_ranges)
{
    std::vector<uint8_t> expected = snapshot();
    // The ranges lie 0x1800 apart, so the swap meets RAM with device, then RAM with RAM, then
    // device with RAM.
    std::swap_ranges(expected.begin() + 0x10, expected.begin() + 0x1710, expected.begin() + 0x1810);
    cpu->memory_swap(base + 0x10, base + 0x1810, 0x1700, false);
    EXPECT_EQ(snapshot(), expected);
}

TEST_F(block_fixture_t, device_pieces_split_into_bytes_and_dwords)
{
    uint8_t buffer[8];
    cpu->memory_read_block(buffer, base + 0x1003, 1, false);
    EXPECT_EQ(probe.accesses, (std::vector<probe_device_t::access_t>{{"read", 8, base + 0x1003, probe.memory[3]}}));

    probe.accesses.clear();
    // Three single bytes at 0x1005 to 0x1007 reach dword alignment, and one dword at 0x1008 takes
    // the remaining four.
    cpu->memory_read_block(buffer, base + 0x1005, 7, false);
    ASSERT_EQ(probe.accesses.size(), 4u);
    EXPECT_EQ(probe.count(8), 3u);
    EXPECT_EQ(probe.count(32), 1u);
    EXPECT_EQ(probe.accesses[3].address, base + 0x1008);
    EXPECT_TRUE(std::equal(buffer, buffer + 7, probe.memory + 5));
}

TEST(memory_access, ram_only_skips_device_windows)
{
    test_machine_t machine;
    auto cpu = make_paged_cpu(machine);
    probe_device_t probe;
    cpu->map_mmio(0xA0000, 0x20000, probe.bind(*cpu), 1);
    std::vector<uint8_t> buffer(0x1000, 0xEE);
    cpu->memory_read_block(buffer.data(), 0xA0000, 0x1000, true);
    EXPECT_EQ(buffer, std::vector<uint8_t>(0x1000, 0xEE));
    // Half of this range is RAM and half is the window: 0x9F800 to 0x9FFFF is filled and the rest
    // is skipped.
    cpu->memory_fill(0x9F800, 0x11, 0x1000, true);
    cpu->memory_move(0xA0000, 0x9F000, 0x1000, true);
    EXPECT_TRUE(probe.accesses.empty());
    EXPECT_EQ(cpu->ram[0x9FFFF], 0x11);
}

} // namespace
} // namespace i386
