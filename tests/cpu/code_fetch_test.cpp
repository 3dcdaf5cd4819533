// Code fetch at page edges, the code TLB and its faults, and the stack
// routines' edges, in real mode and 32-bit protected mode.

#include <algorithm>
#include <vector>

#include "tests/cpu/run_fixture.h"

namespace i386::testing {
namespace {

// 640 KiB of RAM: everything from A0000h up is unmapped device memory.
class code_fetch_test : public run_fixture_t {
protected:
    code_fetch_test() : run_fixture_t(640 * 1024) {}
};

TEST_F(code_fetch_test, token_reaching_a_page_that_cannot_hold_code)
{
    struct case_t {
        uint8_t opcode;
        uint32_t eip, eax;
    };
    // B0h needs its second byte; 40h runs and the next instruction faults.
    for (const case_t& c : {case_t{0xB0, 0x0FFF, 0}, case_t{0x40, 0x1000, 1}}) {
        real_mode(0x9F00, 0x0FFF);
        write(0x9FFFF, {c.opcode});
        cpu->regs[EAX] = 0;
        EXPECT_EQ(cpu->run(10), 1u);
        EXPECT_EQ(cpu->pending_vector, 14u);
        EXPECT_EQ(cpu->pending_error, 0x10u);
        EXPECT_EQ(cpu->cr[2], 0xA0000u);
        EXPECT_EQ(cpu->eip, c.eip);
        EXPECT_EQ(cpu->regs[EAX], c.eax);
        cpu->pending_vector = cpu->pending_error = 0;
    }
}

TEST_F(code_fetch_test, fetch_from_device_memory_faults_with_the_privilege_in_the_error_code)
{
    for (const auto& [selector, error] : {std::pair{0x08u, 0x10u}, std::pair{0x0Bu, 0x14u}}) {
        protected_32(0xA0010);
        cpu->seg[CS].selector = uint16_t(selector);
        cpu->select_handler_table();
        EXPECT_EQ(cpu->run(10), 1u);
        EXPECT_EQ(cpu->pending_error, error);
        EXPECT_EQ(cpu->cr[2], 0xA0010u);
        EXPECT_EQ(cpu->eip, 0xA0010u);
        cpu->pending_vector = cpu->pending_error = 0;
    }
}

TEST_F(code_fetch_test, immediate_across_a_page_boundary)
{
    protected_32(0x10FFD);
    write(0x10FFD, {0xB8, 0x78, 0x56});
    write(0x11000, {0x34, 0x12});
    EXPECT_EQ(units(1), 1u);
    EXPECT_EQ(cpu->regs[EAX], 0x12345678u);
    EXPECT_EQ(cpu->eip, 0x11002u);

    protected_32(0x9FFFD);  // the rest lies on device memory
    write(0x9FFFD, {0xB8, 0x11, 0x22});
    cpu->regs[EAX] = 0;
    EXPECT_EQ(cpu->run(1), 1u);
    EXPECT_EQ(cpu->cr[2], 0xA0000u);
    EXPECT_EQ(cpu->eip, 0x9FFFDu);
    EXPECT_EQ(cpu->regs[EAX], 0u);
}

TEST_F(code_fetch_test, token_across_a_page_boundary)
{
    real_mode(0x1000, 0x0FFF);
    write(0x10FFF, {0xB0});
    write(0x11000, {0x55, 0x40});
    cpu->page_walk(0x10000);
    cpu->page_walk(0x11000);
    EXPECT_EQ(units(2), 2u);
    EXPECT_EQ(cpu->regs[EAX], 0x56u);
    EXPECT_EQ(cpu->eip, 0x1002u);
}

// A memory form with a displacement whose successor starts on the code
// page's last bytes: ADD [disp16],AX in real mode, then MOV BL,7. A
// successor that still fits and one that crosses run alike; one whose second
// byte lies on device memory faults with ADD done and EIP on MOV.
TEST_F(code_fetch_test, memory_form_ending_on_the_pages_last_bytes)
{
    for (uint32_t next : {0x0FFDu, 0x0FFEu, 0x0FFFu, 0x1000u}) {
        SCOPED_TRACE(next);
        real_mode(0x1000, next - 4);
        cpu->seg[DS].load_real(0);
        write(0x10000 + next - 4, {0x01, 0x06, 0x00, 0x02, 0xB3, 0x07});
        store_host<16>(cpu->ram + 0x200, 0x1111);
        cpu->regs[EAX] = 0x2222;
        cpu->regs[EBX] = 0;
        cpu->page_walk(0x10000);
        cpu->page_walk(0x11000);
        EXPECT_EQ(units(2), 2u);
        EXPECT_EQ(load_host<16>(cpu->ram + 0x200), 0x3333u);
        EXPECT_EQ(cpu->regs[EBX], 7u);
        EXPECT_EQ(cpu->eip, next + 2);
    }
    real_mode(0x9F00, 0x0FFB);
    cpu->seg[DS].load_real(0);
    write(0x9FFFB, {0x01, 0x06, 0x00, 0x02, 0xB3});
    store_host<16>(cpu->ram + 0x200, 0x1111);
    cpu->regs[EBX] = 0;
    EXPECT_EQ(cpu->run(10), 1u);
    EXPECT_EQ(cpu->pending_vector, 14u);
    EXPECT_EQ(cpu->cr[2], 0xA0000u);
    EXPECT_EQ(cpu->eip, 0x0FFFu);
    EXPECT_EQ(load_host<16>(cpu->ram + 0x200), 0x3333u);
    EXPECT_EQ(cpu->regs[EBX], 0u);
    cpu->pending_vector = cpu->pending_error = 0;
}

// A near transfer that stays on the code page but lands on its last byte
// reads the instruction there across the page's end: JMP rel8, CALL rel16
// and RET, each from 0FF0h to 0FFFh, onto a B0h whose second byte lies on
// device memory.
TEST_F(code_fetch_test, near_transfer_onto_the_pages_last_byte)
{
    struct case_t {
        const char* name;
        std::vector<uint8_t> code;
        uint32_t esp;
    };
    const case_t cases[] = {{"jmp", {0xEB, 0x0D}, 0x1000}, {"call", {0xE8, 0x0C, 0x00}, 0x0FFE}, {"ret", {0xC3}, 0x1002}};
    for (const case_t& c : cases) {
        real_mode(0x9F00, 0x0FF0);
        std::copy(c.code.begin(), c.code.end(), cpu->ram + 0x9FFF0);
        write(0x9FFFF, {0xB0});
        store_host<16>(cpu->ram + 0x20000 + 0x1000, 0x0FFF);
        cpu->regs[EAX] = 0;
        EXPECT_EQ(cpu->run(10), 1u) << c.name;
        EXPECT_EQ(cpu->pending_vector, 14u) << c.name;
        EXPECT_EQ(cpu->cr[2], 0xA0000u) << c.name;
        EXPECT_EQ(cpu->eip, 0x0FFFu) << c.name;
        EXPECT_EQ(cpu->regs[ESP], c.esp) << c.name;
        cpu->pending_vector = cpu->pending_error = 0;
    }
}

TEST_F(code_fetch_test, refill_at_dispatch_charges_twice_and_in_a_fetch_not_at_all)
{
    real_mode(0x1000, 0x0FFF);
    write(0x10FFF, {0x90});
    write(0x11000, {0x40, 0x40, 0x40});
    cpu->flush_tlb();
    EXPECT_EQ(units(3), 3u);
    EXPECT_EQ(cpu->regs[EAX], 1u);

    real_mode(0x1000, 0x1FFE);
    write(0x11FFE, {0xB8, 0x34});
    write(0x12000, {0x12});
    cpu->flush_tlb();
    EXPECT_EQ(units(1), 1u);
    EXPECT_EQ(cpu->regs[EAX] & 0xFFFF, 0x1234u);
}

TEST_F(code_fetch_test, stack_wraps_within_its_width)
{
    real_mode(0x1000, 0);
    write(0x10000, {0x50});
    cpu->regs[EAX] = 0xBEEF;
    cpu->regs[ESP] = 0x12340000;
    units(1);
    EXPECT_EQ(cpu->regs[ESP], 0x1234FFFEu);  // SP wrapped, the upper half kept
    EXPECT_EQ(load_host<16>(cpu->ram + 0x20000 + 0xFFFE), 0xBEEFu);

    protected_32(0x10000);
    cpu->seg[SS].load_descriptor(0x10, 0x0000FFFF, 0x00CF9203);  // base 30000h, 32-bit
    write(0x10000, {0x66, 0x50});
    cpu->regs[ESP] = 0;
    units(1);
    EXPECT_EQ(cpu->regs[ESP], 0xFFFFFFFEu);
    EXPECT_EQ(load_host<16>(cpu->ram + 0x2FFFE), 0xBEEFu);
}

TEST_F(code_fetch_test, push_across_a_page_goes_through_the_crossing_record)
{
    probe_device_t device;
    cpu->map_mmio(0xA0000, 0x1000, device.bind(*cpu), 0);
    real_mode(0x1000, 0);
    cpu->seg[SS].load_real(0x9000);
    write(0x10000, {0x66, 0x50, 0x66, 0x50});
    cpu->regs[EAX] = 0x11223344;
    cpu->regs[ESP] = 2;
    EXPECT_EQ(units(1), 1u);
    EXPECT_EQ(cpu->regs[ESP], 0xFFFEu);
    EXPECT_EQ(load_host<16>(cpu->ram + 0x9FFFE), 0x3344u);
    ASSERT_EQ(device.accesses.size(), 1u);
    EXPECT_EQ(device.accesses[0], (probe_device_t::access_t{"write", 16, 0xA0000, 0x1122}));

    // A fault in the record leaves ESP as it was.
    device.thrower = [] { throw GP(0); };
    cpu->regs[ESP] = 2;
    EXPECT_EQ(cpu->run(1), 1u);
    EXPECT_EQ(cpu->pending_vector, 13u);
    EXPECT_EQ(cpu->regs[ESP], 2u);
    EXPECT_EQ(cpu->eip, 2u);
}

} // namespace
} // namespace i386::testing
