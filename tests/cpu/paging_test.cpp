/*
 * Checks how guest linear addresses become host pointers: page walks fill the TLB, and memory
 * accesses and linear_to_host translate through it. Each test builds its own machine, and those
 * that need translation write the guest page tables and then enable paging. The results are read
 * straight from the TLB, the fill ring, the physical map and the pending-fault fields. Walks are
 * driven both directly and through memory accesses, because an error that a direct walk throws is
 * turned into a pending fault by an access.
 */
#include <gtest/gtest.h>

#include "tests/cpu/test_machine.h"

namespace i386 {
namespace {

using testing::live_tlb_entries;
using testing::make_paged_cpu;
using testing::page_tables_t;
using testing::test_machine_t;

// The directory and the first table are adjacent pages, so a single 8 KiB snapshot covers both.
constexpr uint32_t directory = 0x10000, first_table = 0x11000;

TEST(paging, identity_with_paging_off)
{
    test_machine_t machine;
    auto cpu = make_paged_cpu(machine);
    ASSERT_TRUE(cpu->page_walk(0x00345678));
    // The TLB is indexed by linear page number and holds the host address of the page's first
    // byte; the offset 678h is added only on translation.
    EXPECT_EQ(cpu->tlb[0x345], reinterpret_cast<uintptr_t>(cpu->ram + 0x345000));
    EXPECT_EQ(cpu->linear_to_host(0x00345678), cpu->ram + 0x345678);
    // Outside RAM the physical page is the unmapped record, with its frame.
    ASSERT_TRUE(cpu->page_walk(0xFFFFF000));
    EXPECT_EQ(cpu->tlb[0xFFFFF], 0xFFFFF000 | page_unmapped);
}

TEST(paging, large_page_ignores_cr4)
{
    test_machine_t machine;
    auto cpu = make_paged_cpu(machine, 32u << 20);
    page_tables_t tables(*cpu, directory, first_table);
    // 83h marks the entry present, writable and large. The address has directory index 3 and
    // offset 1234h within the 4 MiB page at 01000000h, so its 4 KiB piece starts at 01001000h.
    // That lies above 16 MiB, hence the larger RAM.
    tables.set_directory_entry(0x00C01234, 0x01000083);
    tables.enable();
    ASSERT_EQ(cpu->cr[4], 0u);
    ASSERT_TRUE(cpu->page_walk(0x00C01234));
    EXPECT_EQ(cpu->tlb[0x00C01], reinterpret_cast<uintptr_t>(cpu->ram + 0x01001000));
}

TEST(paging, missing_entries_fault_with_error_codes)
{
    struct case_t {
        bool write;
        uint8_t cpl;
        uint32_t error_code;
    };
    // Bit 1 of the error code stands for a write and bit 2 for CPL 3, so a write at CPL 3 gives 2
    // + 4 = 6. Bit 0 stays clear because the page is not present.
    const case_t cases[] = {{false, 0, 0}, {true, 0, 2}, {false, 3, 4}, {true, 3, 6}};
    // One linear page with no directory entry, one whose table entry is absent.
    const uint32_t addresses[] = {0x40001234, 0x00402ABC};
    for (const case_t& c : cases) {
        for (uint32_t address : addresses) {
            SCOPED_TRACE(::testing::Message() << "write " << c.write << " cpl " << int(c.cpl) << " at " << address);
            test_machine_t machine;
            auto cpu = make_paged_cpu(machine);
            page_tables_t tables(*cpu, directory, first_table);
            // Both pages fall under directory entry 1, so the access to 402ABCh gets past the
            // directory and fails at table entry 2.
            tables.map(0x00400000, 0x00400000);
            tables.map(0x00402000, 0x00402000, 0);  // not present
            tables.enable();
            std::vector<uint8_t> before(cpu->ram + directory, cpu->ram + first_table + 4096);
            cpu->cpl = c.cpl;

            ::testing::internal::CaptureStderr();
            // Starts nonzero so that the zero returned by a faulting read can be told from a value
            // left alone.
            uint32_t value = 0xAAAA;
            if (c.write)
                cpu->memory_write<0, 32>(address, 0x12345678);
            else
                value = cpu->memory_read<0, 32>(address);
            const std::string text = ::testing::internal::GetCapturedStderr();

            char expected[64];
            std::snprintf(expected, sizeof expected, "PF Exception: %X (%08X)\n", c.error_code, address);
            EXPECT_EQ(text, expected);
            EXPECT_EQ(cpu->pending_vector, 14u);
            EXPECT_EQ(cpu->pending_error, c.error_code);
            // CR2 takes the full faulting address, including the offset within the page.
            EXPECT_EQ(cpu->cr[2], address);
            if (!c.write)
                EXPECT_EQ(value, 0u);
            // An entry filled here would let the next access skip the walk and miss the fault.
            EXPECT_EQ(cpu->tlb[address >> 12], tlb_empty);
            // The walk sets no accessed or dirty bits.
            EXPECT_EQ(std::vector<uint8_t>(cpu->ram + directory, cpu->ram + first_table + 4096), before);
        }
    }
}

TEST(paging, walk_reads_tables_without_changing_them)
{
    test_machine_t machine;
    auto cpu = make_paged_cpu(machine);
    page_tables_t tables(*cpu, directory, first_table);
    tables.map(0x00400000, 0x00123000);
    tables.enable();
    const uint32_t pte_before = testing::read_physical32(*cpu, first_table);
    // Linear 400010h goes through table entry 0 to physical 123010h. A write is used because it
    // would be the access to set the dirty bit.
    cpu->memory_write<0, 32>(0x00400010, 0xCAFEBABE);
    EXPECT_EQ(cpu->pending_vector, 0u);
    EXPECT_EQ(testing::read_physical32(*cpu, 0x00123010), 0xCAFEBABEu);
    EXPECT_EQ(testing::read_physical32(*cpu, first_table), pte_before);
    // 60h covers the accessed (20h) and dirty (40h) bits.
    EXPECT_EQ(testing::read_physical32(*cpu, directory) & 0x60, 0u);
}

TEST(paging, tables_on_mmio_are_fatal)
{
    struct case_t {
        const char* name;
        uint32_t cr3;
        uint32_t pde;
        const char* message;
    };
    // The two messages use different units: the directory case reports the address in CR3, the
    // table case the frame number, so entry 000B8007h gives B8h.
    const case_t cases[] = {
        {"directory", 0xA0000, 0, "fatal_error CR3 points to MMIO: A0000h\n"},
        {"table", directory, 0x000B8007, "fatal_error Page table points to MMIO: B8h\n"},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        test_machine_t machine;
        auto cpu = make_paged_cpu(machine);
        testing::probe_device_t probe;
        // The range A0000h to BFFFFh takes in both the bad directory and the bad table. The probe
        // records accesses, which shows that the walk stops before reading an entry from the
        // device.
        cpu->map_mmio(0xA0000, 0x20000, probe.bind(*cpu), 1);
        page_tables_t tables(*cpu, directory, first_table);
        tables.set_directory_entry(0, c.pde);
        tables.enable();
        // CR3 is replaced only after enable, so that the case's value is the one in force during
        // the walk.
        cpu->cr[3] = c.cr3;
        EXPECT_THROW(cpu->page_walk(0x1000), zul::string_exception_t);
        EXPECT_EQ(machine.calls.back(), c.message);
        EXPECT_TRUE(probe.accesses.empty());

        // Inside a record the same error becomes the pending error.
        cpu->flush_tlb();
        EXPECT_EQ((cpu->memory_read<0, 8>(0x1000)), 0u);
        EXPECT_EQ(cpu->pending_vector, 2u);
        // Skips the 12 characters of "fatal_error ", which the recorded call carries but the error
        // text does not.
        EXPECT_EQ(cpu->error_text, std::string(c.message).substr(12));
        EXPECT_TRUE(probe.accesses.empty());
    }
}

TEST(paging, filled_entry_gets_no_ring_record)
{
    test_machine_t machine;
    auto cpu = make_paged_cpu(machine);
    cpu->flush_tlb();
    ASSERT_TRUE(cpu->page_walk(0x5000));
    // 5FFFh is in the same page as 5000h, so this walk finds the entry filled and must not take
    // another ring slot.
    ASSERT_TRUE(cpu->page_walk(0x5FFF));
    EXPECT_EQ(cpu->tlb_fill_count, 1u);
}

TEST(paging, fill_ring_keeps_the_last_1024)
{
    test_machine_t machine;
    auto cpu = make_paged_cpu(machine, 8u << 20);
    cpu->flush_tlb();
    for (uint32_t page = 0; page < 1500; page++)
        ASSERT_TRUE(cpu->page_walk(page << 12));
    EXPECT_EQ(live_tlb_entries(*cpu), 1024u);
    // The ring holds 1024 pages, so filling 1500 evicts the oldest 1500 - 1024 = 476, pages 0 to
    // 475. An evicted page must lose its TLB entry too, since a flush that follows the ring would
    // no longer find it.
    for (uint32_t page = 0; page < 1500; page++)
        ASSERT_EQ(cpu->tlb[page] != tlb_empty, page >= 476) << page;
    EXPECT_GE(cpu->tlb_fill_count, 1024u);
    cpu->flush_tlb();
    EXPECT_EQ(live_tlb_entries(*cpu), 0u);
    EXPECT_EQ(cpu->tlb_fill_count, 0u);
}

TEST(paging, fill_count_saturates_above_the_ring)
{
    test_machine_t machine;
    auto cpu = make_paged_cpu(machine, 1u << 20);
    cpu->flush_tlb();
    // 70000 fills are more than 16 bits can count, while 256 pages are just the 1 MiB of RAM.
    for (uint32_t i = 0; i < 70000; i++) {
        cpu->page_walk((i % 256) << 12);
        cpu->tlb[(i % 256)] = tlb_empty;  // force a fill every time
    }
    EXPECT_GE(cpu->tlb_fill_count, 1024u);
    EXPECT_LE(cpu->tlb_fill_count, 0xFFFFu);
}

TEST(paging, failed_walk_leaves_empty_entry)
{
    test_machine_t machine;
    auto cpu = make_paged_cpu(machine);
    page_tables_t tables(*cpu, directory, first_table);
    tables.enable();
    EXPECT_FALSE(cpu->page_walk(0x00800000));
    EXPECT_EQ(cpu->tlb[0x800], tlb_empty);
    // Even a failed walk uses up a ring slot, which names page 800h although its TLB entry stays
    // empty.
    EXPECT_EQ(cpu->tlb_fill_count, 1u);
    EXPECT_EQ(cpu->tlb_ring[0], 0x800u);
}

TEST(paging, map_routines_reset_tlb_only_with_paging_off)
{
    for (bool paging : {false, true}) {
        SCOPED_TRACE(paging ? "paging on" : "paging off");
        test_machine_t machine;
        auto cpu = make_paged_cpu(machine);
        page_tables_t tables(*cpu, directory, first_table);
        tables.map(0x00200000, 0x00200000);
        if (paging)
            tables.enable();
        ASSERT_TRUE(cpu->page_walk(0x00200000));
        const uint64_t filled = cpu->tlb[0x200];
        cpu->map_ram(0x00200000, 0x1000, 0x00300000);
        // With paging on, the entry keeps the old host pointer although the physical page has
        // moved; with paging off it is dropped, and the next walk picks up the new mapping.
        EXPECT_EQ(cpu->tlb[0x200], paging ? filled : tlb_empty);
        // Refills the entry where map_ram dropped it, so that map_mmio also starts from a filled
        // one.
        ASSERT_TRUE(cpu->page_walk(0x00200000));
        testing::probe_device_t probe;
        cpu->map_mmio(0x00200000, 0x1000, probe.bind(*cpu), 1);
        EXPECT_EQ(cpu->tlb[0x200] == tlb_empty, !paging);
    }
}

TEST(paging, low_memory_mirror)
{
    struct case_t {
        uint32_t ram_size;
        uint32_t mirrored_pages;
    };
    // At most 64 KiB is mirrored at 1 MiB, and only whole pages that RAM has: 3000h bytes give 3
    // pages, FFFh gives none. With 16 MiB, real RAM occupies those addresses.
    const case_t cases[] = {{640u << 10, 16}, {16u << 20, 0}, {0x3000, 3}, {0xFFF, 0}};
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.ram_size);
        test_machine_t machine;
        auto cpu = make_paged_cpu(machine, c.ram_size);
        // The seventeenth page, index 16, checks that the mirror ends after 64 KiB.
        for (uint32_t page = 0; page < 17; page++) {
            const uint64_t entry = cpu->phys_map[0x100 + page];
            if (page < c.mirrored_pages)
                EXPECT_EQ(entry, reinterpret_cast<uintptr_t>(cpu->ram + 4096 * page)) << page;
            else if (c.ram_size <= 0x100000)
                EXPECT_EQ(entry, page_unmapped) << page;
            else
                EXPECT_EQ(entry, reinterpret_cast<uintptr_t>(cpu->ram + 0x100000 + 4096 * page)) << page;
        }
        EXPECT_EQ(cpu->phys_map[0xFFFFF], page_unmapped);
    }
    test_machine_t machine;
    auto cpu = make_paged_cpu(machine, 640u << 10);
    cpu->memory_write<0, 16>(0x1234, 0xBEEF);
    EXPECT_EQ((cpu->memory_read<0, 16>(0x101234)), 0xBEEFu);
}

