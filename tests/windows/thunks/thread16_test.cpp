// A 16-bit process's threads start from fresh registers: the descriptor
// tables, CR0 and the flags of every thread, then 16-bit segments with no
// information block in FS.

#include "tests/windows/core/ne_fixture.h"

#include "windows/core/thread.h"

namespace windows_test {
namespace {

struct thread16_test : ne_fixture_t {};

TEST_F(thread16_test, later_threads_get_the_tables_and_their_own_segments)
{
    make_process();
    p().descriptor_tables_base = 0x00200000;
    const uint16_t code = windows::ldt_t(descriptor_block.data()).allocate(0x00300000, 0x100, true);
    // The first thread takes the main module's stack; the later ones their own.
    p().CreateThread(0, 0, 0, 0, 4, 0);
    p().cpu->seg[i386::FS].selector = 0x3B;
    const uint32_t handle = p().CreateThread(0, 0x2000, uint32_t(code) << 16 | 0x0010, 0x55, 4, 0);
    const auto* thread = static_cast<windows::thread_t*>(environment().handle_table->lookup(handle));
    ASSERT_NE(thread, nullptr);
    const i386::i386_registers_t& r = thread->saved_registers;
    EXPECT_EQ(r.gdt_base, 0x00200000u);
    EXPECT_EQ(r.idt_base != 0, true);
    EXPECT_EQ(r.seg[i386::LDTR].selector, 0x10);
    EXPECT_EQ(r.seg[i386::TR].selector, 0x08);
    EXPECT_EQ(r.cr[0], 1u);
    EXPECT_EQ(r.flags_sys & 0x3200, 0x3200u);
    EXPECT_EQ(r.seg[i386::FS].selector, 0);
    EXPECT_EQ(r.seg[i386::GS].selector, 0);
    EXPECT_EQ(r.seg[i386::CS].selector, code);
    EXPECT_EQ(r.seg[i386::CS].base, 0x00300000u);
    EXPECT_EQ(r.eip, 0x10u);
    EXPECT_EQ(r.seg[i386::SS].base, thread->stack.guest_address);
    EXPECT_EQ(r.regs[i386::ESP], thread->stack.size & 0xFFFF);
    EXPECT_EQ(r.regs[i386::EAX], 0x55u);
}

} // namespace
} // namespace windows_test
