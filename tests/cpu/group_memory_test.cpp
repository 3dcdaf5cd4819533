// The one-operand groups, TEST and the shift group on the record path of
// the paged blocks: how many accesses each makes on a device page, a count
// of 0, and faults that leave the flags for the restart.

#include "tests/cpu/restart_rows.h"

namespace i386::testing {
namespace {

using access_t = probe_device_t::access_t;

constexpr uint32_t device_data = 0x14010;  // linear; the device sees 400010h

constexpr block_id_t paged_blocks[] = {block_id_t::a, block_id_t::b, block_id_t::c, block_id_t::d};

struct device_cpu_t {
    block_cpu_t b;
    probe_device_t probe;
    explicit device_cpu_t(block_id_t id) : b(id, space_t::with_holes)
    {
        b.cpu().map_mmio(0x400000, 0x1000, probe.bind(b.cpu()), 1);
        b.page_tables().map(0x14000, 0x400000);
        b.cpu().flush_tlb();
    }
    void store(uint32_t value)
    {
        store_host<32>(probe.memory + (device_data & 0xFFF), value);
        probe.accesses.clear();
    }
};

uint32_t eflags(block_cpu_t& b) { return b.cpu().flags_arith | uint32_t(b.cpu().flags_of) << 11; }

TEST(group_memory, reads_and_writes_on_a_device_page)
{
    struct row_t {
        const char* name;
        std::vector<uint8_t> (*code)(block_cpu_t& b);
        bool writes;
    } rows[] = {
        {"TEST r/m, reg", [](block_cpu_t& b) { return b.join({{0x85}, b.memory_operand(EDX, device_data)}); }, false},
        {"TEST r/m, imm", [](block_cpu_t& b) { return b.join({{0xF7}, b.memory_operand(0, device_data), b.immediate(3)}); }, false},
        {"NOT", [](block_cpu_t& b) { return b.join({{0xF7}, b.memory_operand(2, device_data)}); }, true},
        {"NEG", [](block_cpu_t& b) { return b.join({{0xF6}, b.memory_operand(3, device_data)}); }, true},
        {"MUL", [](block_cpu_t& b) { return b.join({{0xF7}, b.memory_operand(4, device_data)}); }, false},
        {"IMUL", [](block_cpu_t& b) { return b.join({{0x6B}, b.memory_operand(EDX, device_data), {7}}); }, false},
        {"DIV", [](block_cpu_t& b) { return b.join({{0xF7}, b.memory_operand(6, device_data)}); }, false},
        {"SHL by 1", [](block_cpu_t& b) { return b.join({{0xD1}, b.memory_operand(4, device_data)}); }, true},
        {"SAR by CL", [](block_cpu_t& b) { return b.join({{0xD3}, b.memory_operand(7, device_data)}); }, true},
        {"RCR by imm8", [](block_cpu_t& b) { return b.join({{0xC0}, b.memory_operand(3, device_data), {3}}); }, true},
    };
    for (block_id_t id : paged_blocks) {
        SCOPED_TRACE(block_name(id));
        device_cpu_t d(id);
        for (const row_t& row : rows) {
            SCOPED_TRACE(row.name);
            d.store(0x00000101);
            d.b.cpu().regs[EAX] = 0x10;
            d.b.cpu().regs[EDX] = 0;
            d.b.cpu().regs[ECX] = 2;
            ASSERT_EQ(d.b.run(row.code(d.b)), 0u);
            ASSERT_EQ(d.probe.accesses.size(), row.writes ? 2u : 1u);
            EXPECT_EQ(d.probe.accesses[0].function, "read");
            EXPECT_EQ(d.probe.accesses[0].address, 0x400010u);
            if (row.writes)
                EXPECT_EQ(d.probe.accesses[1].function, "write");
        }
    }
}

// A masked count of 0 still reads the device and writes the same value
// back, and changes no flag; on RAM the operand stays as it is.
TEST(group_memory, a_count_of_zero_reads_and_writes_back)
{
    for (block_id_t id : paged_blocks) {
        SCOPED_TRACE(block_name(id));
        device_cpu_t d(id);
        const unsigned bits = d.b.op_bits;
        for (const std::vector<uint8_t>& code : {d.b.join({{0xD3}, d.b.memory_operand(4, device_data)}),
                                                 d.b.join({{0xC1}, d.b.memory_operand(2, device_data), {0x20}})}) {
            d.store(0x80000001);
            d.b.cpu().regs[ECX] = 0x40;
            d.b.cpu().flags_arith = 0x97;
            d.b.cpu().flags_of = 1;
            ASSERT_EQ(d.b.run(code), 0u);
            const uint32_t value = bits == 32 ? 0x80000001 : 0x0001;
            EXPECT_EQ(d.probe.accesses, (std::vector<access_t>{{"read", bits, 0x400010, value},
                                                               {"write", bits, 0x400010, value}}));
            EXPECT_EQ(eflags(d.b), 0x897u);
        }
        d.b.write32(present_data, 0x12345678);
        ASSERT_EQ(d.b.run(d.b.join({{0xD3}, d.b.memory_operand(5, present_data)})), 0u);
        EXPECT_EQ(d.b.read32(present_data), 0x12345678u);
        EXPECT_EQ(eflags(d.b), 0x897u);
    }
}

// Reads a fixed value; a write raises #GP(0) until allowed.
class refusing_device_t {
public:
    bool refuse = true;
    uint32_t written = 0;
    uint8_t read8(uint32_t) { return 0x81; }
    void write8(uint32_t, uint8_t value)
    {
        if (refuse)
            throw i386_exception_t{13, 0};
        written = value;
    }
};

// The flags are stored after the write: a refused RCL keeps CF, and its
// restart rotates the CF it began with.
TEST(group_memory, a_refused_write_leaves_the_flags_for_the_restart)
{
    for (block_id_t id : paged_blocks) {
        SCOPED_TRACE(block_name(id));
        block_cpu_t b(id, space_t::with_holes);
        refusing_device_t device;
        i386_handler_t* record = b.cpu().alloc_handler();
        record->owner = &device;
        record->set_read8<refusing_device_t, &refusing_device_t::read8>()
            ->set_write8<refusing_device_t, &refusing_device_t::write8>();
        b.cpu().map_mmio(0x400000, 0x1000, record, 1);
        b.page_tables().map(0x14000, 0x400000);
        b.cpu().flush_tlb();
        const std::vector<uint8_t> rcl = b.join({{0xD0}, b.memory_operand(2, device_data)});
        for (const std::vector<uint8_t>& code : {rcl, b.join({{0xF6}, b.memory_operand(3, device_data)})}) {
            b.cpu().flags_arith = 0x03;
            b.cpu().flags_of = 0;
            ASSERT_EQ(b.run(code), 1u);
            EXPECT_EQ(b.cpu().pending_vector, 13u);
            EXPECT_EQ(b.cpu().eip, block_cpu_t::code_address);
            EXPECT_EQ(eflags(b), 0x03u);
        }
        device.refuse = false;
        ASSERT_EQ(b.run(rcl), 0u);
        EXPECT_EQ(device.written, 0x03u);  // 81h through CF 1: 1 0000 0011
        EXPECT_EQ(eflags(b), 0x803u);
    }
}

// An immediate count on a missing code page faults before the device is
// called.
TEST(group_memory, an_immediate_fault_calls_no_device)
{
    for (block_id_t id : paged_blocks) {
        SCOPED_TRACE(block_name(id));
        device_cpu_t d(id);
        restart_setup(d.b);
        d.store(0x11);
        const std::vector<uint8_t> code = d.b.join({{0xC1}, d.b.memory_operand(4, device_data)});
        const uint32_t address = code_page_end - uint32_t(d.b.prefix().size() + code.size());
        ASSERT_EQ(d.b.run_at(address, code), 1u);
        EXPECT_EQ(d.b.cpu().pending_vector, 14u);
        EXPECT_EQ(d.b.cpu().cr[2], code_page_end);
        EXPECT_TRUE(d.probe.accesses.empty());
    }
}

// /1 of F6h/F7h and /6 of the shift group encode nothing: #UD before the
// displacement on the missing page is fetched.
TEST(group_memory, the_empty_reg_fields_raise_invalid_opcode_first)
{
    for (block_id_t id : paged_blocks) {
        SCOPED_TRACE(block_name(id));
        block_cpu_t b(id, space_t::with_holes);
        restart_setup(b);
        for (uint8_t opcode : {0xF6, 0xF7, 0xC0, 0xC1, 0xD0, 0xD1, 0xD2, 0xD3}) {
            const uint8_t modrm = opcode >= 0xF6 ? 0x8D : 0xB5;  // mod 10: a displacement follows
            const uint32_t address = code_page_end - uint32_t(b.prefix().size() + 2);
            ASSERT_EQ(b.run_at(address, {opcode, modrm}), 1u);
            EXPECT_EQ(b.cpu().pending_vector, 6u) << std::hex << unsigned(opcode);
        }
    }
}

} // namespace
} // namespace i386::testing
