// The handlers' data path on a paged CPU with the probe device: the page
// offsets that stay on the fast path, device pages receiving an access
// whole, the TLB-miss record, read-modify-write, the 6- to 10-byte forms
// and the faults; and the flat forms on a committed space.

#include <gtest/gtest.h>

#include "cpu/data_access.h"
#include "tests/cpu/test_machine.h"

namespace i386::testing {
namespace {

using access_t = probe_device_t::access_t;
using run::data_modify;
using run::data_read;
using run::data_write;

// Linear 10000h-11FFFh RAM (physical the same), 12000h missing; linear
// 20000h a device page mapped with physical addresses (physical 300000h),
// 21000h the same device with linear ones.
class data_access_test : public ::testing::Test {
protected:
    // Members are constructed in the order written and destroyed in reverse. The CPU is made from
    // the machine and the page tables take the CPU, so these three must keep their order.
    test_machine_t machine;
    cpu_ptr_t cpu = make_paged_cpu(machine);
    page_tables_t tables{*cpu, 0x100000, 0x101000};
    probe_device_t probe;

    void SetUp() override
    {
        i386_handler_t* record = probe.bind(*cpu);
        // The two device mappings differ in the last argument, which decides the address the probe
        // logs: 1 gives the physical one (300FFEh for linear 20FFEh), 0 the linear one (21FFFh).
        cpu->map_mmio(0x300000, 0x1000, record, 1);
        cpu->map_mmio(0x301000, 0x1000, record, 0);
        tables.map(0x10000, 0x10000);
        tables.map(0x11000, 0x11000);
        tables.map(0x20000, 0x300000);
        tables.map(0x21000, 0x301000);
        // The x86 allows paging only with CR0.PE set, so this comes before the tables are enabled.
        cpu->cr[0] |= 1;
        tables.enable();
        // Neighbouring bytes differ by 7 modulo 256, so a read that lands one byte off returns a
        // different value.
        for (uint32_t i = 0; i < 0x2000; i++)
            cpu->ram[0x10000 + i] = uint8_t(i * 7);
        // Each device byte holds the low byte of its offset, which makes the expected values easy
        // to derive: a dword at offset 10h reads as 13121110h.
        for (unsigned i = 0; i < 4096; i++)
            probe.memory[i] = uint8_t(i);
    }

