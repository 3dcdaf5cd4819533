// Faulting moves in the paged blocks (see restart_rows.h), and what only
// handler records show: a crossing store keeping its first piece, and an
// exchange whose write a device refuses.

#include "tests/cpu/restart_rows.h"

namespace i386::testing {
namespace {

TEST(moves_restart, faults_restart_the_instruction_in_the_paged_blocks)
{
    for (block_id_t id : {block_id_t::a, block_id_t::b, block_id_t::c, block_id_t::d})
        run_restart_rows(id);
}

// Reads a fixed word; every write raises #GP(0).
class refusing_device_t {
public:
    uint32_t read(uint32_t) { return 0x55667788; }
    void write(uint32_t, uint32_t) { throw i386_exception_t{13, 0}; }
    uint16_t read16(uint32_t) { return 0x7788; }
    void write16(uint32_t, uint16_t) { throw i386_exception_t{13, 0}; }
};

TEST(moves_restart, records_keep_the_register_and_the_first_piece)
{
    for (block_id_t id : {block_id_t::a, block_id_t::b, block_id_t::c, block_id_t::d}) {
        SCOPED_TRACE(block_name(id));
        block_cpu_t b(id, space_t::with_holes);
        refusing_device_t device;
        i386_handler_t* record = b.cpu().alloc_handler();
        record->owner = &device;
        record->set_read32<refusing_device_t, &refusing_device_t::read>()
            ->set_write32<refusing_device_t, &refusing_device_t::write>()
            ->set_read16<refusing_device_t, &refusing_device_t::read16>()
            ->set_write16<refusing_device_t, &refusing_device_t::write16>();
        b.cpu().map_mmio(0x400000, 0x1000, record, 1);
        b.page_tables().map(0x14000, 0x400000);
        b.cpu().flush_tlb();

        b.cpu().regs[EDX] = 0x11223344;
        EXPECT_EQ(b.run(b.join({{0x87}, b.memory_operand(EDX, 0x14010)})), 1u);
        EXPECT_EQ(b.cpu().pending_vector, 13u);
        EXPECT_EQ(b.cpu().regs[EDX], 0x11223344u);
        EXPECT_EQ(b.cpu().eip, block_cpu_t::code_address);

        // 8Ch stores two bytes: the one before the missing page stays.
        b.write32(0x12FFC, 0xEEEEEEEE);
        b.cpu().seg[ES].selector = 0x1234;
        EXPECT_EQ(b.run(b.join({{0x8C}, b.memory_operand(ES, 0x12FFF)})), 1u);
        EXPECT_EQ(b.cpu().pending_vector, 14u);
        EXPECT_EQ(b.cpu().cr[2], 0x13000u);
        EXPECT_EQ(b.read32(0x12FFC), 0x34EEEEEEu);
    }
}

} // namespace
} // namespace i386::testing
