// Pushes, pops, near branches, calls and returns in every block.

#include "tests/cpu/block_harness.h"
#include "tests/cpu/protected_mode.h"

namespace i386::testing {
namespace {

TEST(stack_family, register_immediate_and_esp_pushes)
{
    for_each_block([](block_cpu_t& b) {
        const uint32_t size = b.op_bits / 8, top = block_cpu_t::stack_top;
        EXPECT_EQ(b.run({0x54}), 0u);  // PUSH ESP: the value from before
        EXPECT_EQ(b.read(top - size, b.op_bits), top);
        EXPECT_EQ(b.cpu().regs[ESP], top - size);
        b.write32(top - size, b.by_width(0x00004321u, 0x43210000u | (top & 0xFFFF)));
        EXPECT_EQ(b.run({0x5C}), 0u);  // POP ESP keeps the popped value
        EXPECT_EQ(b.cpu().regs[ESP], b.by_width(0x00004321u, top));
        b.cpu().regs[ESP] = top;
        EXPECT_EQ(b.run({0x6A, 0x80}), 0u);
        EXPECT_EQ(b.read(top - size, b.op_bits), b.by_width(0xFFFFFF80u, 0xFF80u));
        EXPECT_EQ(b.run(b.join({{0x68}, b.immediate(0x12345678)})), 0u);
        EXPECT_EQ(b.read(top - 2 * size, b.op_bits), b.by_width(0x12345678u, 0x5678u));
        b.cpu().regs[EBX] = 0x9ABC0000;
        EXPECT_EQ(b.run({0x5B}), 0u);  // a 16-bit POP keeps the upper half
        EXPECT_EQ(b.cpu().regs[EBX], b.by_width(0x12345678u, 0x9ABC5678u));
        EXPECT_EQ(b.cpu().regs[ESP], top - size);
    });
}

// A 16-bit stack wraps SP, never the access itself, and keeps ESP's upper
// half.
TEST(stack_family, a_sixteen_bit_stack_wraps_the_pointer_only)
{
    for_each_block([](block_cpu_t& b) {
        if (b.flat)
            return;
        b.cpu().stack_mask = 0xFFFF;
        b.cpu().regs[ESP] = 0x12340002;
        b.cpu().regs[EAX] = 0xAABBCCDD;
        EXPECT_EQ(b.run({0x50}), 0u);
        const uint32_t sp = b.by_width(0xFFFEu, 0x0000u);
        EXPECT_EQ(b.cpu().regs[ESP], 0x12340000 | sp);
        EXPECT_EQ(b.read(sp, b.op_bits), b.by_width(0xAABBCCDDu, 0xCCDDu));
        b.cpu().regs[EAX] = 0;
        EXPECT_EQ(b.run({0x58}), 0u);
        EXPECT_EQ(b.cpu().regs[ESP], 0x12340002u);
        EXPECT_EQ(b.cpu().regs[EAX], b.by_width(0xAABBCCDDu, 0xCCDDu));
    });
}

TEST(stack_family, pusha_image_and_popa)
{
    for_each_block([](block_cpu_t& b) {
        const uint32_t size = b.op_bits / 8, top = block_cpu_t::stack_top;
        for (unsigned r = 0; r < 8; r++)
            if (r != ESP)
                b.cpu().regs[r] = 0x11111111 * (r + 1);
        EXPECT_EQ(b.run({0x60}), 0u);
        EXPECT_EQ(b.cpu().regs[ESP], top - 8 * size);
        for (unsigned r = 0; r < 8; r++)
            EXPECT_EQ(b.read(top - size * (r + 1), b.op_bits),
                      (r == ESP ? top : 0x11111111 * (r + 1)) & b.op_mask()) << r;
        store_host<16>(b.at(top - 5 * size), 0x5555);  // the ESP slot is skipped
        for (unsigned r = 0; r < 8; r++)
            if (r != ESP)
                b.cpu().regs[r] = 0;
        EXPECT_EQ(b.run({0x61}), 0u);
        EXPECT_EQ(b.cpu().regs[ESP], top);
        for (unsigned r = 0; r < 8; r++)
            if (r != ESP)
                EXPECT_EQ(b.cpu().regs[r], 0x11111111 * (r + 1) & b.op_mask()) << r;
    });
}

TEST(stack_family, pop_memory_addresses_with_the_old_esp)
{
    for_each_block([](block_cpu_t& b) {
        if (b.addr_bits == 16)
            return;
        const uint32_t size = b.op_bits / 8, top = block_cpu_t::stack_top;
        b.write32(top, 0xCAFEF00D);
        EXPECT_EQ(b.run({0x8F, 0x44, 0x24, 0x04}), 0u);  // POP [ESP+4]
        EXPECT_EQ(b.cpu().regs[ESP], top + size);
        EXPECT_EQ(b.read(top + 4, b.op_bits), b.by_width(0xCAFEF00Du, 0xF00Du));
    });
}

TEST(stack_family, popf_keeps_what_the_privilege_forbids)
{
    for_each_block([](block_cpu_t& b) {
        if (b.flat || b.id == block_id_t::d)
            return;
        b.cpu().cpl = 3;
        b.cpu().set_eflags(0x0002);
        b.write32(block_cpu_t::stack_top, 0xFFFFFFFF);
        EXPECT_EQ(b.run({0x9D}), 0u);
        // IOPL and IF stay 0, RF and VM stay clear; the rest is taken.
        EXPECT_EQ(b.cpu().get_eflags(), b.by_width(0x00244DD7u, 0x4DD7u));
    });
}

// RET imm16 releases by the stack mask.
TEST(stack_family, ret_release_at_sp_fff0)
{
    for_each_block([](block_cpu_t& b) {
        if (b.flat)
            return;
        for (const uint32_t mask : {0xFFFFu, 0xFFFFFFFFu}) {
            b.cpu().stack_mask = mask;
            b.cpu().regs[ESP] = 0xFFF0;
            b.write32(0xFFF0, 0x2000);
            EXPECT_EQ(b.run({0xC2, 0x20, 0x00}), 0u);
            EXPECT_EQ(b.cpu().eip, 0x2000u);
            EXPECT_EQ(b.cpu().regs[ESP], (0xFFF0 + b.op_bits / 8 + 0x20) & mask) << std::hex << mask;
        }
    });
}

// Only ENTER's nesting level modulo 32 counts: each row builds the frame
// of its effective level, one push for EBP and, from level 1, one for each
// enclosing frame pointer and the frame itself.
TEST(stack_family, enter_takes_the_nesting_level_modulo_32)
{
    struct row_t {
        uint8_t level;
        uint32_t effective;
    };
    const row_t rows[] = {{0, 0}, {1, 1}, {3, 3}, {32, 0}, {33, 1}, {36, 4}, {255, 31}};
    for_each_block([&](block_cpu_t& b) {
        const uint32_t size = b.op_bits / 8, top = block_cpu_t::stack_top;
        for (const row_t& row : rows) {
            SCOPED_TRACE(int(row.level));
            b.cpu().regs[ESP] = top;
            b.cpu().regs[EBP] = 0x8000;
            ASSERT_EQ(b.run({0xC8, 0x10, 0x00, row.level}), 0u);
            const uint32_t frame = top - size, pushes = row.effective ? row.effective + 1 : 1;
            EXPECT_EQ(b.cpu().regs[EBP], frame);
            EXPECT_EQ(b.cpu().regs[ESP], top - pushes * size - 0x10);
            EXPECT_EQ(b.read(top - pushes * size, b.op_bits), row.effective ? frame : 0x8000u);
        }
    });
}

// ENTER on a 16-bit stack: the frame is the whole ESP after the push, and
// the frame size comes off SP alone.
TEST(stack_family, enter_on_a_sixteen_bit_stack_lowers_sp_only)
{
    for_each_block([](block_cpu_t& b) {
        if (b.flat)
            return;
        b.cpu().stack_mask = 0xFFFF;
        b.cpu().regs[ESP] = 0x00010008;
        b.cpu().regs[EBP] = 0xABCD2000;
        ASSERT_EQ(b.run({0xC8, 0x10, 0x00, 0x00}), 0u);  // ENTER 10h, 0
        const uint32_t sp = b.by_width(0x0004u, 0x0006u);
        EXPECT_EQ(b.read(sp, b.op_bits), b.by_width(0xABCD2000u, 0x2000u));
        EXPECT_EQ(b.cpu().regs[EBP], b.by_width(0x00010004u, 0xABCD0006u));
        EXPECT_EQ(b.cpu().regs[ESP], 0x00010000u | ((sp - 0x10) & 0xFFFF));
    });
}

// LEAVE moves SP alone under a 16-bit stack, in the flat blocks too, where
// an SS load sets the mask as well; their pop then reads at the whole ESP.
TEST(stack_family, leave_follows_the_stack_mask)
{
    for_each_block([](block_cpu_t& b) {
        b.write32(block_cpu_t::descriptor_table + 0x20, 0x0000FFFF);  // 20h: 16-bit data
        b.write32(block_cpu_t::descriptor_table + 0x24, 0x00009200);
        b.cpu().gdt_limit = 0x27;
        const uint32_t size = b.op_bits / 8;
        for (const bool wide : {false, true}) {
            SCOPED_TRACE(wide ? "32-bit stack" : "16-bit stack");
            if (b.id != block_id_t::d) {
                b.cpu().regs[EAX] = wide ? 0x10 : 0x20;
                ASSERT_EQ(b.run({0x8E, 0xD0}), 0u);  // MOV SS, AX
            } else if (wide) {
                continue;  // real mode
            }
            EXPECT_EQ(b.cpu().stack_mask, wide ? 0xFFFFFFFFu : 0xFFFFu);
            b.cpu().regs[ESP] = 0x12340000;
            b.cpu().regs[EBP] = 0x5FF0;
            const uint32_t frame = wide ? 0x5FF0 : 0x12345FF0;
            b.write32(b.flat ? frame : 0x5FF0, 0xCAFEF00D);
            EXPECT_EQ(b.run({0xC9}), 0u);
            EXPECT_EQ(b.cpu().regs[ESP], frame + size);
            EXPECT_EQ(b.cpu().regs[EBP], b.by_width(0xCAFEF00Du, 0xF00Du));
        }
        // A new handler table puts the flat blocks back on a 4 GiB stack.
        b.cpu().regs[EAX] = 0x20;
        if (b.id != block_id_t::d)
            ASSERT_EQ(b.run({0x8E, 0xD0}), 0u);
        b.cpu().select_handler_table();
        EXPECT_EQ(b.cpu().stack_mask, b.flat ? 0xFFFFFFFFu : 0xFFFFu);
    });
}

TEST(stack_family, loop_counts_by_address_size)
{
    for_each_block([](block_cpu_t& b) {
        b.cpu().regs[ECX] = 0x10001;
        EXPECT_EQ(b.run({0xE2, 0x10}), 0u);
        if (b.addr_bits == 16) {
            EXPECT_EQ(b.cpu().regs[ECX], 0x10000u);
            EXPECT_EQ(b.cpu().eip, block_cpu_t::code_address + b.length);
        } else {
            EXPECT_EQ(b.cpu().regs[ECX], 0x10000u);
            EXPECT_EQ(b.cpu().eip, block_cpu_t::code_address + b.length + 0x10);
        }
        b.cpu().regs[ECX] = 0x10000;
        EXPECT_EQ(b.run({0xE3, 0x10}), 0u);  // JCXZ
        EXPECT_EQ(b.cpu().eip, block_cpu_t::code_address + b.length + (b.addr_bits == 16 ? 0x10 : 0));
    });
}

TEST(stack_family, near_call_and_return)
{
    for_each_block([](block_cpu_t& b) {
        const uint32_t size = b.op_bits / 8, top = block_cpu_t::stack_top;
        const uint32_t back = block_cpu_t::code_address + uint32_t(b.prefix().size()) + 1 + size;
        EXPECT_EQ(b.run(b.join({{0xE8}, b.immediate(0x100)})), 0u);
        EXPECT_EQ(b.cpu().eip, back + 0x100);
        EXPECT_EQ(b.read(top - size, b.op_bits), back);
        b.cpu().regs[EBX] = 0x3000;
        b.cpu().regs[ESP] = top;
        EXPECT_EQ(b.run({0xFF, 0xD3}), 0u);  // CALL EBX
        EXPECT_EQ(b.cpu().eip, 0x3000u);
        const uint32_t after_call = block_cpu_t::code_address + b.length;
        EXPECT_EQ(b.read(top - size, b.op_bits), after_call);
        EXPECT_EQ(b.run({0xC3}), 0u);
        EXPECT_EQ(b.cpu().eip, after_call);
        EXPECT_EQ(b.cpu().regs[ESP], top);
    });
}

// A near CALL whose push cannot take the fast path (a missing page, a
// slot across a page's end, SP wrapping on a 16-bit stack): a fault keeps
// ESP whole and EIP on the CALL, a push that succeeds moves ESP once.
TEST(stack_family, near_call_with_a_push_off_the_fast_path)
{
    struct row_t {
        uint32_t mask, ss_base, esp;
        bool faults;
    } rows[] = {
        {0xFFFFFFFF, 0, 0x14000, true},          // the slot on the missing page 13000h
        {0xFFFFFFFF, 0, 0x11001, false},         // the slot across 11000h
        {0xFFFF, 0x4000, 0x56780000, true},      // SP wraps onto 13FFxh
        {0xFFFF, 0x10000, 0x56780000, false},    // SP wraps onto 1FFFxh
    };
    for (block_id_t id : all_blocks) {
        if (id == block_id_t::e || id == block_id_t::f)
            continue;
        SCOPED_TRACE(block_name(id));
        for (const row_t& row : rows) {
            SCOPED_TRACE(::testing::Message() << std::hex << row.mask << " " << row.esp);
            block_cpu_t b(id, space_t::with_holes);
            const uint32_t size = b.op_bits / 8;
            b.cpu().stack_mask = row.mask;
            b.cpu().seg[SS].base = row.ss_base;
            b.cpu().regs[ESP] = row.esp;
            const uint32_t result = b.run(b.join({{0xE8}, b.immediate(0x100)}));
            if (row.faults) {
                EXPECT_EQ(result, 1u);
                EXPECT_EQ(b.cpu().pending_vector, 14u);
                EXPECT_EQ(b.cpu().eip, block_cpu_t::code_address);
                EXPECT_EQ(b.cpu().regs[ESP], row.esp);
                continue;
            }
            const uint32_t back = block_cpu_t::code_address + b.length;
            const uint32_t esp = row.esp ^ ((row.esp ^ (row.esp - size)) & row.mask);
            EXPECT_EQ(result, 0u);
            EXPECT_EQ(b.cpu().eip, back + 0x100);
            EXPECT_EQ(b.cpu().regs[ESP], esp);
            EXPECT_EQ(b.read(row.ss_base + (esp & row.mask), b.op_bits), back);
        }
    }
}

// Returns that do not come back to where the last CALL would: the callee
// replaced its return address, or returns from a nested call, or the
// return lies on the next page.
TEST(stack_family, returns_elsewhere_than_the_last_call)
{
    for_each_block([](block_cpu_t& b) {
        const std::vector<uint8_t> p = b.prefix();
        const uint32_t size = b.op_bits / 8, top = block_cpu_t::stack_top;
        const uint32_t call_length = uint32_t(p.size()) + 1 + size;
        const auto call = [&](uint32_t from, uint32_t to) {
            return b.join({{0xE8}, b.immediate(to - (from + call_length))});
        };
        const auto place = [&](uint32_t linear, const std::vector<uint8_t>& bytes) {
            std::copy(bytes.begin(), bytes.end(), b.at(linear));
        };
        const uint32_t back = block_cpu_t::code_address + call_length;

        // POP eAX; PUSH 1040h; RET.
        place(0x1020, b.join({p, {0x58}, p, {0x68}, b.immediate(0x1040), p, {0xC3}}));
        EXPECT_EQ(b.run(call(block_cpu_t::code_address, 0x1020), 4), 0u);
        EXPECT_EQ(b.cpu().eip, 0x1040u);
        EXPECT_EQ(b.cpu().regs[ESP], top);

        // CALL 1030h; RET, and at 1030h RET.
        place(0x1020, b.join({p, call(0x1020, 0x1030), p, {0xC3}}));
        place(0x1030, b.join({p, {0xC3}}));
        EXPECT_EQ(b.run(call(block_cpu_t::code_address, 0x1020), 3), 0u);
        EXPECT_EQ(b.cpu().eip, 0x1020 + call_length);
        EXPECT_EQ(b.cpu().regs[ESP], top - size);
        EXPECT_EQ(b.cpu().run(1), 0u);
        EXPECT_EQ(b.cpu().eip, back);
        EXPECT_EQ(b.cpu().regs[ESP], top);

        // A CALL that ends on its page's last byte returns onto the next
        // page, where INC eAX runs.
        const uint32_t at_end = 0x2000 - call_length;
        place(0x2000, b.join({p, {0x40}}));
        b.cpu().regs[EAX] = 0;
        EXPECT_EQ(b.run_at(at_end, call(at_end, 0x1030), 3), 0u);
        EXPECT_EQ(b.cpu().eip, 0x2001u + uint32_t(p.size()));
        EXPECT_EQ(b.cpu().regs[ESP], top);
        EXPECT_EQ(b.cpu().regs[EAX], 1u);
    });
}

// A segment load that faults leaves ESP where it was, so the restart pops
// the same selector.
TEST(stack_family, pop_segment_after_not_present)
{
    for_each_block([](block_cpu_t& b) {
        if (b.flat || b.id == block_id_t::d)
            return;
        const uint32_t gdt = 0x7000;
        b.cpu().gdt_base = gdt;
        b.cpu().gdt_limit = 0x1F;
        const descriptor_t absent = segment_descriptor(0x100000, 0xFFFFF, type_data_rw, 0, true, false);
        b.write32(gdt + 0x18, absent.lo);
        b.write32(gdt + 0x1C, absent.hi);
        b.write32(block_cpu_t::stack_top, 0x18);
        EXPECT_EQ(b.run({0x1F}), 1u);
        EXPECT_EQ(b.cpu().pending_vector, 11u);
        EXPECT_EQ(b.cpu().pending_error, 0x18u);
        EXPECT_EQ(b.cpu().regs[ESP], block_cpu_t::stack_top);
        EXPECT_EQ(b.cpu().seg[DS].selector, 0x10u);
        b.write32(gdt + 0x1C, absent.hi | 0x8000);
        EXPECT_EQ(b.run({0x1F}), 0u);
        EXPECT_EQ(b.cpu().seg[DS].selector, 0x18u);
        EXPECT_EQ(b.cpu().seg[DS].base, 0x100000u);
        EXPECT_EQ(b.cpu().regs[ESP], block_cpu_t::stack_top + b.op_bits / 8);
    });
}

} // namespace
} // namespace i386::testing
