// The data moves in all six blocks, one table of rows: MOV between
// registers, memory, immediates, direct offsets and segment registers,
// LEA, XCHG and NOP, with their widths, lengths and prefixes.

#include "tests/cpu/block_harness.h"

namespace i386::testing {
namespace {

using bytes_t = std::vector<uint8_t>;

// One instruction with its starting state and expected outcome. The test calls setup, then code,
// then check on the same block, so code and check can ask that block for its operand size, address
// size and flatness.
struct move_row_t {
    const char* name;
    // Usually fills the destination with ones or EEh bytes first, so that bytes the instruction
    // must leave alone can be recognised in check.
    std::function<void(block_cpu_t&)> setup;
    std::function<bytes_t(block_cpu_t&)> code;  // after the block's own prefix
    // Runs after the test has confirmed that nothing faulted and that EIP moved by the full
    // length.
    std::function<void(block_cpu_t&)> check;
};

// Offset of the memory operand in most rows. It fits in 16 bits, so the same rows work with either
// address size.
constexpr uint32_t data = 0x2000;

// Encodes the direct offset of A0h to A3h, which follows the opcode without a ModRM byte. Its size
// depends on the address size, not the operand size: 0x2001 becomes 01 20 00 00 with 32-bit
// addresses and 01 20 with 16-bit ones, where the upper half is dropped.
bytes_t offset_bytes(const block_cpu_t& b, uint32_t offset)
{
    return b.by_address(bytes_t{uint8_t(offset), uint8_t(offset >> 8), uint8_t(offset >> 16), uint8_t(offset >> 24)},
                        bytes_t{uint8_t(offset), uint8_t(offset >> 8)});
}

// In by_width the first value is for 32-bit operands and the second for 16-bit ones; by_address
// does the same for the address size. Where both sizes matter the two are nested, as in the LEA
// row: 0x12340008 - 0x10 is 0x1233FFF8, a 16-bit address keeps FFF8h, and a 16-bit operand then
// replaces only the low half of 0xAAAAAAAA, giving 0xAAAAFFF8.
const move_row_t rows[] = {
    {"8A F8 changes only BH",
     [](block_cpu_t& b) {
         // ModRM F8h is 11 111 000: BH receives AL, so 0x44 replaces the 0xCC in bits 8 to 15 of
         // EBX.
         b.cpu().regs[EAX] = 0x11223344;
         b.cpu().regs[EBX] = 0xAABBCCDD;
     },
     [](block_cpu_t&) { return bytes_t{0x8A, 0xF8}; },
     [](block_cpu_t& b) {
         EXPECT_EQ(b.cpu().regs[EBX], 0xAABB44DDu);
         EXPECT_EQ(b.cpu().regs[EAX], 0x11223344u);
     }},
    {"8B C3 copies the operand width", [](block_cpu_t& b) { b.cpu().regs[EBX] = 0x89ABCDEF; b.cpu().regs[EAX] = ~0u; },
     [](block_cpu_t&) { return bytes_t{0x8B, 0xC3}; },
     [](block_cpu_t& b) { EXPECT_EQ(b.cpu().regs[EAX], b.by_width(0x89ABCDEFu, 0xFFFFCDEFu)); }},
    {"88 stores one byte", [](block_cpu_t& b) { b.cpu().regs[ECX] = 0x5A; b.write32(data, 0xEEEEEEEE); },
     [](block_cpu_t& b) { return b.join({{0x88}, b.memory_operand(ECX, data)}); },
     [](block_cpu_t& b) { EXPECT_EQ(b.read32(data), 0xEEEEEE5Au); }},
    {"89 stores the operand width", [](block_cpu_t& b) { b.cpu().regs[EDX] = 0x11223344; b.write32(data, 0xEEEEEEEE); },
     [](block_cpu_t& b) { return b.join({{0x89}, b.memory_operand(EDX, data)}); },
     [](block_cpu_t& b) { EXPECT_EQ(b.read32(data), b.by_width(0x11223344u, 0xEEEE3344u)); }},
    {"8A loads one byte", [](block_cpu_t& b) { b.cpu().regs[EDX] = ~0u; b.write32(data, 0x89ABCDEF); },
     [](block_cpu_t& b) { return b.join({{0x8A}, b.memory_operand(6, data)}); },  // DH
     [](block_cpu_t& b) { EXPECT_EQ(b.cpu().regs[EDX], 0xFFFFEFFFu); }},
    {"8B loads the operand width", [](block_cpu_t& b) { b.cpu().regs[ESI] = ~0u; b.write32(data, 0x89ABCDEF); },
     [](block_cpu_t& b) { return b.join({{0x8B}, b.memory_operand(ESI, data)}); },
     [](block_cpu_t& b) { EXPECT_EQ(b.cpu().regs[ESI], b.by_width(0x89ABCDEFu, 0xFFFFCDEFu)); }},
    {"66h 66h switches back", [](block_cpu_t& b) { b.cpu().regs[EBX] = 0x89ABCDEF; b.cpu().regs[EAX] = ~0u; },
     [](block_cpu_t&) { return bytes_t{0x66, 0x66, 0x8B, 0xC3}; },
     [](block_cpu_t& b) { EXPECT_EQ(b.cpu().regs[EAX], b.by_width(0x89ABCDEFu, 0xFFFFCDEFu)); }},
    {"LOCK and REP are ignored", [](block_cpu_t& b) { b.cpu().regs[EDX] = 0x11223344; },
     [](block_cpu_t& b) { return b.join({{0xF0, 0xF3, 0x89}, b.memory_operand(EDX, data)}); },
     [](block_cpu_t& b) { EXPECT_EQ(b.read(data, b.op_bits), b.cpu().regs[EDX] & b.op_mask()); }},
    {"flat blocks add no ES base", [](block_cpu_t& b) {
         // Places different values at the offset with and without the ES base, so the value loaded
         // tells whether the override added the base.
         b.cpu().seg[ES].base = 0x1000;
         b.write32(data, 0x11111111);
         b.write32(data + 0x1000, 0x22222222);
     },
     [](block_cpu_t& b) { return b.join({{0x26, 0x8B}, b.memory_operand(EAX, data)}); },
     [](block_cpu_t& b) { EXPECT_EQ(b.cpu().regs[EAX] & 0xFFFF, b.flat ? 0x1111u : 0x2222u); }},
    {"A0 loads AL from a direct offset", [](block_cpu_t& b) { b.cpu().regs[EAX] = ~0u; b.write32(data, 0x89ABCDEF); },
     [](block_cpu_t& b) { return b.join({{0xA0}, offset_bytes(b, data + 1)}); },
     [](block_cpu_t& b) { EXPECT_EQ(b.cpu().regs[EAX], 0xFFFFFFCDu); }},
    {"A1 loads eAX", [](block_cpu_t& b) { b.cpu().regs[EAX] = ~0u; b.write32(data, 0x89ABCDEF); },
     [](block_cpu_t& b) { return b.join({{0xA1}, offset_bytes(b, data)}); },
     [](block_cpu_t& b) { EXPECT_EQ(b.cpu().regs[EAX], b.by_width(0x89ABCDEFu, 0xFFFFCDEFu)); }},
    {"A2 stores AL", [](block_cpu_t& b) { b.cpu().regs[EAX] = 0x11223344; b.write32(data, 0xEEEEEEEE); },
     [](block_cpu_t& b) { return b.join({{0xA2}, offset_bytes(b, data)}); },
     [](block_cpu_t& b) { EXPECT_EQ(b.read32(data), 0xEEEEEE44u); }},
    {"A3 stores eAX through the last override", [](block_cpu_t& b) {
         b.cpu().regs[EAX] = 0x11223344;
         // The code carries a DS override (3Eh) followed by an ES override (26h). Only the ES base
         // is nonzero, so the place of the store shows which one took effect.
         b.cpu().seg[ES].base = 0x1000;
         b.write32(data, 0xEEEEEEEE);
         b.write32(data + 0x1000, 0xEEEEEEEE);
     },
     [](block_cpu_t& b) { return b.join({{0x3E, 0x26, 0xA3}, offset_bytes(b, data)}); },
     [](block_cpu_t& b) {
         // Blocks with segment bases must store at 0x3000, which is 0x2000 plus the ES base; flat
         // ones ignore the base and store at 0x2000.
         EXPECT_EQ(b.read32(b.flat ? data : data + 0x1000), b.by_width(0x11223344u, 0xEEEE3344u));
     }},
    {"C6 /0 stores an immediate byte", [](block_cpu_t& b) { b.write32(data, 0xEEEEEEEE); },
     [](block_cpu_t& b) { return b.join({{0xC6}, b.memory_operand(0, data), {0x5A}}); },
     [](block_cpu_t& b) { EXPECT_EQ(b.read32(data), 0xEEEEEE5Au); }},
    {"C7 /0 stores an immediate of the operand width", [](block_cpu_t& b) { b.write32(data, 0xEEEEEEEE); },
     [](block_cpu_t& b) { return b.join({{0xC7}, b.memory_operand(0, data), b.immediate(0x11223344)}); },
     [](block_cpu_t& b) { EXPECT_EQ(b.read32(data), b.by_width(0x11223344u, 0xEEEE3344u)); }},
    {"C7 C7 loads EDI with an immediate", [](block_cpu_t& b) { b.cpu().regs[EDI] = ~0u; },
     [](block_cpu_t& b) { return b.join({{0xC7, 0xC7}, b.immediate(0x11223344)}); },
     [](block_cpu_t& b) { EXPECT_EQ(b.cpu().regs[EDI], b.by_width(0x11223344u, 0xFFFF3344u)); }},
    {"C6 C4 loads AH with an immediate", [](block_cpu_t& b) { b.cpu().regs[EAX] = ~0u; },
     [](block_cpu_t&) { return bytes_t{0xC6, 0xC4, 0x12}; },
     [](block_cpu_t& b) { EXPECT_EQ(b.cpu().regs[EAX], 0xFFFF12FFu); }},
    {"8C D8 zero-extends under o32 and keeps the upper half under o16",
     [](block_cpu_t& b) { b.cpu().seg[DS].selector = 0x23; b.cpu().regs[EAX] = ~0u; },
     [](block_cpu_t&) { return bytes_t{0x8C, 0xD8}; },
     [](block_cpu_t& b) { EXPECT_EQ(b.cpu().regs[EAX], b.by_width(0x23u, 0xFFFF0023u)); }},
    {"8C stores two bytes whatever the operand size",
     [](block_cpu_t& b) { b.cpu().seg[CS].selector = 0x1B; b.write32(data, 0xEEEEEEEE); },
     [](block_cpu_t& b) { return b.join({{0x8C}, b.memory_operand(CS, data)}); },
     [](block_cpu_t& b) { EXPECT_EQ(b.read32(data), 0xEEEE001Bu); }},
    {"8E D8 loads DS from the low half of EAX", [](block_cpu_t& b) { b.cpu().regs[EAX] = 0x12340010; },
     [](block_cpu_t&) { return bytes_t{0x8E, 0xD8}; },
     [](block_cpu_t& b) {
         // The 0x1234 in the upper half of EAX must not reach the selector.
         EXPECT_EQ(b.cpu().seg[DS].selector, 0x10);
         // With protection enabled the base comes from the descriptor and is 0; in real mode it is
         // the selector times 16, so 0x10 gives 0x100.
         EXPECT_EQ(b.cpu().seg[DS].base, b.cpu().cr[0] & 1 ? 0u : 0x100u);
     }},
    {"8E loads ES from memory", [](block_cpu_t& b) { b.write32(data, 0xFFFF0010); },
     [](block_cpu_t& b) { return b.join({{0x8E}, b.memory_operand(ES, data)}); },
     [](block_cpu_t& b) { EXPECT_EQ(b.cpu().seg[ES].selector, 0x10); }},
    {"MOV SS holds an interrupt off for one instruction", [](block_cpu_t& b) { b.cpu().regs[EDX] = 0x10; },
     [](block_cpu_t&) { return bytes_t{0x8E, 0xD2}; },
     [](block_cpu_t& b) {
         EXPECT_EQ(b.cpu().seg[SS].selector, 0x10);
         // The shadow must still be set when the run ends, so that the instruction after the stack
         // segment load, commonly the one loading ESP, cannot be separated from it by an
         // interrupt.
         EXPECT_EQ(b.cpu().int_shadow, 1);
     }},
    {"LEA keeps the address size's sum and the operand size's width",
     [](block_cpu_t& b) { b.cpu().regs[EBX] = 0x12340008; b.cpu().regs[EAX] = 0xAAAAAAAA; },
     [](block_cpu_t& b) { return b.by_address(bytes_t{0x8D, 0x43, 0xF0}, bytes_t{0x8D, 0x47, 0xF0}); },
     [](block_cpu_t& b) { EXPECT_EQ(b.cpu().regs[EAX], b.by_width(b.by_address(0x1233FFF8u, 0xFFF8u), 0xAAAAFFF8u)); }},
    {"a 16-bit sum wraps before the base is added",
     [](block_cpu_t& b) {
         // Adding the displacement 2 to 0xFFFF gives 0x10001 with 32-bit addresses and wraps to
         // 0x0001 with 16-bit ones. Each place holds its own value, so the result names the
         // address that was used.
         b.cpu().regs[EBX] = 0xFFFF;
         b.write32(0x0001, 0x11223344);
         b.write32(0x10001, 0x55667788);
     },
     [](block_cpu_t& b) { return b.by_address(bytes_t{0x8B, 0x43, 0x02}, bytes_t{0x8B, 0x47, 0x02}); },
     [](block_cpu_t& b) {
         // The outer choice is the operand size and the inner one the address size. The 16-bit
         // results have a zero upper half because EAX is not set up here and starts at zero.
         EXPECT_EQ(b.cpu().regs[EAX], b.by_width(b.by_address(0x55667788u, 0x11223344u), b.by_address(0x7788u, 0x3344u)));
     }},
    {"an operand at offset FFFFh runs on past it", [](block_cpu_t& b) {
         // Only the address sum wraps at 64 KB, not the bytes of the operand: the bytes after the
         // first come from 0x10000 onward even with 16-bit addresses, and no fault is raised.
         b.cpu().regs[EBX] = 0xFFFF;
         b.write32(0xFFFF, 0x11223344);
     },
     [](block_cpu_t& b) { return b.by_address(bytes_t{0x8B, 0x03}, bytes_t{0x8B, 0x07}); },
     [](block_cpu_t& b) { EXPECT_EQ(b.cpu().regs[EAX], b.by_width(0x11223344u, 0x3344u)); }},
    {"87 exchanges a register with memory",
     [](block_cpu_t& b) { b.cpu().regs[EDX] = 0x11223344; b.write32(data, 0x55667788); },
     [](block_cpu_t& b) { return b.join({{0x87}, b.memory_operand(EDX, data)}); },
     [](block_cpu_t& b) {
         // With 16-bit operands only the low halves trade places: EDX keeps its 0x1122 and memory
         // its 0x5566.
         EXPECT_EQ(b.cpu().regs[EDX], b.by_width(0x55667788u, 0x11227788u));
         EXPECT_EQ(b.read32(data), b.by_width(0x11223344u, 0x55663344u));
     }},
    {"86 E0 exchanges AL and AH", [](block_cpu_t& b) { b.cpu().regs[EAX] = 0x11223344; },
     [](block_cpu_t&) { return bytes_t{0x86, 0xE0}; },
     [](block_cpu_t& b) { EXPECT_EQ(b.cpu().regs[EAX], 0x11224433u); }},
    {"93 exchanges eAX and eBX", [](block_cpu_t& b) { b.cpu().regs[EAX] = 0x11223344; b.cpu().regs[EBX] = 0x55667788; },
     [](block_cpu_t&) { return bytes_t{0x93}; },
     [](block_cpu_t& b) {
         // The one-byte form follows the same width rule, so each register keeps its upper half
         // with 16-bit operands.
         EXPECT_EQ(b.cpu().regs[EAX], b.by_width(0x55667788u, 0x11227788u));
         EXPECT_EQ(b.cpu().regs[EBX], b.by_width(0x11223344u, 0x55663344u));
     }},
    {"90 changes nothing", [](block_cpu_t&) {}, [](block_cpu_t&) { return bytes_t{0x90}; },
     [](block_cpu_t& b) { EXPECT_EQ(b.cpu().regs[EAX], 0u); }},
};

TEST(moves, every_row_in_every_block)
{
    for (const move_row_t& row : rows) {
        SCOPED_TRACE(row.name);
        // The row for 90h expects EAX to be zero without setting it, so the lambda relies on
        // receiving a block with cleared registers, free of what earlier rows left behind.
        for_each_block([&](block_cpu_t& b) {
            row.setup(b);
            // A result of 0 means that no fault was raised; the pending vector is printed to
            // identify one that was.
            EXPECT_EQ(b.run(row.code(b)), 0u) << "pending " << b.cpu().pending_vector;
            // The length includes the block's own prefix, so a wrongly decoded displacement or
            // immediate shows here even when the data comes out right.
            EXPECT_EQ(b.cpu().eip, block_cpu_t::code_address + b.length);
            row.check(b);
        });
    }
}

// Refused loads leave the segment register, the general registers and EIP
// as they were; CS is never a destination.
TEST(moves, refused_segment_loads)
{
    // The first three rows are invalid encodings and raise #UD (6) in both modes. ModRM C8h names
    // CS as the destination, while F0h and F8h carry reg values 6 and 7, for which no segment
    // register exists. The others are valid encodings refused with #GP (13) because of the
    // selector in EAX.
    const struct {
        const char* name;
        bytes_t code;
        // The low half of eax is the selector to load. For a #GP the error code is that selector
        // without its privilege bits, so 0x18 and 0x40 come back unchanged and the null selector
        // gives 0.
        uint32_t eax, vector, error;
        // Set for the rows that depend on descriptor checks. Real mode consults no descriptor
        // table, so the same loads would succeed there.
        bool protected_only;
    } rows[] = {
        {"MOV CS", {0x8E, 0xC8}, 0x10, 6, 0, false},
        {"8Eh /6", {0x8E, 0xF0}, 0x10, 6, 0, false},
        {"8Ch /7", {0x8C, 0xF8}, 0x10, 6, 0, false},
        {"MOV SS, null", {0x8E, 0xD0}, 0, 13, 0, true},
        {"MOV SS, DPL 3", {0x8E, 0xD0}, 0x18, 13, 0x18, true},
        {"MOV DS, beyond the table", {0x8E, 0xD8}, 0x40, 13, 0x40, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        for_each_block([&](block_cpu_t& b) {
            // Returning leaves the lambda only, so the row still runs in the remaining blocks.
            if (row.protected_only && !(b.cpu().cr[0] & 1))
                return;
            b.cpu().regs[EAX] = row.eax;
            // Copies the whole segment caches, so the comparisons below would also catch a refused
            // load that kept the selector but altered the cached descriptor.
            const segment_cache_t ss = b.cpu().seg[SS], ds = b.cpu().seg[DS];
            EXPECT_EQ(b.run(row.code), 1u);
            EXPECT_EQ(b.cpu().pending_vector, row.vector);
            EXPECT_EQ(b.cpu().pending_error, row.error);
            // EIP must point at the start of the instruction, prefix included, so that a handler
            // could restart it.
            EXPECT_EQ(b.cpu().eip, block_cpu_t::code_address);
            EXPECT_EQ(b.cpu().seg[SS], ss);
            EXPECT_EQ(b.cpu().seg[DS], ds);
            EXPECT_EQ(b.cpu().regs[EAX], row.eax);
        });
    }
}

} // namespace
} // namespace i386::testing
