#pragma once

// Moves that fault, on the space with holes: the fault recorded, EIP on
// the first prefix, and nothing changed that the restarted instruction
// would read again. The paged blocks run them in cpu.moves_restart, the
// flat ones on the host reservation in cpu.flat_moves_restart.

#include <vector>

#include "tests/cpu/block_harness.h"

namespace i386::testing {

struct restart_row_t {
    const char* name;
    // The instruction after the block's prefix; where the bytes reach a
    // missing code page, only those before it.
    std::vector<uint8_t> (*code)(block_cpu_t& b);
    bool at_page_end;  // the code ends at the missing code page
    uint8_t cpl;
    uint32_t cr2, paged_error, flat_error;
    // What must stand after the fault.
    void (*check)(block_cpu_t& b);
};

inline constexpr uint32_t missing_data = 0x13010;
inline constexpr uint32_t read_only_data = 0x12010;
inline constexpr uint32_t code_page_end = 0x3000;  // the page after it is missing

// EDX and the data words before each row.
inline constexpr uint32_t present_data = 0x11000;

inline void restart_setup(block_cpu_t& b)
{
    b.cpu().regs[EDX] = 0x11223344;
    b.write32(present_data, 0xEEEEEEEE);
    if (b.flat) {
        ASSERT_TRUE(b.cpu().free_linear_memory(code_page_end, 0x1000));
    } else {
        b.page_tables().map(code_page_end, code_page_end, 0);
        b.cpu().flush_tlb();
    }
}

inline void edx_unchanged(block_cpu_t& b) { EXPECT_EQ(b.cpu().regs[EDX], 0x11223344u); }
inline void data_unchanged(block_cpu_t& b)
{
    EXPECT_EQ(b.read32(present_data), 0xEEEEEEEEu);
    edx_unchanged(b);
}

// The first `count` bytes.
inline std::vector<uint8_t> first_bytes(std::vector<uint8_t> bytes, size_t count)
{
    bytes.resize(count);
    return bytes;
}

inline const restart_row_t restart_rows[] = {
    {"load from a missing page",
     [](block_cpu_t& b) { return b.join({{0x3E, 0x8B}, b.memory_operand(EDX, missing_data)}); }, false, 0,
     missing_data, 0, 0, edx_unchanged},
    {"store to a missing page",
     [](block_cpu_t& b) { return b.join({{0x89}, b.memory_operand(EDX, missing_data)}); }, false, 0, missing_data,
     2, 2, edx_unchanged},
    {"load at CPL 3", [](block_cpu_t& b) { return b.join({{0x8A}, b.memory_operand(EDX, missing_data)}); }, false,
     3, missing_data, 4, 4, edx_unchanged},
    {"store at CPL 3",
     [](block_cpu_t& b) { return b.join({{0xC7}, b.memory_operand(0, missing_data), b.immediate(5)}); }, false, 3,
     missing_data, 6, 6, edx_unchanged},
    {"exchange with a missing page reports the read",
     [](block_cpu_t& b) { return b.join({{0x87}, b.memory_operand(EDX, missing_data)}); }, false, 0, missing_data,
     0, 0, edx_unchanged},
    // The code fetch's fault: 10h in A-D; E/F read the code as data.
    {"a displacement on a missing code page",
     [](block_cpu_t& b) { return b.join({{0x8B}, first_bytes(b.memory_operand(EDX, present_data), 2)}); }, true, 0,
     code_page_end, 0x10, 0, edx_unchanged},
    {"an immediate on a missing code page",
     [](block_cpu_t& b) { return b.join({{0xC7}, b.memory_operand(0, present_data), {0x55}}); }, true, 0, code_page_end,
     0x10, 0, data_unchanged},
};

// Runs every row in block `id`.
inline void run_restart_rows(block_id_t id)
{
    SCOPED_TRACE(block_name(id));
    for (const restart_row_t& row : restart_rows) {
        SCOPED_TRACE(row.name);
        block_cpu_t b(id, space_t::with_holes);
        restart_setup(b);
        if (::testing::Test::HasFatalFailure())
            return;
        const std::vector<uint8_t> code = row.code(b);
        const uint32_t address =
            row.at_page_end ? code_page_end - uint32_t(b.prefix().size() + code.size()) : block_cpu_t::code_address;
        b.cpu().cpl = row.cpl;
        EXPECT_EQ(b.run_at(address, code), 1u);
        EXPECT_EQ(b.cpu().pending_vector, 14u);
        EXPECT_EQ(b.cpu().pending_error, b.flat ? row.flat_error : row.paged_error);
        EXPECT_EQ(b.cpu().cr[2], row.cr2);
        EXPECT_EQ(b.cpu().eip, address);
        row.check(b);
    }
}

} // namespace i386::testing