TEST(paging, linear_memory_blocks)
{
    test_machine_t machine;
    auto cpu = make_paged_cpu(machine, 1u << 20);
    // The block is made of whole pages: 10h bytes at 01001234h take page 1001h alone. The returned
    // pointer is the start of that page, so the requested address is at host + 234h.
    uint8_t* host = cpu->allocate_linear_memory(0x01001234, 0x10);
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(host) & 0xFFF, 0u);
    EXPECT_EQ(cpu->phys_map[0x01001], reinterpret_cast<uintptr_t>(host));
    EXPECT_EQ(cpu->phys_map[0x01000], page_unmapped);
    EXPECT_EQ(cpu->phys_map[0x01002], page_unmapped);
    cpu->memory_write<0, 8>(0x01001234, 0x5A);
    EXPECT_EQ(host[0x234], 0x5A);
    EXPECT_EQ(cpu->linear_to_host(0x01001234), host + 0x234);

    EXPECT_TRUE(cpu->free_linear_memory(0x01001234, 0x10));
    EXPECT_EQ(cpu->phys_map[0x01001], page_unmapped);
    EXPECT_EQ(cpu->tlb[0x01001], tlb_empty);
    // The page is already unmapped, so a second free reports failure.
    EXPECT_FALSE(cpu->free_linear_memory(0x01001234, 0x10));
}

