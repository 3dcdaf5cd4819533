// Run core: accounting, exits, prefixes, interrupt shadow, the system
// handlers and the decisions about EIP after faults.

#include <pthread.h>

#include <cstdio>

#include "cpu/handlers/families.h"
#include "tests/cpu/run_fixture.h"

namespace i386::testing {
namespace {

using run_core_test = run_fixture_t;

// A handler put into a table by the tests: records the budget word and the
// table slot it was reached through, then ends as a one-byte instruction.
uint64_t probe_word;
// Index of the table whose probe ran last; a test sets it to -1 first to notice a probe that was
// not reached.
int probe_slot;

// The table index is a template argument because each instantiation has its own address, which is
// how the handler knows the table it was called through.
template <int slot>
run::result_t probe(VX_PARAMS)
{
    probe_word = bw;
    probe_slot = slot;
    VX_NEXT_1BYTE(block_a);
}

// A token is two instruction bytes with the first in the low half. The probe goes into all four
// tables under the same token, so whichever table the prefixes select, it is reached.
void install_probe(i386_t& cpu, uint16_t token)
{
    cpu.tables[0][token] = run::as_address(&probe<0>);
    cpu.tables[1][token] = run::as_address(&probe<1>);
    cpu.tables[2][token] = run::as_address(&probe<2>);
    cpu.tables[3][token] = run::as_address(&probe<3>);
}

TEST_F(run_core_test, budget_zero_runs_nothing_and_one_runs_one)
{
    write(0x10000, {0x40, 0x40, 0x40});
    // A budget of 0 must return before the first fetch; the same code then runs exactly one INC
    // with a budget of 1.
    EXPECT_EQ(cpu->run(0), 0u);
    EXPECT_EQ(cpu->regs[EAX], 0u);
    EXPECT_EQ(cpu->eip, 0u);
    EXPECT_EQ(cpu->run(1), 0u);
    EXPECT_EQ(cpu->regs[EAX], 1u);
    EXPECT_EQ(cpu->eip, 1u);
    EXPECT_EQ(cpu->instruction_count, 1u);
    EXPECT_EQ(cpu->budget, 0u);
}

TEST_F(run_core_test, prefixed_instruction_is_one_unit)
{
    protected_32(0x10000);
    write(0x10000, {0x66, 0x66, 0x03, 0xC3});  // the prefixes cancel: ADD EAX, EBX
    // The operands tell the two widths apart: a 32-bit add gives 00020000h, while a 16-bit one
    // would lose the carry out of AX and leave 0.
    cpu->regs[EAX] = 0x0000FFFF;
    cpu->regs[EBX] = 0x00010001;
    EXPECT_EQ(units(1), 1u);
    EXPECT_EQ(cpu->regs[EAX], 0x00020000u);
    EXPECT_EQ(cpu->eip, 0x10004u);
}

TEST_F(run_core_test, raised_line_with_interrupts_on_runs_one_instruction)
{
    write(0x10000, {0x40, 0x40, 0x40, 0x40});
    // Bit 9 is IF. With the line already raised, the run must stop after one instruction despite
    // its budget of 100, so that the caller can deliver the interrupt.
    cpu->flags_sys |= 0x200;
    cpu->intr_line = 0xFF;
    EXPECT_EQ(units(100), 1u);
    EXPECT_EQ(cpu->regs[EAX], 1u);
}

TEST_F(run_core_test, time_stamp_counts_instructions)
{
    protected_32(0x10000);
    write(0x10000, {0x0F, 0x31, 0x50, 0x0F, 0x31});  // RDTSC; PUSH EAX; RDTSC
    cpu->instruction_count = 1000;
    units(3);
    // RDTSC counts itself: starting from 1000 the first one reads 1001, PUSH is number 1002 and
    // the second reads 1003. The pushed value below 30000h preserves the first reading.
    EXPECT_EQ(cpu->regs[EAX], 1003u);
    EXPECT_EQ(load_host<32>(cpu->ram + 0x30000 - 4), 1001u);
}

TEST_F(run_core_test, fault_leaves_eip_at_first_prefix)
{
    struct case_t {
        std::initializer_list<uint8_t> bytes;
    };
    // Encodings that must raise vector 6: D6h, LEA and LES with a register operand, and FFh with
    // /7. Some carry prefixes, to show that EIP goes back to the first of them and not to the
    // opcode.
    for (const case_t& c : {case_t{{0x26, 0x66, 0xD6}}, case_t{{0x66, 0xD6}}, case_t{{0x8D, 0xC0}},
                            case_t{{0xFF, 0xF8}}, case_t{{0x26, 0xC4, 0xC0}}}) {
        real_mode(0x1000, 0x10);
        write(0x10010, c.bytes);
        cpu->regs[EAX] = 0x1234;
        EXPECT_EQ(cpu->run(5), 1u);
        EXPECT_EQ(cpu->eip, 0x10u);
        EXPECT_EQ(cpu->pending_vector, 6u);
        EXPECT_EQ(cpu->regs[EAX], 0x1234u);
        // Cleared so that the next row cannot pass on the vector left by this one.
        cpu->pending_vector = 0;
    }
}

TEST_F(run_core_test, paged_run_polls_only_when_dispatching_from_eip)
{
    // The stack page is a device that clears keep_running when written:
    // straight-line code runs on until the taken branch.
    probe_device_t device;
    // The callback runs on a device access; here it throws nothing and just requests a stop in the
    // middle of the run.
    device.thrower = [this] { cpu->keep_running = 0; };
    cpu->map_mmio(0x20000, 0x1000, device.bind(*cpu), 0);
    // Translations cached before the mapping could still lead the push to RAM, and the device
    // would not see it.
    cpu->flush_tlb();
    write(0x10000, {0x50, 0x40, 0x40, 0xEB, 0x00, 0x40});  // PUSH AX; INC AX; INC AX; JMP +0; INC AX
    EXPECT_EQ(cpu->run(100), 0u);
    // Both INCs after the PUSH still run; the stop takes effect at the jump's target, offset 5,
    // before the third INC.
    EXPECT_EQ(cpu->regs[EAX], 2u);
    EXPECT_EQ(cpu->eip, 5u);
    ASSERT_EQ(device.accesses.size(), 1u);
}

// A stop requested before the code crosses onto the next page still holds
// at the first taken branch there, which stays on the code pointer.
TEST_F(run_core_test, stop_request_outlives_a_page_crossing)
{
    probe_device_t device;
    device.thrower = [this] { cpu->keep_running = 0; };
    cpu->map_mmio(0x20000, 0x1000, device.bind(*cpu), 0);
    cpu->flush_tlb();
    // Offset FFCh puts the PUSH and three INCs in the last four bytes of the page, so the JMP at
    // 1000h is the first instruction on the next one. The run must end at its target, 1002h.
    real_mode(0x1000, 0xFFC);
    write(0x10FFC, {0x50, 0x40, 0x40, 0x40, 0xEB, 0x00, 0x40});  // PUSH AX; 3 x INC AX; JMP +0; INC AX
    EXPECT_EQ(cpu->run(100), 0u);
    EXPECT_EQ(cpu->regs[EAX], 3u);
    EXPECT_EQ(cpu->eip, 0x1002u);
}

// Size prefixes choose the table, while the other prefixes travel in the word passed to the
// handler. From 32-bit code, 66h adds 1 to the table index and 67h adds 2; a repeated 66h cancels
// itself.
TEST_F(run_core_test, prefix_state_reaches_the_instruction)
{
    struct case_t {
        std::initializer_list<uint8_t> prefixes;
        uint64_t state;
        int slot;
    };
    const case_t cases[] = {
        {{}, 0, 0},
        {{0x26, 0x64}, prefix_override(FS), 0},  // the last override wins
        {{0x64, 0x26}, prefix_override(ES), 0},
        {{0x2E}, prefix_override(CS), 0},
        {{0xF2}, prefix_rep, 0},
        {{0xF3}, prefix_rep | prefix_repe, 0},
        {{0xF3, 0xF2}, prefix_rep | prefix_repe, 0},
        {{0xF0}, prefix_lock, 0},
        {{0x66}, 0, 1},
        {{0x67}, 0, 2},
        {{0x66, 0x67}, 0, 3},
        {{0x67, 0x66}, 0, 3},
        {{0x66, 0x66}, 0, 0},
        {{0x36, 0x66, 0xF0}, prefix_override(SS) | prefix_lock, 1},
    };
    install_probe(*cpu, 0x9090);
    for (const case_t& c : cases) {
        protected_32(0x10000);
        uint32_t at = 0x10000;
        for (uint8_t p : c.prefixes)
            cpu->ram[at++] = p;
        // The second 90h completes the token 9090h that the probe is installed under; it is not
        // executed.
        write(at, {0x90, 0x90});
        probe_word = 0;
        probe_slot = -1;
        EXPECT_EQ(units(1), 1u);
        // The prefix state sits in the upper half of the word, so the lower half is left out of
        // the comparison.
        EXPECT_EQ(probe_word >> 32, c.state >> 32);
        EXPECT_EQ(probe_slot, c.slot);
        EXPECT_EQ(cpu->eip, 0x10001u + c.prefixes.size());
    }
}

TEST_F(run_core_test, address_size_prefix_picks_the_loop_counter)
{
    protected_32(0x10000);
    write(0x10000, {0x67, 0xE2, 0xFE});  // LOOP with CX
    // CX counts from 1 to 0 and the loop ends, leaving the upper half of ECX alone. Counting in
    // ECX would also give 10000h but would branch back to 10001h, so the EIP check is what
    // separates the two.
    cpu->regs[ECX] = 0x10001;
    EXPECT_EQ(units(1), 1u);
    EXPECT_EQ(cpu->regs[ECX], 0x10000u);
    EXPECT_EQ(cpu->eip, 0x10003u);
}

TEST_F(run_core_test, slice_ending_on_sti_delays_the_interrupt)
{
    stop_on_hlt();
    write(0x10000, {0xFB, 0x90, 0x90});
    machine.interrupts = {0x08};
    write(0x20, {0x00, 0x30, 0x00, 0x00});  // vector 8 at 0000:3000h
    cpu->intr_line = 0xFF;
    // STI turns IF on while the line is already raised, so the slice ends straight after it, with
    // the shadow set.
    cpu->execute_inner<0>(100);
    EXPECT_EQ(cpu->eip, 1u);
    EXPECT_EQ(cpu->int_shadow, 1u);
    // The shadow holds delivery back, so the interrupt stays queued; it is taken by the second
    // call, after the NOP has run.
    cpu->check_interrupts();
    EXPECT_EQ(machine.interrupts.size(), 1u);
    cpu->execute_inner<0>(100);  // one instruction, then the interrupt may come
    EXPECT_EQ(cpu->eip, 2u);
    cpu->check_interrupts();
    EXPECT_TRUE(machine.interrupts.empty());
    EXPECT_EQ(cpu->seg[CS].selector, 0u);
    EXPECT_EQ(cpu->eip, 0x3000u);
}

TEST_F(run_core_test, budget_exit_in_front_of_a_shadowing_instruction)
{
    // POP SS, MOV to a segment register, IRET and STI. With a budget of 1 just the NOP runs, so
    // the shadow is decided by the opcode that comes next and not by the one that finished.
    for (uint8_t opcode : {0x17, 0x8E, 0xCF, 0xFB}) {
        real_mode(0x1000, 0);
        write(0x10000, {0x90, opcode});
        cpu->run(1);
        EXPECT_EQ(cpu->int_shadow, 1u) << int(opcode);
    }
    real_mode(0x1000, 0);
    write(0x10000, {0x90, 0x90});
    cpu->run(1);
    EXPECT_EQ(cpu->int_shadow, 0u);
}

// Stands in for IRET: a transfer that clears keep_running on its way.
run::result_t stopping_transfer(VX_PARAMS)
{
    // The handler moves EIP itself and goes on through dispatch_from_eip, where the cleared
    // keep_running is noticed and the run ends.
    cpu->keep_running = 0;
    cpu->eip += 1;
    VX_JUMP(run::dispatch_from_eip);
}

TEST_F(run_core_test, stop_at_a_transfer_takes_the_transfers_own_shadow)
{
    // CFh must end with the shadow set and 9Ah, a far CALL, with it clear, although both stop in
    // the same way.
    for (const auto& [opcode, shadow] : {std::pair{0xCF, 1u}, std::pair{0x9A, 0u}}) {
        real_mode(0x1000, 0);
        cpu->tables[3][opcode | 0x9000] = run::as_address(&stopping_transfer);
        write(0x10000, {uint8_t(opcode), 0x90});
        // Starting from the opposite value makes a run that leaves the shadow untouched fail.
        cpu->int_shadow = 1 - shadow;
        EXPECT_EQ(units(10), 1u);
        EXPECT_EQ(cpu->eip, 1u);
        EXPECT_EQ(cpu->int_shadow, shadow) << opcode;
    }
}

TEST_F(run_core_test, fault_loop_into_a_device_page_returns_within_the_budget)
{
    // Vector 14 leads to a page of unmapped device memory, where the fetch
    // faults again: each delivery takes one unit.
    auto small = make_paged_cpu(machine, 640 * 1024);
    small->seg[CS].load_real(0xB000);
    small->eip = 0;
    small->regs[ESP] = 0x1000;
    small->select_handler_table();
    // The low word is the offset and the high word the segment, so vector 14 points to B000:0000,
    // the address that has just faulted.
    store_host<32>(small->ram + 14 * 4, 0xB0000000);
    small->execute_inner<0>(50);
    EXPECT_EQ(small->instruction_count, 50u);
    EXPECT_EQ(small->cr[2], 0xB0000u);
}

TEST_F(run_core_test, page_fault_high_in_memory_is_fatal)
{
    protected_32(0x20000000);  // no RAM there: the fetch faults
    try {
        cpu->execute_inner<0>(10);
        // FAIL returns from the test, so the CR2 check below is reached only through the catch.
        FAIL() << "no throw";
    } catch (const zul::string_exception_t& error) {
        EXPECT_STREQ(error.what(), "Weird page fault");
    }
    EXPECT_EQ(cpu->cr[2], 0x20000000u);
}

TEST_F(run_core_test, pending_error_text_is_thrown_after_the_run)
{
    write(0x10000, {0x0F, 0x0B, 0x34, 0x12});
    // An ordinary exception from the service becomes vector 2 for the guest, and its text is kept.
    // The handler's HLT at 4000h still runs, which leaves EIP at 4001h, and only then does
    // execute_inner throw the text.
    machine.on_custom_op = [](uint16_t) { throw std::runtime_error("service failed"); };
    write(0x08, {0x00, 0x40, 0x00, 0x00});  // vector 2 at 0000:4000h: a HLT
    write(0x4000, {0xF4});
    stop_on_hlt();
    try {
        cpu->execute_inner<0>(100);
        FAIL() << "no throw";
    } catch (const zul::string_exception_t& error) {
        EXPECT_STREQ(error.what(), "service failed");
    }
    EXPECT_EQ(cpu->eip, 0x4001u);
}

TEST_F(run_core_test, hook_passes_its_operand_and_moves_eip_past_it)
{
    stop_on_hlt();
    uint16_t seen = 0;
    uint32_t eip_seen = 0;
    machine.on_custom_op = [&](uint16_t op) {
        seen = op;
        // The service sees EIP already past the prefix, the two opcode bytes and the 16-bit
        // operand: 1 + 2 + 2 = 5.
        eip_seen = cpu->eip;
    };
    write(0x10000, {0x2E, 0x0F, 0x0B, 0x21, 0x00, 0x40, 0xF4});
    EXPECT_EQ(cpu->run(10), 0u);
    EXPECT_EQ(seen, 0x21u);
    EXPECT_EQ(eip_seen, 5u);
    EXPECT_EQ(cpu->regs[EAX], 1u);  // the hook does not stop the run by itself
}

TEST_F(run_core_test, guest_fault_in_the_hook_service_leaves_eip_at_the_hook)
{
    // A guest fault is handled differently from other exceptions: it is delivered under its own
    // vector, 13. EIP, which had moved past the operand for the service, must return to the 2Eh
    // prefix at offset 1. The faulting hook still counts as an instruction, making 2 with the INC.
    machine.on_custom_op = [](uint16_t) { throw GP(0); };
    write(0x10000, {0x40, 0x2E, 0x0F, 0x0B, 0x21, 0x00});
    EXPECT_EQ(cpu->run(10), 1u);
    EXPECT_EQ(cpu->pending_vector, 13u);
    EXPECT_EQ(cpu->eip, 1u);
    EXPECT_EQ(cpu->instruction_count, 2u);
}

TEST_F(run_core_test, idle_trap_behind_a_prefix_runs_the_answer_in_the_sibling_table)
{
    protected_32(0x10000);
    write(0x10000, {0x67, 0xF1, 0xF1});
    cpu->regs[ECX] = 0x10001;
    uint32_t trap_eip = 0;
    machine.on_idle_trap = [&](uint16_t token) -> uint16_t {
        trap_eip = cpu->eip;
        // The answer stands for the bytes E2h FEh, a LOOP, run in place of the trap. It must use
        // the table chosen by 67h: counting in ECX would branch back to 10001h instead of falling
        // through to 10003h.
        return token == 0xF1F1 ? 0xFEE2 : token;
    };
    EXPECT_EQ(units(1), 1u);
    EXPECT_EQ(trap_eip, 0x10001u);
    EXPECT_EQ(cpu->regs[ECX], 0x10000u);  // LOOP counted CX and fell through
    EXPECT_EQ(cpu->eip, 0x10003u);
}

TEST_F(run_core_test, idle_trap_without_a_patch_is_icebp)
{
    write(0x10000, {0xF1, 0xF1});
    write(0x04, {0x00, 0x50, 0x00, 0x00});  // vector 1 at 0000:5000h
    EXPECT_EQ(units(1), 1u);
    size_t asked = 0;
    // rfind with position 0 tests whether the logged call starts with the text.
    for (const std::string& call : machine.calls)
        asked += call.rfind("idle_trap", 0) == 0;
    EXPECT_EQ(asked, 2u);
    EXPECT_EQ(cpu->seg[CS].selector, 0u);
    EXPECT_EQ(cpu->eip, 0x5000u);
    // The interrupt pushed FLAGS, CS and IP downwards from 1000h, so IP is the word at FFAh.
    EXPECT_EQ(load_host<16>(cpu->ram + 0x20000 + 0x1000 - 6), 1u);  // returns after the F1h byte
}

TEST_F(run_core_test, hooked_token_runs_once_and_is_counted)
{
    stop_on_hlt();
    // The hook matches an opcode together with the byte after it: 40h followed by 48h. The later
    // INC AX is followed by F4h, forms another token and is not counted.
    cpu->set_hook_token(0x4840);
    write(0x10000, {0x40, 0x48, 0x40, 0xF4});  // INC AX (hooked), DEC AX, INC AX, HLT
    EXPECT_EQ(units(10), 4u);
    EXPECT_EQ(cpu->hook_count, 1u);
    EXPECT_EQ(cpu->regs[EAX], 1u);
    cpu->set_hook_token(0);
    // Setting the token to 0 must also take the stub out of the handler table.
    EXPECT_NE(cpu->tables[3][0x4840], run::as_address(&hook_stub<block_d>));
}

TEST_F(run_core_test, cpuid_leaves)
{
    protected_32(0x10000);
    write(0x10000, {0x0F, 0xA2, 0x0F, 0xA2, 0x0F, 0xA2});
    cpu->regs[EAX] = 0;
    units(1);
    EXPECT_EQ(cpu->regs[EAX], 1u);
    EXPECT_EQ(cpu->regs[EBX], 0x756E6547u);
    EXPECT_EQ(cpu->regs[EDX], 0x49656E69u);
    EXPECT_EQ(cpu->regs[ECX], 0x6C65746Eu);
    // EAX still holds 1 from leaf 0, so the next CPUID reads leaf 1 without any setup. The 7 shows
    // that leaf 1 leaves EBX alone.
    cpu->regs[EBX] = 7;
    units(1);
    EXPECT_EQ(cpu->regs[EAX], 0x529u);
    EXPECT_EQ(cpu->regs[EDX], 0x800011u);
    EXPECT_EQ(cpu->regs[EBX], 7u);
    // Leaf 2 lies above the highest leaf, 1, reported by leaf 0, and EAX comes back unchanged.
    cpu->regs[EAX] = 2;
    units(1);
    EXPECT_EQ(cpu->regs[EAX], 2u);
}

TEST_F(run_core_test, unbuilt_token_stops_the_run_with_its_text)
{
    // A valid two-byte token that no family builds yet, as families land.
    const token_map_t& map = block_token_map<block_d>();
    // Looks for the first token that is valid but has no entry in the map, so the test keeps
    // working as handlers are added and skips itself once none is left.
    unsigned second = 0;
    while (second < 0x100 && (token_is_invalid(uint16_t(0x0F | second << 8)) || map.entries[0x0F | second << 8]))
        second++;
    if (second == 0x100)
        GTEST_SKIP() << "every two-byte token is built";
    write(0x10000, {0x0F, uint8_t(second)});
    EXPECT_EQ(cpu->run(10), 1u);
    EXPECT_EQ(cpu->pending_vector, 2u);
    char text[40];
    // The text shows the token as a word, second byte first: a second byte of A6h would give
    // A60Fh.
    std::snprintf(text, sizeof text, "Unimplemented token %X0Fh", second);
    EXPECT_EQ(cpu->error_text, text);
    EXPECT_EQ(cpu->keep_running, 0u);
}

TEST_F(run_core_test, debug_stubs_see_each_instruction_once)
{
    uint32_t visited[0x20] = {};
    cpu->debug_buffer = visited;
    cpu->debug_count = 0x20;
    cpu->debug_mode = 1;
    cpu->fill_debug_tables(i386_t::debug_stub_t::visited);
    // Dispatch enters through the table of stubs, while base_table still names the ordinary
    // handlers for this code size.
    EXPECT_EQ(cpu->handler_table, cpu->tables[5]);
    EXPECT_EQ(cpu->base_table, cpu->tables[3]);
    write(0x10000, {0x40, 0x66, 0x40, 0x40});
    units(3);
    EXPECT_EQ(visited[0], 2u);
    EXPECT_EQ(visited[1], 2u);  // the token after 66h bypasses the stub
    EXPECT_EQ(visited[3], 2u);
    EXPECT_EQ(cpu->regs[EAX], 3u);

    protected_32(0x10);
    write(0x10, {0x40});
    units(1);
    EXPECT_EQ(visited[0x10], 3u);  // bit 0 marks 32-bit code

    uint32_t history[4] = {};
    cpu->debug_buffer = history;
    // Here debug_count is the highest slot and not the number of slots, so the array needs one
    // element more. history_index keeps counting without wrapping: the five INCs at 11h-15h fill
    // slots 0-3, and the fifth overwrites slot 0 with 15h while slot 1 still holds 12h.
    cpu->debug_count = 3;
    cpu->history_index = 0;
    cpu->fill_debug_tables(i386_t::debug_stub_t::history);
    protected_32(0x11);
    write(0x11, {0x40, 0x40, 0x40, 0x40, 0x40});
    units(5);
    EXPECT_EQ(cpu->history_index, 5u);
    EXPECT_EQ(history[0], 0x80000015u);
    EXPECT_EQ(history[1], 0x80000012u);

    cpu->fill_debug_tables(i386_t::debug_stub_t::step);
    cpu->regs[EAX] = 0;
    protected_32(0x20);
    write(0x20, {0x40, 0x40});
    EXPECT_EQ(units(2), 2u);
    EXPECT_EQ(cpu->regs[EAX], 2u);
}

#if !VELMOX_CPU_LOOP
// The tail-call chain never grows the host stack.
TEST_F(run_core_test, long_runs_fit_a_small_thread_stack)
{
    // A jump to itself, so each unit of the budget is one more dispatch.
    write(0x10000, {0xEB, 0xFE});
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    // One 8-byte return address left behind per instruction would need 80 MB for ten million of
    // them, far beyond these 64 KB.
    pthread_attr_setstacksize(&attributes, 64 * 1024);
    pthread_t thread;
    ASSERT_EQ(pthread_create(
                  &thread, &attributes,
                  [](void* argument) -> void* {
                      static_cast<i386_t*>(argument)->run(10'000'000);
                      return nullptr;
                  },
                  cpu.get()),
              0);
    // The other thread works on the fixture's CPU through a raw pointer, so it must have finished
    // before the count is read and the fixture is destroyed.
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
    EXPECT_EQ(cpu->instruction_count, 10'000'000u);
}
#endif

} // namespace
} // namespace i386::testing