    // Reads host RAM directly, past the TLB and the tables. A linear address works as the index
    // only because 10000h-11FFFh is mapped to itself. The value starts at 0, so 8- and 16-bit
    // results come back zero-extended.
    uint32_t ram_bytes(uint32_t linear, unsigned bits)
    {
        uint32_t value = 0;
        std::memcpy(&value, cpu->ram + linear, bits / 8);
        return value;
    }
    // Walks the page so that its TLB entry is filled before the access under test. Tests leave it
    // out where the miss itself matters.
    void fill(uint32_t linear) { ASSERT_TRUE(cpu->page_walk(linear)); }
};

TEST_F(data_access_test, ram_pages_take_the_fast_path_up_to_the_page_end)
{
    struct row_t {
        uint32_t linear;
        unsigned bits;
        // An access is fast when its last byte is still on the page: a dword at 10FFCh ends at
        // 10FFFh, while one at 10FFDh ends at 11000h.
        bool fast;
    } rows[] = {
        {0x10FFC, 32, true}, {0x10FFD, 32, false}, {0x10FFF, 32, false}, {0x10FFE, 16, true},
        {0x10FFF, 16, false}, {0x10FFF, 8, true},
        // Unaligned but on the page, and aligned to a half of the size but
        // crossing.
        {0x10FFB, 32, true}, {0x10FFA, 32, true}, {0x10FFE, 32, false}, {0x10FFD, 16, true}, {0x11001, 16, true},
    };
    // With both entries filled, a refused fast path can come only from the crossing and not from a
    // TLB miss.
    fill(0x10000);
    fill(0x11000);
    for (const row_t& row : rows) {
        SCOPED_TRACE(::testing::Message() << std::hex << row.linear << " " << std::dec << row.bits);
        uint32_t value = 0;
        const bool fast = row.bits == 32   ? run::try_data_read<block_a, 32>(cpu.get(), row.linear, value)
                          : row.bits == 16 ? run::try_data_read<block_a, 16>(cpu.get(), row.linear, value)
                                           : run::try_data_read<block_a, 8>(cpu.get(), row.linear, value);
        EXPECT_EQ(fast, row.fast);
        // Cleared so that the full read has to deliver the value itself. It must succeed for every
        // row, including those the fast path refused.
        value = 0;
        const bool read = row.bits == 32   ? data_read<block_a, 32>(cpu.get(), row.linear, value)
                          : row.bits == 16 ? data_read<block_a, 16>(cpu.get(), row.linear, value)
                                           : data_read<block_a, 8>(cpu.get(), row.linear, value);
        EXPECT_TRUE(read);
        EXPECT_EQ(value, ram_bytes(row.linear, row.bits));
    }
}

TEST_F(data_access_test, a_device_page_receives_the_access_whole)
{
    fill(0x20000);
    fill(0x21000);
    uint32_t value;
    // The dword runs two bytes past the page end, yet goes out as one access at the first byte's
    // address. The probe's bytes there are FEh, FFh, 00h, 01h, hence 0100FFFEh.
    ASSERT_TRUE((data_read<block_a, 32>(cpu.get(), 0x20FFE, value)));
    ASSERT_TRUE((data_write<block_a, 16>(cpu.get(), 0x21FFF, 0xBEEF)));
    EXPECT_EQ(probe.accesses, (std::vector<access_t>{{"read", 32, 0x300FFE, 0x0100FFFE},
                                                     {"write", 16, 0x21FFF, 0xBEEF}}));
}

TEST_F(data_access_test, an_empty_entry_walks_then_crosses_through_record_0)
{
    // Through the TLB-miss record a word at FFFh reaches the device as
    // two bytes; once the entry is filled, whole.
    uint32_t value;
    // Nothing has walked 20000h yet, so the word is split at the page end. The low byte is logged
    // at physical 300FFFh, the high one at linear 21000h, because each page follows its own
    // mapping.
    ASSERT_TRUE((data_read<block_a, 16>(cpu.get(), 0x20FFF, value)));
    EXPECT_EQ(probe.accesses, (std::vector<access_t>{{"read", 8, 0x300FFF, 0xFF}, {"read", 8, 0x21000, 0x00}}));
    probe.accesses.clear();
    ASSERT_TRUE((data_read<block_a, 16>(cpu.get(), 0x20FFF, value)));
    EXPECT_EQ(probe.accesses, (std::vector<access_t>{{"read", 16, 0x300FFF, 0x00FF}}));
    EXPECT_EQ(value, 0x00FFu);
}

TEST_F(data_access_test, read_modify_write_is_one_read_then_one_write)
{
    fill(0x20000);
    uint32_t old = 0, result = 0;
    ASSERT_TRUE((data_modify<block_a, 32>(cpu.get(), 0x20010, [](uint32_t v) { return v + 1; }, old, result)));
    EXPECT_EQ(old, 0x13121110u);
    EXPECT_EQ(probe.accesses, (std::vector<access_t>{{"read", 32, 0x300010, 0x13121110},
                                                     {"write", 32, 0x300010, 0x13121111}}));
    // On RAM in place, at a crossing through record 0.
    for (uint32_t linear : {0x10100u, 0x10FFEu}) {
        // Taken before the call, since the modify overwrites these bytes.
        const uint32_t before = ram_bytes(linear, 32);
        ASSERT_TRUE((data_modify<block_a, 32>(cpu.get(), linear, [](uint32_t v) { return ~v; }, old, result)));
        EXPECT_EQ(old, before);
        EXPECT_EQ(ram_bytes(linear, 32), ~before);
    }
}

TEST_F(data_access_test, wide_operands_split_at_their_thresholds)
{
    // 6 bytes fit on the page up to FFAh, 8 up to FF8h: beyond, the parts
    // go through record 0, which walks the second page.
    struct row_t {
        uint32_t linear;
        unsigned high_bits;
        // Whether the access had to touch 11000h. At 10FFBh the low dword still fits, but the high
        // word covers 10FFFh and 11000h, so the operand as a whole crosses.
        bool second_page_walked;
    } rows[] = {{0x10FFA, 16, false}, {0x10FFB, 16, true}, {0x10FF8, 32, false}, {0x10FF9, 32, true}};
    for (const row_t& row : rows) {
        SCOPED_TRACE(::testing::Message() << std::hex << row.linear);
        // Empties the entry a previous row may have filled. Only the first page is then walked
        // again, so a filled entry 11h after the read shows that the read itself walked 11000h.
        cpu->flush_tlb();
        fill(0x10000);
        uint32_t low = 0, high = 0;
        const bool read = row.high_bits == 16 ? run::data_read_pair<block_a, 16>(cpu.get(), row.linear, low, high)
                                              : run::data_read_pair<block_a, 32>(cpu.get(), row.linear, low, high);
        ASSERT_TRUE(read);
        EXPECT_EQ(low, ram_bytes(row.linear, 32));
        EXPECT_EQ(high, ram_bytes(row.linear + 4, row.high_bits));
        EXPECT_EQ(cpu->tlb[0x11] != tlb_empty, row.second_page_walked);
    }
    // A device page takes every part at the first part's address + 4, + 8.
    fill(0x20000);
    probe.accesses.clear();
    // The high word lies on linear 21000h, a page that logs linear addresses. Its expected
    // 301000h, which is 300FFCh + 4, shows that the first part's page serves both parts.
    ASSERT_TRUE((run::data_write_pair<block_a, 16>(cpu.get(), 0x20FFC, 0x11223344, 0x5566)));
    ASSERT_TRUE((run::data_write_m80<block_a>(cpu.get(), 0x20100, {1, 2, 3})));
    EXPECT_EQ(probe.accesses, (std::vector<access_t>{{"write", 32, 0x300FFC, 0x11223344},
                                                     {"write", 16, 0x301000, 0x5566},
                                                     {"write", 32, 0x300100, 1},
                                                     {"write", 32, 0x300104, 2},
                                                     {"write", 16, 0x300108, 3}}));
    run::m80_t m80{};
    // Ten bytes fit on a page up to offset FF6h. From FF7h only the last byte of the top word
    // falls on the next page.
    ASSERT_TRUE((run::data_read_m80<block_a>(cpu.get(), 0x10FF7, m80)));
    EXPECT_EQ(m80.low, ram_bytes(0x10FF7, 32));
    EXPECT_EQ(m80.middle, ram_bytes(0x10FFB, 32));
    EXPECT_EQ(m80.top, ram_bytes(0x10FFF, 16));
}

TEST_F(data_access_test, a_missing_page_faults_with_the_read_or_write_code)
{
    struct row_t {
        const char* name;
        bool write;
        uint8_t cpl;
        // The error code adds 2 for a write and 4 for CPL 3; bit 0 stays clear because the page is
        // not present. CR2 names the piece that failed, so the store at 11FFFh reports 12000h.
        uint32_t linear, cr2, error;
    } rows[] = {
        {"read", false, 0, 0x12010, 0x12010, 0},  {"write", true, 0, 0x12010, 0x12010, 2},
        {"read at CPL 3", false, 3, 0x12010, 0x12010, 4}, {"write at CPL 3", true, 3, 0x12010, 0x12010, 6},
        {"crossing store", true, 0, 0x11FFF, 0x12000, 2},
    };
    for (const row_t& row : rows) {
        SCOPED_TRACE(row.name);
        cpu->cpl = row.cpl;
        cpu->pending_vector = cpu->pending_error = 0;
        // Reset for each row, so the CDh checked after the loop, the low byte of ABCDh, must come
        // from the crossing store in the last row.
        cpu->ram[0x11FFF] = 0x77;
        // A failed read must leave its output untouched, so this marker has to survive every row.
        uint32_t value = 0xDEAD;
        const bool ok = row.write ? data_write<block_a, 16>(cpu.get(), row.linear, 0xABCD)
                                  : data_read<block_a, 16>(cpu.get(), row.linear, value);
        EXPECT_FALSE(ok);
        EXPECT_EQ(cpu->pending_vector, 14u);
        EXPECT_EQ(cpu->pending_error, row.error);
        EXPECT_EQ(cpu->cr[2], row.cr2);
        EXPECT_EQ(value, 0xDEADu);
    }
    // The crossing store's first piece stays written.
    EXPECT_EQ(cpu->ram[0x11FFF], 0xCD);
}

TEST_F(data_access_test, segment_linear_takes_the_last_override)
{
    cpu->seg[DS].base = 0x1000;
    cpu->seg[SS].base = 0x2000;
    cpu->seg[FS].base = 0x3000;
    EXPECT_EQ(run::segment_linear(cpu.get(), 0, 0x10, DS * 32), 0x1010u);
    EXPECT_EQ(run::segment_linear(cpu.get(), 0, 0x10, SS * 32), 0x2010u);
    // The override wins over the default SS, and the other bits set in the prefix word do not
    // disturb it.
    EXPECT_EQ(run::segment_linear(cpu.get(), prefix_override(FS) | 5, 0x10, SS * 32), 0x3010u);
    cpu->seg[DS].base = 0x10;
    // The sum wraps at 32 bits: 10h + FFFFFFF8h gives 8.
    EXPECT_EQ(run::segment_linear(cpu.get(), 0, 0xFFFFFFF8, DS * 32), 8u);
}

TEST(flat_data_access, every_form_is_one_direct_access)
{
    committed_machine_t machine;
    cpu_ptr_t cpu{i386_t::create(&machine, 0, true)};
    ASSERT_TRUE(cpu->flat);
    uint8_t* space = cpu->guest_space();
    i386_t* c = cpu.get();
    // The dword crosses a page end, which makes no difference on flat memory. It leaves the bytes
    // 44h 33h 22h 11h, so the word at 10FFFh reads 2233h, and the byte increment turns 44h into
    // 45h.
    ASSERT_TRUE((data_write<block_e, 32>(c, 0x10FFE, 0x11223344)));
    EXPECT_EQ(load_host<32>(space + 0x10FFE), 0x11223344u);
    uint32_t value = 0, old = 0;
    ASSERT_TRUE((data_read<block_f, 16>(c, 0x10FFF, value)));
    EXPECT_EQ(value, 0x2233u);
    ASSERT_TRUE((data_modify<block_e, 8>(c, 0x10FFE, [](uint32_t v) { return v + 1; }, old, value)));
    EXPECT_EQ(space[0x10FFE], 0x45);
    ASSERT_TRUE((run::data_exchange<block_e, 32>(c, 0x10FFE, 0xCAFEF00D, old)));
    EXPECT_EQ(old, 0x11223345u);
    EXPECT_EQ(load_host<32>(space + 0x10FFE), 0xCAFEF00Du);
    // Left unset, so the pair read must write all 32 bits of both, the 16-bit high part included.
    uint32_t low, high;
    ASSERT_TRUE((run::data_write_pair<block_e, 16>(c, 0x20000, 1, 2)));
    ASSERT_TRUE((run::data_read_pair<block_e, 16>(c, 0x20000, low, high)));
    EXPECT_EQ(low, 1u);
    EXPECT_EQ(high, 2u);
}

TEST_F(data_access_test, exchange_crossing_a_cache_line_or_a_page)
{
    fill(0x10000);
    fill(0x11000);
    // With 64-byte cache lines, 10100h stays within one line, 1013Eh has two bytes on each side of
    // the line end at 10140h, and 10FFEh crosses both a line and a page.
    for (uint32_t linear : {0x10100u, 0x1013Eu, 0x10FFEu}) {
        SCOPED_TRACE(::testing::Message() << std::hex << linear);
        const uint32_t before = ram_bytes(linear, 32);
        uint32_t old = 0;
        ASSERT_TRUE((run::data_exchange<block_a, 32>(cpu.get(), linear, 0x01020304, old)));
        EXPECT_EQ(old, before);
        EXPECT_EQ(ram_bytes(linear, 32), 0x01020304u);
    }
}

} // namespace
} // namespace i386::testing
