// Repeated MOVS, STOS and LODS that the paged blocks move in runs, checked
// against one element at a time: runs that end at page edges or cross
// them at any offset, strings that overlap in either direction, a budget
// that ends the slice inside a run, a fault on the next page's first
// element and an interrupt between two elements.

#include <algorithm>

#include "tests/cpu/block_harness.h"

namespace i386::testing {
namespace {

enum class op_t { movs, stos, lods };

struct run_case_t {
    const char* name;
    op_t op;
    bool wide;  // the block's operand size, else bytes
    uint32_t esi, edi;
    uint32_t bytes;  // the count in bytes; the elements are bytes / size
    bool backward;
    uint32_t budget;
};

// The linear range the cases touch, 2000h-6FFFh.
constexpr uint32_t low = 0x2000, high = 0x7000;

// The reference: element by element on a copy of the range.
struct model_t {
    std::vector<uint8_t> bytes;
    uint32_t esi, edi, ecx, eax;
};

model_t model(const run_case_t& c, unsigned size, const std::vector<uint8_t>& memory, uint32_t eax, uint32_t elements)
{
    model_t m{memory, c.esi, c.edi, c.bytes / size, eax};
    const uint32_t step = c.backward ? uint32_t(0) - size : size;
    for (uint32_t k = 0; k < elements && m.ecx; k++, m.ecx--) {
        uint8_t element[4];
        if (c.op == op_t::stos)
            std::memcpy(element, &m.eax, size);
        else
            std::memcpy(element, &m.bytes[m.esi - low], size);
        if (c.op == op_t::lods)
            std::memcpy(&m.eax, element, size);
        else
            std::memcpy(&m.bytes[m.edi - low], element, size);
        if (c.op != op_t::stos)
            m.esi += step;
        if (c.op != op_t::lods)
            m.edi += step;
    }
    return m;
}

TEST(string_runs, match_single_elements)
{
    const run_case_t cases[] = {
        {"movs ends at the source page's edge", op_t::movs, true, 0x2F00, 0x4800, 0x100, false, 1000},
        {"movs ends at the destination page's edge", op_t::movs, true, 0x2400, 0x4F00, 0x100, false, 1000},
        {"movs across both edges at odd offsets", op_t::movs, true, 0x2F03, 0x4F81, 0x180, false, 1000},
        {"movs bytes across both edges", op_t::movs, false, 0x2F83, 0x4F01, 0x181, false, 1000},
        {"movs backward across both edges", op_t::movs, true, 0x3081, 0x5043, 0x180, true, 1000},
        {"movs backward bytes from a page's first byte", op_t::movs, false, 0x3000, 0x5000, 0x40, true, 1000},
        {"movs into the source ahead replicates", op_t::movs, false, 0x2100, 0x2101, 0x80, false, 1000},
        {"movs words into the source ahead replicate", op_t::movs, true, 0x2100, 0x2102, 0x80, false, 1000},
        {"movs behind the source copies", op_t::movs, true, 0x2103, 0x2100, 0x80, false, 1000},
        {"movs backward into the source ahead replicates", op_t::movs, false, 0x2180, 0x217F, 0x80, true, 1000},
        {"movs backward words into the source ahead", op_t::movs, true, 0x2180, 0x217E, 0x80, true, 1000},
        {"movs backward behind the source copies", op_t::movs, true, 0x2180, 0x2183, 0x80, true, 1000},
        {"movs onto itself", op_t::movs, true, 0x2100, 0x2100, 0x80, false, 1000},
        {"movs stopped by the budget", op_t::movs, true, 0x2F00, 0x4800, 0x200, false, 7},
        {"stos across an edge", op_t::stos, true, 0, 0x4F82, 0x1000, false, 5000},
        {"stos bytes backward across an edge", op_t::stos, false, 0, 0x4010, 0x100, true, 1000},
        {"stos stopped by the budget", op_t::stos, false, 0, 0x4F00, 0x200, false, 0x120},
        {"lods across an edge", op_t::lods, true, 0x2F84, 0, 0x100, false, 1000},
        {"lods backward across an edge", op_t::lods, false, 0x3010, 0, 0x80, true, 1000},
        {"lods stopped by the budget", op_t::lods, true, 0x2F00, 0, 0x200, false, 9},
    };
    for_each_block([&](block_cpu_t& b) {
        for (const run_case_t& c : cases) {
            SCOPED_TRACE(c.name);
            const unsigned size = c.wide ? b.op_bits / 8 : 1;
            std::vector<uint8_t> memory(high - low);
            for (uint32_t i = 0; i < memory.size(); i++)
                memory[i] = uint8_t(i * 7 + i / 251);
            std::copy(memory.begin(), memory.end(), b.at(low));
            b.cpu().regs[ESI] = c.esi;
            b.cpu().regs[EDI] = c.edi;
            b.cpu().regs[ECX] = c.bytes / size;
            b.cpu().regs[EAX] = 0x8C4D2E1F;
            b.cpu().flags_dir = c.backward ? -1 : 1;
            const uint8_t opcode = uint8_t((c.op == op_t::movs ? 0xA4 : c.op == op_t::stos ? 0xAA : 0xAC) + c.wide);
            EXPECT_EQ(b.run({0xF3, opcode}, c.budget), 0u);
            const model_t m = model(c, size, memory, 0x8C4D2E1F, c.budget);
            EXPECT_EQ(b.cpu().regs[ECX], m.ecx);
            EXPECT_EQ(b.cpu().regs[ESI], m.esi);
            EXPECT_EQ(b.cpu().regs[EDI], m.edi);
            EXPECT_EQ(b.cpu().regs[EAX], m.eax);
            // A finished run leaves budget for the HLT behind it.
            EXPECT_EQ(b.cpu().eip, block_cpu_t::code_address + (m.ecx ? 0 : b.length + 1));
            EXPECT_TRUE(std::equal(m.bytes.begin(), m.bytes.end(), b.at(low)));
        }
    });
}

// The run stops on the last element of its page; the next one's page is
// missing, and the fault leaves ESI, EDI and ECX on that element.
TEST(string_runs, fault_on_the_next_pages_first_element)
{
    for (block_id_t id : {block_id_t::a, block_id_t::b, block_id_t::c, block_id_t::d}) {
        SCOPED_TRACE(block_name(id));
        block_cpu_t b(id, space_t::with_holes);
        const uint32_t size = b.op_bits / 8, base = b.addr_bits == 16 ? 0x10000 : 0;
        b.cpu().seg[ES].base = base;
        for (uint8_t opcode : {0xA5, 0xAD}) {
            SCOPED_TRACE(int(opcode));
            // MOVS and LODS read into the missing page at 13000h.
            const uint32_t esi = 0x12F00 - base, edi = 0x11000 - base;
            b.write32(0x12FFC, 0xA1B2C3D4);
            b.write32(0x110FC, 0);
            b.cpu().regs[ESI] = esi;
            b.cpu().regs[EDI] = edi;
            b.cpu().regs[ECX] = 0x400;
            EXPECT_EQ(b.run({0xF3, opcode}, 5000), 1u);
            EXPECT_EQ(b.cpu().pending_vector, 14u);
            EXPECT_EQ(b.cpu().cr[2], 0x13000u);
            const uint32_t done = 0x100 / size;
            EXPECT_EQ(b.cpu().regs[ECX], 0x400 - done);
            EXPECT_EQ(b.cpu().regs[ESI], esi + 0x100);
            EXPECT_EQ(b.cpu().regs[EDI], opcode == 0xA5 ? edi + 0x100 : edi);
            EXPECT_EQ(b.cpu().eip, block_cpu_t::code_address);
            if (opcode == 0xA5)
                EXPECT_EQ(b.read(0x110FC, 32), b.read(0x12FFC, 32));
        }
        // STOS backward from the missing page's neighbour above.
        b.cpu().flags_dir = -1;
        b.cpu().regs[EDI] = 0x14010 - base;
        b.cpu().regs[ECX] = 0x100;
        EXPECT_EQ(b.run({0xF3, 0xAA}, 5000), 1u);
        EXPECT_EQ(b.cpu().cr[2], 0x13FFFu);
        EXPECT_EQ(b.cpu().regs[ECX], 0x100u - 0x11);
        EXPECT_EQ(b.cpu().regs[EDI], 0x13FFF - base);
    }
}

// Between two elements a slice ends and an interrupt comes in; its return
// address is the instruction, which then runs out the count.
TEST(string_runs, interrupt_between_elements)
{
    block_cpu_t b(block_id_t::d);
    b.write(0x20, {0x00, 0x78, 0x00, 0x00});  // vector 8 at 0000:7800h
    b.write(0x7800, {0x43, 0xCF});            // INC BX; IRET
    for (uint32_t i = 0; i < 0x300; i++)
        *b.at(0x2F00 + i) = uint8_t(i * 3);
    b.cpu().regs[ESI] = 0x2F00;
    b.cpu().regs[EDI] = 0x4E80;
    b.cpu().regs[ECX] = 0x300;
    b.cpu().flags_sys |= 0x200;
    EXPECT_EQ(b.run({0xF3, 0xA4}, 0x123), 0u);
    EXPECT_EQ(b.cpu().regs[ECX], 0x300u - 0x123);
    EXPECT_EQ(b.cpu().eip, block_cpu_t::code_address);
    b.machine().interrupts = {0x08};
    b.cpu().intr_line = 0xFF;
    b.cpu().check_interrupts();
    EXPECT_EQ(b.cpu().eip, 0x7800u);
    b.cpu().intr_line = 0;
    b.cpu().execute_inner<0>(0x1000);
    EXPECT_EQ(b.cpu().regs[EBX], 1u);
    EXPECT_EQ(b.cpu().regs[ECX], 0u);
    EXPECT_EQ(b.cpu().eip, block_cpu_t::code_address + b.length + 1);
    EXPECT_TRUE(std::equal(b.at(0x2F00), b.at(0x3200), b.at(0x4E80)));
}

} // namespace
} // namespace i386::testing
