#pragma once

// x87 instructions that fault part-way, on the space with holes: the fault
// recorded, EIP on the first prefix, the x87 state as it was, and of a
// store only the parts before the fault written. The paged blocks run them
// in cpu.x87_memory, the flat ones on the host reservation in
// cpu.x87_flat_fault.

#include <bit>

#include "cpu/x87_convert.h"
#include "cpu/x87_rounding.h"
#include "tests/cpu/x87_rows.h"

namespace i386::testing {

struct x87_fault_row_t {
    const char* name;
    std::vector<uint8_t> code;  // escape byte
    unsigned reg;
    uint32_t linear;       // E/F write at `linear` - 1000h: their page 12000h is read-only
    uint32_t paged_cr2;    // the crossing record reports the last part's fault
    uint32_t flat_cr2;
    uint32_t written;      // bytes of ST(0)'s image at the address that stand after the fault
    bool store;
};

inline const x87_fault_row_t x87_fault_rows[] = {
    {"FLD m64, the high half on a missing page", {0xDD}, 0, 0x12FFC, 0x13000, 0x13000, 0, false},
    {"FADD m64, the high half on a missing page", {0xDC}, 0, 0x12FFC, 0x13000, 0x13000, 0, false},
    {"FLD m80, the third part on a missing page", {0xDB}, 5, 0x12FF8, 0x13001, 0x13000, 0, false},
    {"FLD m80, the second part crossing to a missing page", {0xDB}, 5, 0x12FFA, 0x13000, 0x13000, 0, false},
    {"FLDCW across to a missing page", {0xD9}, 5, 0x12FFF, 0x13000, 0x13000, 0, false},
    {"FNSAVE reaching a missing page", {0xDD}, 6, 0x12FC0, 0x13000, 0x12000, 0, true},
    {"FSTP m64, the high half faulting", {0xDD}, 3, 0x12FFC, 0x13000, 0x12000, 4, true},
    {"FSTP m80, the third part faulting", {0xDB}, 7, 0x12FF8, 0x13001, 0x12000, 8, true},
    {"FISTP m64, the high half faulting", {0xDF}, 7, 0x12FFC, 0x13000, 0x12000, 4, true},
};

inline void run_x87_fault_rows(block_id_t id)
{
    SCOPED_TRACE(block_name(id));
    for (const x87_fault_row_t& row : x87_fault_rows) {
        SCOPED_TRACE(row.name);
        block_cpu_t b(id, space_t::with_holes);
        i386_t& cpu = b.cpu();
        const uint32_t linear = b.flat && row.store ? row.linear - 0x1000 : row.linear;
        if (row.written)
            std::memset(b.at(linear - 4), 0xEE, 4 + row.written);
        load_stack(cpu, {0x400921FB54442D18, bits(2.0)});
        cpu.fpu_sw = 0x0200;
        cpu.fpu_cw = 0x027F;
        const std::vector<uint8_t> code = block_cpu_t::join({row.code, b.memory_operand(row.reg, linear)});
        const uint32_t host = host_float_control();
        EXPECT_EQ(b.run(code), 1u);
        EXPECT_EQ(host_float_control(), host);  // the host-fault resume included
        EXPECT_EQ(cpu.pending_vector, 14u);
        EXPECT_EQ(cpu.cr[2], b.flat ? row.flat_cr2 : row.paged_cr2);
        EXPECT_EQ(cpu.eip, block_cpu_t::code_address);
        EXPECT_EQ(cpu.fpu_top, 6);
        EXPECT_EQ(cpu.fpu_valid, 0xC0);
        EXPECT_EQ(cpu.fpu_sw, 0x0200);
        EXPECT_EQ(bits(cpu.fpu_st[6]), 0x400921FB54442D18u);
        EXPECT_EQ(cpu.fpu_cw, 0x027F);
        uint8_t image[10];
        if (row.reg == 7 && row.code[0] == 0xDB) {
            const f80_t value = f80_t::from_double(cpu.fpu_st[6]);
            std::memcpy(image, &value.significand, 8);
            std::memcpy(image + 8, &value.sign_exponent, 2);
        } else {
            const uint64_t value = row.code[0] == 0xDF ? 3 : 0x400921FB54442D18;
            std::memcpy(image, &value, 8);
        }
        for (uint32_t i = 0; i < row.written; i++)
            EXPECT_EQ(*b.at(linear + i), image[i]) << "byte " << i;
        if (row.written)
            EXPECT_EQ(*b.at(linear - 1), 0xEE);
    }
}

} // namespace i386::testing