TEST(paging, freed_block_leaves_no_dangling_entries)
{
    // The length of a free comes from the size alone, so freeing less than
    // was allocated must still drop every entry into the released block,
    // including TLB entries that paging keeps.
    test_machine_t machine;
    auto cpu = make_paged_cpu(machine);
    page_tables_t tables(*cpu, directory, first_table);
    tables.map(0x00700000, 0x02001000);
    tables.map(0x00701000, 0x02002000);
    tables.enable();
    cpu->allocate_linear_memory(0x02001800, 0x1000);  // pages 2001h and 2002h
    // Fills the TLB entry for linear page 701h, which leads to the block's second page and has to
    // disappear with it.
    ASSERT_NE(cpu->linear_to_host(0x00701000), nullptr);
    // This range covers page 2001h only, yet page 2002h belongs to the same block and must be
    // unmapped as well.
    EXPECT_TRUE(cpu->free_linear_memory(0x02001000, 0x1000));
    EXPECT_EQ(cpu->phys_map[0x02002], page_unmapped);
    EXPECT_EQ(cpu->tlb[0x00701], tlb_empty);
}

TEST(paging, linear_to_host_is_null_off_ram)
{
    test_machine_t machine;
    auto cpu = make_paged_cpu(machine);
    testing::probe_device_t probe;
    cpu->map_mmio(0xA0000, 0x10000, probe.bind(*cpu), 1);
    EXPECT_EQ(cpu->linear_to_host(0xA0010), nullptr);

    page_tables_t tables(*cpu, directory, first_table);
    tables.enable();
    ::testing::internal::CaptureStderr();
    // A lookup that finds no page returns null without printing or raising a page fault, unlike a
    // guest memory read.
    EXPECT_EQ(cpu->linear_to_host(0x00400000), nullptr);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(cpu->pending_vector, 0u);
    EXPECT_TRUE(probe.accesses.empty());
}

} // namespace
} // namespace i386
