// The memory forms of the eight operations and of the groups 80h-83h in
// all six blocks: the edge cases on RAM, across a page end and on a device
// page; what each access kind asks of a device; and faults, which restart
// the instruction with nothing changed.

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <random>

#include "tests/cpu/alu_cases.h"
#include "tests/cpu/block_harness.h"

namespace i386::testing {
namespace {

using access_t = probe_device_t::access_t;

constexpr uint32_t ram_operand = 0x2100;
constexpr uint32_t device_page = 0x6000;  // physical = linear in the committed blocks

uint32_t width_bits(uint32_t value, unsigned bits) { return value & alu::width_mask<32> >> (32 - bits); }

// The device page of a paged block, backed by a probe device.
void map_device(block_cpu_t& b, probe_device_t& probe)
{
    b.cpu().map_mmio(device_page, 0x1000, probe.bind(b.cpu()), 0);
    b.cpu().flush_tlb();
}

// Where a row's memory operand lies.
enum class place_t { ram, crossing, device };

struct placed_t {
    uint32_t linear;
    std::function<uint32_t(unsigned)> read;
    std::function<void(uint32_t, unsigned)> write;
};

placed_t place(block_cpu_t& b, probe_device_t& probe, place_t where)
{
    if (where == place_t::device) {
        constexpr uint32_t offset = 0x800;
        return {device_page + offset,
                [&probe](unsigned n) {
                    uint32_t v = 0;
                    std::memcpy(&v, probe.memory + offset, n / 8);
                    return v;
                },
                [&probe](uint32_t v, unsigned n) { std::memcpy(probe.memory + offset, &v, n / 8); }};
    }
    // A crossing operand starts on the page's last byte.
    const uint32_t linear = where == place_t::crossing ? 0x2FFF : ram_operand;
    return {linear, [&b, linear](unsigned n) { return b.read(linear, n); },
            [&b, linear](uint32_t v, unsigned n) { std::memcpy(b.at(linear), &v, n / 8); }};
}

// Every edge case whose width the block has, with the memory operand as
// destination (+0/+1, and 80h/81h with the source as immediate) and as
// source (+2/+3); SUB's rows also as CMP.
TEST(alu_memory, edge_cases_as_memory_operands_in_every_block)
{
    for (place_t where : {place_t::ram, place_t::crossing, place_t::device})
        for_each_block([&](block_cpu_t& b) {
            if (where == place_t::device && b.flat)
                return;
            SCOPED_TRACE(where == place_t::ram ? "RAM" : where == place_t::crossing ? "crossing" : "device");
            probe_device_t probe;
            if (!b.flat)
                map_device(b, probe);
            i386_t& cpu = b.cpu();
            for (const flag_case_t& c : flag_cases) {
                if (c.bits != 8 && c.bits != b.op_bits)
                    continue;
                for (unsigned kind : {unsigned(c.op), 7u}) {
                    if (kind == 7 && c.op != op_t::sub)
                        continue;
                    SCOPED_TRACE(::testing::Message() << "operation " << kind << " bits " << c.bits << std::hex
                                                      << " d " << c.d << " s " << c.s);
                    const bool writes = kind != 7;
                    const uint8_t wide = c.bits == 8 ? 0 : 1;
                    const placed_t operand = place(b, probe, where);
                    const uint32_t ecx = 0xA5A5A5A5;
                    const auto check = [&](const std::vector<uint8_t>& code, uint32_t memory, uint32_t reg) {
                        cpu.flags_arith = c.flags_in;
                        cpu.flags_of = 1;
                        ASSERT_EQ(b.run(code), 0u);
                        EXPECT_EQ(operand.read(c.bits), memory);
                        EXPECT_EQ(cpu.regs[ECX], reg);
                        EXPECT_EQ(cpu.flags_arith, c.arith);
                        EXPECT_EQ(cpu.flags_of, c.of);
                        EXPECT_EQ(cpu.eip, block_cpu_t::code_address + b.length);
                    };
                    const uint32_t result = writes ? c.r : c.d;
                    const uint8_t base = uint8_t(kind * 8);

                    operand.write(c.d, c.bits);
                    cpu.regs[ECX] = (ecx & ~width_bits(~0u, c.bits)) | c.s;
                    check(b.join({{uint8_t(base + wide)}, b.memory_operand(ECX, operand.linear)}), result,
                          cpu.regs[ECX]);

                    operand.write(c.s, c.bits);
                    cpu.regs[ECX] = (ecx & ~width_bits(~0u, c.bits)) | c.d;
                    check(b.join({{uint8_t(base + 2 + wide)}, b.memory_operand(ECX, operand.linear)}), c.s,
                          (ecx & ~width_bits(~0u, c.bits)) | result);

                    operand.write(c.d, c.bits);
                    cpu.regs[ECX] = ecx;
                    const std::vector<uint8_t> immediate =
                        c.bits == 8 ? std::vector<uint8_t>{uint8_t(c.s)} : b.immediate(c.s);
                    check(b.join({{uint8_t(0x80 + wide)}, b.memory_operand(kind, operand.linear), immediate}),
                          result, ecx);
                    // 83h: a source that is its low byte sign-extended.
                    if (wide && c.s == uint32_t(int32_t(int8_t(c.s))) % (1ull << c.bits)) {
                        operand.write(c.d, c.bits);
                        check(b.join({{0x83}, b.memory_operand(kind, operand.linear), {uint8_t(c.s)}}), result,
                              ecx);
                    }
                }
            }
        });
}

// Random operations give the same result and flag bytes, AF included, in
// every block of an operand width, and in every block at 8 bits.
TEST(alu_memory, random_cases_agree_across_blocks_of_a_width)
{
    struct outcome_t {
        uint32_t value;
        uint8_t arith, of;
        bool operator==(const outcome_t&) const = default;
    };
    std::map<unsigned, std::vector<outcome_t>> by_width;
    for_each_block([&](block_cpu_t& b) {
        std::mt19937 rng(30);
        for (unsigned wide : {0u, 1u}) {
            const unsigned bits = wide ? b.op_bits : 8;
            std::vector<outcome_t> outcomes;
            for (unsigned i = 0; i < 200; i++) {
                const unsigned kind = rng() % 8;
                const uint32_t d = rng(), s = rng();
                b.write32(ram_operand, d);
                b.cpu().regs[ECX] = s;
                b.cpu().flags_arith = uint8_t((rng() & 0xD5) | 0x02);
                ASSERT_EQ(b.run(b.join({{uint8_t(kind * 8 + wide)}, b.memory_operand(ECX, ram_operand)})), 0u);
                outcomes.push_back({b.read(ram_operand, bits), b.cpu().flags_arith, b.cpu().flags_of});
            }
            const auto [first, inserted] = by_width.emplace(bits, outcomes);
            if (!inserted)
                EXPECT_TRUE(first->second == outcomes) << bits << "-bit outcomes differ";
        }
    });
    EXPECT_EQ(by_width.size(), 3u);
}

// A read-modify-write makes one read and one write, also when the value
// stays (OR 0, AND all ones); CMP and the register destinations one read.
TEST(alu_memory, each_access_kind_asks_the_device_once_or_twice)
{
    for_each_block([](block_cpu_t& b) {
        if (b.flat)
            return;
        probe_device_t probe;
        map_device(b, probe);
        const uint32_t at = device_page + 0x10;
        const unsigned bits = b.op_bits;
        struct row_t {
            std::vector<uint8_t> code;
            unsigned width;
            bool writes;
        };
        const row_t rows[] = {
            {b.join({{0x09}, b.memory_operand(EBX, at)}), bits, true},           // OR r/m, EBX = 0
            {b.join({{0x81}, b.memory_operand(4, at), b.immediate(~0u)}), bits, true},  // AND all ones
            {b.join({{0x80}, b.memory_operand(2, at), {0x00}}), 8, true},        // ADC r/m8, 0
            {b.join({{0x39}, b.memory_operand(EBX, at)}), bits, false},          // CMP r/m, r
            {b.join({{0x83}, b.memory_operand(7, at), {0x01}}), bits, false},    // CMP r/m, imm8
            {b.join({{0x3A}, b.memory_operand(EBX, at)}), 8, false},             // CMP r8, r/m8
            {b.join({{0x2B}, b.memory_operand(EBX, at)}), bits, false},          // SUB r, r/m
        };
        for (const row_t& row : rows) {
            SCOPED_TRACE(::testing::Message() << std::hex << "opcode " << unsigned(row.code[0]));
            probe.accesses.clear();
            b.cpu().regs[EBX] = 0;
            b.cpu().flags_arith = 0x02;
            ASSERT_EQ(b.run(row.code), 0u);
            std::vector<access_t> expected = {{"read", row.width, at, probe.accesses.front().value}};
            if (row.writes)
                expected.push_back({"write", row.width, at, probe.accesses.front().value});
            EXPECT_EQ(probe.accesses, expected);
        }
    });
}

// The instruction (with the block's prefix) at `linear`, then HLT; one
// instruction's run.
uint32_t run_at(block_cpu_t& b, uint32_t linear, const std::vector<uint8_t>& bytes, uint32_t code_base = 0)
{
    const std::vector<uint8_t> code = b.join({b.prefix(), bytes, {0xF4}});
    std::copy(code.begin(), code.end(), b.at(linear));
    b.length = uint32_t(code.size() - 1);
    b.cpu().eip = linear - code_base;
    b.cpu().pending_vector = b.cpu().pending_error = 0;
    return b.cpu().run(1);
}

// 16-bit addresses reach the pages at 10000h and above through DS, whose
// base then stands at 10000h: the operands' low 16 bits are their offsets.
void reach_the_holes(block_cpu_t& b)
{
    if (b.addr_bits == 16)
        b.cpu().seg[DS].base = 0x10000;
}

// Paged blocks on a space with holes: 13000h missing, 14000h the refusing
// device. Each fault leaves registers, flags and memory as they were, with
// EIP on the instruction.
TEST(alu_memory, faults_restart_with_nothing_changed)
{
    for (block_id_t id : {block_id_t::a, block_id_t::b, block_id_t::c, block_id_t::d}) {
        SCOPED_TRACE(block_name(id));
        block_cpu_t b(id, space_t::with_holes);
        i386_t& cpu = b.cpu();
        reach_the_holes(b);
        // The device takes the first access of an instruction and refuses
        // the second with #GP(0), while `refuse` holds.
        probe_device_t device;
        bool refuse = true;
        device.thrower = [&] {
            if (refuse && device.accesses.size() == 1)
                throw i386_exception_t{13, 0};
        };
        cpu.map_mmio(0x400000, 0x1000, device.bind(cpu), 1);
        b.page_tables().map(0x14000, 0x400000);
        cpu.flush_tlb();
        const auto expect_fault = [&](uint32_t vector, uint32_t start) {
            EXPECT_EQ(cpu.pending_vector, vector);
            EXPECT_EQ(cpu.eip, start);
            EXPECT_EQ(cpu.flags_arith, 0x13);
            EXPECT_EQ(cpu.flags_of, 1);
            EXPECT_EQ(cpu.regs[EBX], 0x01010101u);
        };
        const auto reset = [&] {
            cpu.flags_arith = 0x13;
            cpu.flags_of = 1;
            cpu.regs[EBX] = 0x01010101;
            device.accesses.clear();
        };

        // Read faults: the operand's page is missing.
        for (const std::vector<uint8_t>& code :
             {b.join({{0x11}, b.memory_operand(EBX, 0x13000)}), b.join({{0x13}, b.memory_operand(EBX, 0x13000)}),
              b.join({{0x38}, b.memory_operand(EBX, 0x13000)}),
              b.join({{0x81}, b.memory_operand(3, 0x13000), b.immediate(1)})}) {
            reset();
            EXPECT_EQ(b.run(code), 1u);
            expect_fault(14, block_cpu_t::code_address);
            EXPECT_EQ(cpu.cr[2], 0x13000u);
        }

        // The device refuses the write of ADC [14010h], EBX: the carry stays
        // for the rerun.
        reset();
        EXPECT_EQ(b.run(b.join({{0x11}, b.memory_operand(EBX, 0x14010)})), 1u);
        expect_fault(13, block_cpu_t::code_address);
        ASSERT_EQ(device.accesses.size(), 1u);
        EXPECT_EQ(device.accesses[0].function, "read");

        // The immediate lies on the missing page: the device is not asked.
        const std::vector<uint8_t> group = b.join({{0x81}, b.memory_operand(0, 0x14010)});
        const uint32_t start = 0x13000 - uint32_t(b.prefix().size() + group.size()) - 1;
        reset();
        const uint32_t code_base = id == block_id_t::d ? 0x10000 : 0;
        cpu.seg[CS].base = code_base;
        EXPECT_EQ(run_at(b, start, b.join({group, b.immediate(1)}), code_base), 1u);
        expect_fault(14, start - code_base);
        cpu.seg[CS].base = 0;
        EXPECT_EQ(cpu.cr[2], 0x13000u);
        EXPECT_TRUE(device.accesses.empty());

        // Once the device takes it, the instruction completes.
        refuse = false;
        reset();
        cpu.regs[EBX] = 0;
        EXPECT_EQ(b.run(b.join({{0x11}, b.memory_operand(EBX, 0x14010)})), 0u);
        EXPECT_EQ(cpu.flags_arith, 0x02);  // 0 + 0 + CF
        ASSERT_EQ(device.accesses.size(), 2u);
        EXPECT_EQ(device.accesses[1].function, "write");
        EXPECT_EQ(device.accesses[1].value, 1u);
    }
}

// Operands at the end of a RAM page before a device page: within the page
// they stay on RAM, across it the device gets the bytes on its page; at the
// end of a device page the device gets the access whole.
TEST(alu_memory, page_end_thresholds)
{
    for (block_id_t id : {block_id_t::a, block_id_t::b, block_id_t::c, block_id_t::d}) {
        SCOPED_TRACE(block_name(id));
        block_cpu_t b(id, space_t::with_holes);
        reach_the_holes(b);
        probe_device_t probe;
        b.cpu().map_mmio(0x400000, 0x2000, probe.bind(b.cpu()), 1);
        b.page_tables().map(0x15000, 0x15000);
        b.page_tables().map(0x16000, 0x400000);
        b.page_tables().map(0x17000, 0x401000);
        b.cpu().flush_tlb();
        const unsigned bits = b.op_bits;
        const uint32_t last_inside = 0x16000 - bits / 8, first_across = last_inside + 1;
        for (uint32_t linear : {last_inside, first_across}) {
            SCOPED_TRACE(::testing::Message() << std::hex << linear);
            probe.accesses.clear();
            EXPECT_EQ(b.run(b.join({{0x01}, b.memory_operand(EBX, linear)})), 0u);
            EXPECT_EQ(probe.accesses.empty(), linear == last_inside);
        }
        // A dword (word) at FFEh of the device page goes whole to it.
        probe.accesses.clear();
        EXPECT_EQ(b.run(b.join({{0x01}, b.memory_operand(EBX, 0x16FFE)})), 0u);
        ASSERT_EQ(probe.accesses.size(), 2u);
        EXPECT_EQ(probe.accesses[0].function, "read");
        EXPECT_EQ(probe.accesses[0].width, bits);
        EXPECT_EQ(probe.accesses[0].address, 0x400FFEu);
        EXPECT_EQ(probe.accesses[1].function, "write");
        EXPECT_EQ(probe.accesses[1].address, 0x400FFEu);
    }
}

// Instruction lengths, also when the immediate reaches the next code page.
TEST(alu_memory, lengths)
{
    for_each_block([](block_cpu_t& b) {
        const unsigned imm = b.op_bits / 8;
        const uint32_t prefix = uint32_t(b.prefix().size());
        b.cpu().regs[EAX] = 0;
        struct row_t {
            uint32_t linear;
            std::vector<uint8_t> code;
            uint32_t length;
        };
        std::vector<row_t> rows = {
            {0x1FFE - prefix, b.join({{0x05}, b.immediate(1)}), 1 + imm},
            {0x1FFF - prefix, b.join({{0x05}, b.immediate(1)}), 1 + imm},
            {0x1FFD - prefix, {0x83, 0xC0, 0x01}, 3},
            {0x1FFE - prefix, {0x80, 0xC0, 0x01}, 3},
            {0x1FFF - prefix, {0x3C, 0x01}, 2},
        };
        if (b.addr_bits == 32)  // SIB byte, disp32 and immediate
            rows.push_back({0x1000, b.join({{0x81, 0x84, 0x20, 0x00, 0x30, 0x00, 0x00}, b.immediate(1)}), 7 + imm});
        else  // [SI+disp16] and immediate
            rows.push_back({0x1000, b.join({{0x81, 0x84, 0x00, 0x30}, b.immediate(1)}), 4 + imm});
        for (const row_t& row : rows) {
            SCOPED_TRACE(::testing::Message() << std::hex << row.linear << " opcode " << unsigned(row.code[0]));
            b.cpu().regs[ESI] = 0;
            EXPECT_EQ(run_at(b, row.linear, row.code), 0u);
            EXPECT_EQ(b.cpu().eip, row.linear + prefix + row.length);
        }
    });
}

} // namespace
} // namespace i386::testing
