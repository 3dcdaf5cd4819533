// Data accesses with paging off on RAM that lies in order in one host
// block, which the handlers reach without the TLB: where those ranges end,
// and that they follow every change of the page map and of CR0.PG.

#include <gtest/gtest.h>

#include "cpu/data_access.h"
#include "tests/cpu/run_fixture.h"

namespace i386::testing {
namespace {

using access_t = probe_device_t::access_t;

// 16 MiB of RAM with a device at A0000h-BFFFFh (linear addresses), as a
// PC's video memory splits it.
class direct_ranges_test : public run_fixture_t {
protected:
    probe_device_t probe;

    void SetUp() override
    {
        cpu->map_mmio(0xA0000, 0x20000, probe.bind(*cpu), 0);
        for (uint32_t i = 0; i < 0x100; i++) {
            cpu->ram[0x9FF00 + i] = uint8_t(i);
            cpu->ram[0xFFFF00 + i] = uint8_t(~i);
        }
        store_host<32>(cpu->ram + 0x100000, 0x89ABCDEF);
    }

    uint32_t read(uint32_t linear, unsigned bits)
    {
        uint32_t value = 0;
        const bool done = bits == 32   ? run::data_read<block_a, 32>(cpu.get(), linear, value)
                          : bits == 16 ? run::data_read<block_a, 16>(cpu.get(), linear, value)
                                       : run::data_read<block_a, 8>(cpu.get(), linear, value);
        EXPECT_TRUE(done);
        return value;
    }
    uint32_t ram32(uint32_t physical) { return load_host<32>(cpu->ram + physical); }
};

TEST_F(direct_ranges_test, an_access_at_the_end_of_a_range_stays_exact)
{
    struct row_t {
        uint32_t linear;
        unsigned bits;
        uint32_t value;
        std::vector<access_t> device;
    } rows[] = {
        {0x9FFF0, 32, 0xF3F2F1F0, {}},
        {0x9FFFC, 32, 0xFFFEFDFC, {}},
        // The device's first byte completes a word and a dword that start
        // on the last RAM page.
        {0x9FFFF, 16, 0x00FF, {{"read", 8, 0xA0000, 0}}},
        {0x9FFFD, 32, 0x00FFFEFD, {{"read", 8, 0xA0000, 0}}},
        // The high range, from 1 MiB to the last dword of RAM.
        {0x100000, 32, 0x89ABCDEF, {}},
        {0xFFFFFC, 32, 0x00010203, {}},
    };
    for (const row_t& row : rows) {
        SCOPED_TRACE(::testing::Message() << std::hex << row.linear << " " << std::dec << row.bits);
        probe.accesses.clear();
        EXPECT_EQ(read(row.linear, row.bits), row.value);
        EXPECT_EQ(probe.accesses, row.device);
    }
    // A word written across the end reaches both sides.
    probe.accesses.clear();
    ASSERT_TRUE((run::data_write<block_a, 16>(cpu.get(), 0x9FFFF, 0xBEEF)));
    EXPECT_EQ(cpu->ram[0x9FFFF], 0xEF);
    EXPECT_EQ(probe.accesses, (std::vector<access_t>{{"write", 8, 0xA0000, 0xBE}}));
}

TEST_F(direct_ranges_test, a_change_of_the_page_map_is_seen_by_the_next_access)
{
    store_host<32>(cpu->ram + 0x50010, 0x11111111);
    store_host<32>(cpu->ram + 0x200010, 0x22222222);
    EXPECT_EQ(read(0x50010, 32), 0x11111111u);
    // An expanded-memory window swapped in and back out.
    cpu->map_ram(0x50000, 0x1000, 0x200000);
    EXPECT_EQ(read(0x50010, 32), 0x22222222u);
    EXPECT_EQ(read(0x40010, 32), ram32(0x40010));
    cpu->map_ram(0x50000, 0x1000, 0x50000);
    EXPECT_EQ(read(0x50010, 32), 0x11111111u);
    // A device page inside the low range, and a host block of its own.
    probe.accesses.clear();
    cpu->map_mmio(0x60000, 0x1000, probe.bind(*cpu), 0);
    read(0x60004, 16);
    EXPECT_EQ(probe.accesses, (std::vector<access_t>{{"read", 16, 0x60004, 0}}));
    uint8_t* block = cpu->allocate_linear_memory(0x70000, 0x1000);
    block[8] = 0x5A;
    EXPECT_EQ(read(0x70008, 8), 0x5Au);
}

// A 1 MiB machine shows its first 64 KiB again at 1 MiB: the page at 1 MiB
// is RAM, but not in order after the RAM below it.
TEST(direct_ranges, the_wrap_at_one_megabyte_reads_low_memory)
{
    test_machine_t machine;
    cpu_ptr_t cpu = make_paged_cpu(machine, 0x100000);
    store_host<32>(cpu->ram + 0x10, 0x12345678);
    uint32_t value = 0;
    ASSERT_TRUE((run::data_read<block_d, 32>(cpu.get(), 0x100010, value)));
    EXPECT_EQ(value, 0x12345678u);
}

// Linear 10000h on physical 300000h, so a direct access would miss it.
TEST_F(direct_ranges_test, with_paging_on_every_access_goes_through_the_tables)
{
    page_tables_t tables(*cpu, 0x100000, 0x101000);
    tables.map_identity(0x10000);
    tables.map(0x10000, 0x300000);
    store_host<32>(cpu->ram + 0x300000, 0xCAFEF00D);
    tables.enable();
    EXPECT_EQ(read(0x10000, 32), 0xCAFEF00Du);
    cpu->set_control_register(0, cpu->cr[0] & ~0x80000000u);
    EXPECT_EQ(read(0x10000, 32), ram32(0x10000));

    // CR0 put back whole, as a saved register block is, takes effect at
    // the next run: MOV [10000h], EAX; HLT at 1000h.
    cpu->cr[0] |= 0x80000000;
    cpu->flush_tlb();
    protected_32(0x1000);
    write(0x1000, {0xA3, 0x00, 0x00, 0x01, 0x00, 0xF4});
    cpu->regs[EAX] = 0x600DF00D;
    stop_on_hlt();
    units(10);
    EXPECT_EQ(ram32(0x300000), 0x600DF00Du);
    EXPECT_EQ(cpu->eip, 0x1006u);
}

} // namespace
} // namespace i386::testing
