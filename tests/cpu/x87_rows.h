#pragma once

// One x87 instruction in every handler block: the register stack, the
// status and control words and a memory operand at 2000h before and after.

#include <bit>
#include <cstring>
#include <optional>
#include <vector>

#include "tests/cpu/block_harness.h"

namespace i386::testing {

constexpr uint64_t bits(double value) { return std::bit_cast<uint64_t>(value); }

inline constexpr uint32_t x87_data = 0x2000;

struct x87_row_t {
    const char* name;
    std::vector<uint8_t> code;  // the escape byte, and the ModRM byte of a register form
    int reg;                    // the reg field of a memory form at 2000h, or -1
    std::vector<uint64_t> before;  // ST(0) first; TOP = 8 - count
    std::vector<uint64_t> after;
    uint16_t sw_after;             // the guest's status word, TOP included
    std::vector<uint8_t> memory = {};
    std::vector<uint8_t> memory_after = {};
    uint16_t cw = 0x037F;
    uint16_t sw = 0;               // without TOP
    int valid_after = -1;          // physical mask; -1: the slots of `after`
    uint8_t flags_after = 0xFF;    // ZF PF CF of EFLAGS, FFh unchecked
    uint8_t flags = 0;             // the arithmetic-flags byte before
    int valid = -1;                // physical mask before; -1: the slots of `before`
};

inline std::vector<uint8_t> le(uint64_t value, unsigned bytes)
{
    std::vector<uint8_t> out(bytes);
    for (unsigned i = 0; i < bytes; i++)
        out[i] = uint8_t(i < 8 ? value >> (8 * i) : 0);
    return out;
}

inline void load_stack(i386_t& cpu, const std::vector<uint64_t>& values)
{
    cpu.fpu_top = uint8_t((8 - values.size()) & 7);
    cpu.fpu_valid = 0;
    for (size_t i = 0; i < values.size(); i++) {
        const unsigned slot = (cpu.fpu_top + i) & 7;
        cpu.fpu_st[slot] = std::bit_cast<double>(values[i]);
        cpu.fpu_valid |= uint8_t(1u << slot);
    }
}

inline void run_x87_row(block_cpu_t& b, const x87_row_t& row)
{
    SCOPED_TRACE(row.name);
    i386_t& cpu = b.cpu();
    cpu.fpu_cw = row.cw;
    cpu.fpu_sw = row.sw;
    cpu.flags_arith = row.flags | 0x02;
    load_stack(cpu, row.before);
    if (row.valid >= 0)
        cpu.fpu_valid = uint8_t(row.valid);
    std::memset(b.at(x87_data), 0xEE, 16);
    if (!row.memory.empty())
        std::memcpy(b.at(x87_data), row.memory.data(), row.memory.size());
    const std::vector<uint8_t> code =
        row.reg < 0 ? row.code : block_cpu_t::join({row.code, b.memory_operand(unsigned(row.reg), x87_data)});
    ASSERT_EQ(b.run(code), 0u);
    EXPECT_EQ(cpu.eip, block_cpu_t::code_address + b.length);
    const unsigned top = (8 - row.after.size()) & 7;
    EXPECT_EQ(uint16_t(cpu.fpu_sw | (cpu.fpu_top & 7) << 11), row.sw_after);
    EXPECT_EQ(cpu.fpu_top, top);
    for (size_t i = 0; i < row.after.size(); i++)
        EXPECT_EQ(bits(cpu.fpu_st[(top + i) & 7]), row.after[i]) << "ST(" << i << ")";
    uint8_t valid = 0;
    for (size_t i = 0; i < row.after.size(); i++)
        valid |= uint8_t(1u << ((top + i) & 7));
    EXPECT_EQ(cpu.fpu_valid, row.valid_after < 0 ? valid : row.valid_after);
    if (!row.memory_after.empty())
        EXPECT_EQ(std::vector<uint8_t>(b.at(x87_data), b.at(x87_data) + row.memory_after.size()), row.memory_after);
    if (row.flags_after != 0xFF) {
        EXPECT_EQ(cpu.get_eflags() & 0x8D5, row.flags_after);
    }
}

} // namespace i386::testing
