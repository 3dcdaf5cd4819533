// The API call path: stubs reaching their bodies through the hook, the
// dispatcher's errors, the pooled call records and the API trace.

#include "tests/windows/dispatch/dispatch_fixture.h"

#include "cpu/guarded_access.h"
#include "cpu/guest_access.h"
#include "windows/core/code_patch.h"
#include "windows/core/ldt.h"
#include "windows/thunks/call32.h"
#include "tests/cpu/missing_families.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace windows_test {
namespace {

// Adds no members of its own. GoogleTest builds a new object for each test, so the machine,
// process, thread and call pool start afresh and the exact pool and record counts below hold.
struct dispatch_test : dispatch_fixture_t {};

// Each row runs one stub up to its hook, then checks the result, the registers and the bookkeeping
// of the call record. The rows share one process and run in order: GetLastError expects the 87
// that the SetLastError row before it stored.
TEST_F(dispatch_test, stubs_reach_their_bodies)
{
    test_process_t& p = process();
    i386::i386_t& c = cpu();
    // The extra half millisecond shows that GetTickCount cuts off the fraction: 5002.5 ms must
    // read as 5002.
    space_host.time += 5 * machine_test::fake_host_t::tps + 2'500'000;  // 5002.5 ms
    struct {
        const char* name;
        std::vector<uint32_t> arguments;
        uint32_t eax;
    } cases[] = {
        {"GetTickCount", {}, 5002},
        {"GetVersion", {}, 5},
        {"MulDiv", {10, 10, 3}, 0x21},
        {"MulDiv", {5, 5, 2}, 13},
        {"MulDiv", {10, 10, uint32_t(-3)}, uint32_t(-32)},
        {"MulDiv", {7, 9, 0}, 0xFFFFFFFF},
        {"SetLastError", {87}, 0},
        {"GetLastError", {}, 87},
    };
    const call_record_t* first_record = nullptr;
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        const uint32_t at = stub(k.name);
        ASSERT_NE(at, 0u);
        // An initializer_list cannot be made from a vector at run time, so the frame is placed
        // with no arguments and the loop below copies them in. Argument i goes to ESP + 4 + 4 * i,
        // above the return address.
        std::initializer_list<uint32_t> none;
        const uint32_t esp = place_frame(0x401005, none);
        for (size_t i = 0; i < k.arguments.size(); ++i)
            std::memcpy(stack.host + (esp + 4 + 4 * i - stack.address), &k.arguments[i], 4);
        // EDX gets a marker that must survive the call, and the interrupt flag is cleared so that
        // finding it set afterwards proves that the call set it.
        c.regs[i386::EDX] = 0x5EED;
        c.flags_sys &= ~i386::eflags_if;
        EXPECT_EQ(run_stub(at), "");
        EXPECT_EQ(c.regs[i386::EAX], k.eax);
        // The slice ends just after the 4-byte hook, before the stub's return instruction. EIP is
        // therefore at + 4, and ESP still points at the return address with the arguments in
        // place.
        EXPECT_EQ(c.eip, at + 4);
        EXPECT_EQ(c.regs[i386::ESP], esp);
        EXPECT_EQ(c.regs[i386::EDX], 0x5EEDu);
        EXPECT_TRUE(c.flags_sys & i386::eflags_if);
        EXPECT_TRUE(thread->call_stack.empty());
        EXPECT_TRUE(environment().active_calls.empty());
        // The first call makes a record and later ones must take that same record from the pool. A
        // second entry or another address would mean that a call did not reuse it.
        ASSERT_EQ(environment().call_pool.size(), 1u);
        if (!first_record)
            first_record = environment().call_pool.back().get();
        EXPECT_EQ(environment().call_pool.back().get(), first_record);
    }
    EXPECT_EQ(thread->last_error, 87u);
    EXPECT_EQ(p.quiet_call, 1);  // GetLastError is quiet
}

// The caller is named by looking up the frame's return address among the process's modules. The
// cases are an address inside a module, one outside it and a stack that cannot be read.
TEST_F(dispatch_test, an_unimplemented_row_names_its_caller)
{
    test_process_t& p = process();
    // The module covers 400000h to 401FFFh, so the return address 401005h falls inside it and
    // 12345678h does not.
    guest_block_t image;
    image.guest_address = 0x400000;
    image.size = 0x2000;
    p.modules[image.guest_address] =
        std::make_unique<windows::module_t>(dospath_t("C:\\TEST.EXE"), std::move(image));
    const uint32_t beep = stub("Beep");
    ASSERT_NE(beep, 0u);

    place_frame(0x401005, {750, 300});
    EXPECT_EQ(run_stub(beep), "Unimplemented call: Beep (called from TEST.EXE:401005h)");
    place_frame(0x12345678, {750, 300});
    EXPECT_EQ(run_stub(beep), "Unimplemented call: Beep (called from (unknown):12345678h)");
    // A stack pointer on a page that is not committed: nothing is read.
    cpu().regs[i386::ESP] = 0x7FFF0000;
    // Makes sure that the page really is unreadable. Otherwise the 0h expected below could simply
    // be a zero read from memory.
    uint32_t hole;
    ASSERT_FALSE(i386::flat_range_ok(cpu(), 0x7FFF0000, 4, false, &hole));
    EXPECT_EQ(run_stub(beep), "Unimplemented call: Beep (called from (unknown):0h)");
}

// A hook's operand selects its owner by range: DLL rows from 1000h, COM rows from 8000h, EFFFh to
// resume a suspended call, code patches from F000h. A value inside a range but past its last row
// must raise an error and not index beyond the table.
TEST_F(dispatch_test, operands_without_an_owner_are_unexpected)
{
    test_process_t& p = process();
    const uint16_t operands[] = {
        uint16_t(0x1000 + p.dll_row_count),  // the terminator
        0x1FFF,
        uint16_t(0x8000 + p.com_row_count),  // no COM stubs made
        0xEFFF,                              // nothing suspended
        0xF003,                              // past the code patches
        0xFEFF,
    };
    for (uint16_t operand : operands) {
        SCOPED_TRACE(operand);
        char expected[40];
        std::snprintf(expected, sizeof expected, "Unexpected custom op 0x%04x\n", operand);
        EXPECT_THROW(machine->custom_op(operand), zul::string_exception_t);
        EXPECT_EQ(space_host.reports.back(), expected);
    }
    // An interrupt stub's hook without a Windows meaning ends the game.
    EXPECT_THROW(machine->custom_op(0xFFFF), zul::string_exception_t);
    // The interrupt number is the operand's low byte: FFFFh gives FFh, which is 255.
    EXPECT_EQ(space_host.reports.back(), "Unhandled interrupt 255");
    // Without a running process every operand is.
    environment().set_running_process({});
    // 1000h is the operand of DLL row 0. It is refused here because no process is running to own
    // the table.
    EXPECT_THROW(machine->custom_op(0x1000), zul::string_exception_t);
    EXPECT_EQ(space_host.reports.back(), "Unexpected custom op 0x1000\n");
}

} // namespace
} // namespace windows_test

namespace windows_test {
namespace {

// Suspending switches back to the root in mid-call, so run_row returns while the call is still
// open. EFFFh then resumes the innermost call, so the entries numbered 0 and 1 end in the order 1,
// 0.
TEST_F(dispatch_test, calls_nest_and_their_records_are_reused_last_freed_first)
{
    test_process_t& p = process();
    windows::windows_t& w = environment();
    const api_table_entry_t suspending = test_row("Suspending", &test_process_t::suspending);
    const api_table_entry_t counting = test_row("Counting", &test_process_t::counting);

    p.run_row(suspending);
    ASSERT_EQ(w.active_calls.size(), 1u);
    // The raw pointers only serve to compare identity later on. They stay valid because a finished
    // record moves to the pool and is not destroyed.
    call_record_t* const outer = w.active_calls[0].get();
    EXPECT_EQ(outer->process, &p);  // suspended: it keeps its record
    p.run_row(suspending);
    ASSERT_EQ(w.active_calls.size(), 2u);
    call_record_t* const inner = w.active_calls[1].get();
    EXPECT_EQ(thread->call_stack, (std::vector<call_record_t*>{outer, inner}));
    EXPECT_TRUE(w.call_pool.empty());

    // A call made meanwhile takes a record of its own and gives it back.
    p.run_row(counting);
    // The two suspended calls still own their records, so the one in the pool must be the third,
    // made for Counting.
    EXPECT_EQ(w.call_pool.size(), 1u);
    const zul::cothread_manager_t::cothread_t* const third = p.ran_on;

    // Resumes the second call, which returns 100 + 1. The first stays suspended until the next
    // EFFFh and then returns 100 + 0.
    machine->custom_op(0xEFFF);
    EXPECT_EQ(cpu().regs[i386::EAX], 101u);
    EXPECT_EQ(thread->call_stack, (std::vector<call_record_t*>{outer}));
    machine->custom_op(0xEFFF);
    EXPECT_EQ(cpu().regs[i386::EAX], 100u);
    ASSERT_EQ(p.ended_count, 2u);
    EXPECT_EQ(p.ended[0], 1u);
    EXPECT_EQ(p.ended[1], 0u);
    EXPECT_TRUE(thread->call_stack.empty());
    EXPECT_TRUE(w.active_calls.empty());
    // The pool holds the records in the order in which their calls ended: Counting's, then inner,
    // then outer.
    ASSERT_EQ(w.call_pool.size(), 3u);
    EXPECT_EQ(w.call_pool[1].get(), inner);
    EXPECT_EQ(w.call_pool[2].get(), outer);

    p.run_row(counting);
    // The pool is taken from the back, so the next call runs on outer's cothread, the last one
    // freed. The count of three cothreads shows that no new one was made.
    EXPECT_EQ(p.ran_on, outer->cothread);
    EXPECT_NE(p.ran_on, third);
    EXPECT_EQ(machine->cothreads.cothreads.size(), 3u);
}

// A thread's calls nest to their bound and no further: the next ends the
// game as a stack overflow, taking no record. Unwound, the nesting leaves
// the pool's few records and gives the others back to the host.
TEST_F(dispatch_test, calls_nest_to_their_bound_and_give_back_what_passes_the_pool)
{
    // The numbers the limits promise, not the code's own: a changed bound
    // fails here.
    constexpr uint32_t nesting = 4096, kept = 32;
    test_process_t& p = process();
    windows::windows_t& w = environment();
    const api_table_entry_t pausing = test_row("Pausing", &test_process_t::pausing);
    // The return address placed here is the one that the overflow report below must print as
    // 00401005h.
    place_frame(0x401005, {});
    for (uint32_t level = 0; level < nesting; ++level)
        p.run_row(pausing);
    ASSERT_EQ(thread->call_stack.size(), nesting);
    // The 4097th call is refused before it takes a record, so the counts checked below still stand
    // at 4096.
    EXPECT_THROW(p.run_row(pausing), zul::string_exception_t);
    ASSERT_FALSE(space_host.reports.empty());
    EXPECT_EQ(space_host.reports.back(), "Exception C00000FDh at 00401005h cannot be delivered: the thread's stack ran "
                                         "out with its calls nested 4096 deep");
    EXPECT_EQ(w.active_calls.size(), nesting);
    EXPECT_TRUE(w.call_pool.empty());
    EXPECT_EQ(call_record_t::held(), nesting);

    // Each EFFFh ends one call, the innermost, so it takes as many resumes as there were calls to
    // unwind the thread.
    for (uint32_t level = 0; level < nesting; ++level)
        machine->custom_op(0xEFFF);
    EXPECT_TRUE(thread->call_stack.empty());
    EXPECT_TRUE(w.active_calls.empty());
    // Of the 4096 records 32 stay in the pool and 4064 are destroyed together with their
    // cothreads. Hence the pool, the cothread list and the count of held records all agree.
    EXPECT_EQ(w.call_pool.size(), kept);
    EXPECT_EQ(machine->cothreads.cothreads.size(), kept);
    EXPECT_EQ(call_record_t::held(), kept);
}

// A handler's exception is thrown on the call's own cothread but must reach the code that called
// run_row. A string_exception_t keeps its text; another type, here an int, is replaced by a fixed
// sentence.
TEST_F(dispatch_test, a_failing_handler_ends_the_call_and_raises_its_text)
{
    test_process_t& p = process();
    windows::windows_t& w = environment();
    struct {
        api_table_entry_t row;
        const char* text;
    } cases[] = {
        {test_row("Throwing", &test_process_t::throwing), "Row failed"},
        {test_row("ThrowingOther", &test_process_t::throwing_other), "An unhandled exception has occurred."},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.row.name);
        // The marker shows that a failed call writes no result to EAX.
        cpu().regs[i386::EAX] = 0xA5A5A5A5;
        try {
            p.run_row(k.row);
            // Reached only if run_row returns normally. ADD_FAILURE records the failure without
            // throwing, so the catch below does not swallow it.
            ADD_FAILURE() << "nothing raised";
        } catch (const zul::string_exception_t& error) {
            EXPECT_STREQ(error.what(), k.text);
        }
        EXPECT_EQ(cpu().regs[i386::EAX], 0xA5A5A5A5u);
        EXPECT_TRUE(w.active_calls.empty());
        // The failed call's record goes back to the pool. The size is still 1 after the second row
        // because that row used the same record again.
        EXPECT_EQ(w.call_pool.size(), 1u);
        EXPECT_TRUE(thread->call_stack.empty());
        // Once raised, the text must not stay behind in the process, where it could be taken for
        // the error of a later call.
        EXPECT_TRUE(p.error_text.empty());
    }
}

// The handler overwrites the guard word at the low end of its own stack. Unlike a call that merely
// throws, this one must not return its record to the pool, since a later call would then run on a
// damaged stack.
TEST_F(dispatch_test, an_overrun_call_stack_ends_the_run_and_its_record_goes)
{
    test_process_t& p = process();
    windows::windows_t& w = environment();
    try {
        p.run_row(test_row("Overrunning", &test_process_t::overrunning));
        ADD_FAILURE() << "nothing raised";
    } catch (const zul::string_exception_t& error) {
        EXPECT_STREQ(error.what(), "Cothread stack overrun!");
    }
    EXPECT_TRUE(w.active_calls.empty());
    EXPECT_TRUE(w.call_pool.empty());
    EXPECT_TRUE(machine->cothreads.cothreads.empty());
    // Control must be back on the root, because the cothread on which the handler ran no longer
    // exists.
    EXPECT_EQ(machine->cothreads.current, machine->cothreads.root.get());
}

// The call never goes on past its wait, but its frames let go of what
// they hold.
TEST_F(dispatch_test, a_dying_threads_suspended_call_is_unwound_and_removed)
{
    test_process_t& p = process();
    windows::windows_t& w = environment();
    p.run_row(test_row("Parking", &test_process_t::parking));
    ASSERT_EQ(w.active_calls.size(), 1u);
    call_record_t* const record = w.active_calls[0].get();
    // The thread's list holds plain pointers, so the record is taken off it before being
    // destroyed. Otherwise the list would point at freed memory.
    thread->call_stack.clear();
    // Null is accepted and changes nothing: the suspended call stays active and its local is still
    // alive.
    w.remove_call_record(nullptr);
    EXPECT_EQ(w.active_calls.size(), 1u);
    EXPECT_EQ(p.released, 0u);
    w.remove_call_record(record);
    // The destructor of the local held by the parked frame ran, while ended_count stays 0 because
    // the code after the yield never did. This tells an unwound call from one that was resumed.
    EXPECT_EQ(p.released, 1u);
    EXPECT_EQ(p.ended_count, 0u);
    EXPECT_TRUE(p.error_text.empty());
    EXPECT_TRUE(w.active_calls.empty());
    // A removed record is destroyed with its cothread and not pooled, unlike that of a call which
    // ends by itself.
    EXPECT_TRUE(w.call_pool.empty());
    EXPECT_TRUE(machine->cothreads.cothreads.empty());
    EXPECT_EQ(machine->cothreads.current, machine->cothreads.root.get());
}

// Records of both processes share one active list. Ending a process must remove its records by
// owner and not by position: the first entry goes and the second, which belongs to the running
// process, stays.
TEST_F(dispatch_test, an_ended_process_leaves_no_suspended_call)
{
    windows::windows_t& w = environment();
    test_process_t& other = paged_process(false);
    other.run_row(test_row("Suspending", &test_process_t::suspending));
    process().run_row(test_row("Suspending", &test_process_t::suspending));
    ASSERT_EQ(w.active_calls.size(), 2u);
    call_record_t* const kept = w.active_calls[1].get();
    EXPECT_TRUE(w.terminate_process(paged));
    ASSERT_EQ(w.active_calls.size(), 1u);
    EXPECT_EQ(w.active_calls[0].get(), kept);
}

// Stands for a replaced guest routine: returns 500 to its caller.
uint32_t native_routine(i386::i386_t& cpu, zul::logger_t* channel, uint8_t* flat_memory)
{
    // The channel and the memory pointer are arguments supplied by run_code_patch, so they are
    // checked here, inside the native.
    EXPECT_NE(channel, nullptr);
    EXPECT_EQ(flat_memory, cpu.guest_space());
    cpu.regs[i386::EAX] = 500;
    // Does by hand what the replaced routine's RET would do: takes the return address from the
    // stack and moves ESP past it. The caller's frame would otherwise stay on the stack.
    cpu.eip = i386::read_guarded<32>(cpu, cpu.regs[i386::ESP]);
    cpu.regs[i386::ESP] += 4;
    // The return value is the number of cycles to charge for the routine, and the test looks for
    // it in instruction_count.
    return 1234;
}

TEST_F(dispatch_test, a_code_patch_runs_its_native_without_a_record_or_trace)
{
    // The table ends at the row without a name. F000h therefore selects row 0, and F001h meets the
    // terminator and must be refused.
    const windows::code_patch_t rows[] = {
        {"GAME.EXE", 0x1000, &native_routine, {}},
        {nullptr, 0, nullptr, {}},
    };
    std::vector<std::string> lines;
    environment().trace_sink = [&lines](std::string_view line) { lines.emplace_back(line); };
    // Level 3 shows even quiet rows, so the empty list of lines below means that patches are not
    // traced at all, not that the level was too low.
    process().log_api->level = 3;
    i386::i386_t& c = cpu();
    const uint32_t esp = place_frame(0x401005, {});
    const uint64_t cycles = c.instruction_count;
    // Set beforehand so that the zero checked below proves that the patch ends the current slice.
    c.keep_running = 1;
    process().run_code_patch(rows, 0xF000);
    EXPECT_EQ(c.instruction_count, cycles + 1234);
    EXPECT_EQ(c.keep_running.load(), 0);
    EXPECT_EQ(c.regs[i386::EAX], 500u);
    EXPECT_EQ(c.eip, 0x401005u);
    EXPECT_EQ(c.regs[i386::ESP], esp + 4);
    EXPECT_TRUE(environment().call_pool.empty());
    EXPECT_TRUE(environment().active_calls.empty());
    EXPECT_TRUE(lines.empty());

    EXPECT_THROW(process().run_code_patch(rows, 0xF001), zul::string_exception_t);
    EXPECT_EQ(space_host.reports.back(), "Unexpected custom op 0xf001\n");
}

// The format for N arguments has N conversions with a comma between neighbours and none after the
// last. The counts 0 and 1 are the cases without a comma.
TEST(dispatch_formats, one_conversion_per_argument)
{
    EXPECT_STREQ(windows::call32_format<0>.data(), "%s()\n");
    EXPECT_STREQ(windows::call32_format<1>.data(), "%s(%Xh)\n");
    EXPECT_STREQ(windows::call32_format<3>.data(), "%s(%Xh, %Xh, %Xh)\n");
    EXPECT_STREQ(windows::call32_format<14>.data(),
                 "%s(%Xh, %Xh, %Xh, %Xh, %Xh, %Xh, %Xh, %Xh, %Xh, %Xh, %Xh, %Xh, %Xh, %Xh)\n");
}

TEST_F(dispatch_test, a_thunk_reads_its_arguments_upward_from_esp)
{
    // Each dword is different, 1000h, 2001h and so on up to E00Dh, so a swapped, shifted or
    // repeated read shows up in the comparison.
    std::array<uint32_t, 14> expected;
    for (uint32_t i = 0; i < 14; ++i)
        expected[i] = 0x1000 * (i + 1) + i;

    // Near the top of the address space the addresses wrap to 0.
    i386::i386_t& flat = cpu();
    // Both the last page and page 0 are needed: with ESP at FFFFFFF0h the first three arguments
    // lie at FFFFFFF4h to FFFFFFFCh and the fourth is at address 0.
    ASSERT_NE(flat.allocate_linear_memory(0xFFFFF000, 0x1000), nullptr);
    ASSERT_NE(flat.allocate_linear_memory(0, 0x1000), nullptr);
    flat.regs[i386::ESP] = 0xFFFFFFF0;
    for (uint32_t i = 0; i < 14; ++i)
        i386::guest_write<32, 4>(flat, 0xFFFFFFF4 + 4 * i, expected[i]);
    EXPECT_EQ(windows::argument_dwords<14>(flat), expected);

    // A paged CPU reads through its page maps.
    i386::i386_t& paged_cpu = *paged_process(false).cpu;
    uint8_t* host = paged_cpu.allocate_linear_memory(0x200000, 0x1000);
    ASSERT_NE(host, nullptr);
    // Offset 104h is ESP, 200100h, plus the 4 bytes of the return address, relative to the page at
    // 200000h.
    std::memcpy(host + 0x104, expected.data(), sizeof expected);
    paged_cpu.regs[i386::ESP] = 0x200100;
    EXPECT_EQ(windows::argument_dwords<14>(paged_cpu), expected);

    // A hole under the arguments is the guest's page fault, not the host's.
    flat.regs[i386::ESP] = 0x7FFFFFF0;
    EXPECT_THROW(windows::argument_dwords<3>(flat), i386::i386_exception_t);
}

// Goes through the conditions for a trace line in turn: the log level, whether the row is quiet,
// whether the CPU is stepping and whose thread is calling. The order matters, since each step
// builds on the level set before it.
TEST_F(dispatch_test, the_trace_hands_due_lines_to_the_sink)
{
    test_process_t& p = process();
    std::vector<std::string> lines;
    environment().trace_sink = [&lines](std::string_view line) { lines.emplace_back(line); };
    // Handles to the thread are copied and reset further down. The same count at the end shows
    // that neither these nor the traced calls left a reference behind.
    const uint64_t live_before = thread->live_count;
    const auto call = [&](const char* name, std::initializer_list<uint32_t> arguments) {
        lines.clear();
        place_frame(0x401005, arguments);
        EXPECT_EQ(run_stub(stub(name)), "");
        return lines;
    };
    using lines_t = std::vector<std::string>;
    const lines_t muldiv = {"MulDiv(Ah, Ah, 3h)\n", "   Returning 21h (caller was 401005h)\n"};
    const lines_t last_error = {"GetLastError()\n", "   Returning 0h (caller was 401005h)\n"};

    EXPECT_EQ(call("MulDiv", {10, 10, 3}), lines_t{});
    p.log_api->level = 2;
    EXPECT_EQ(call("MulDiv", {10, 10, 3}), muldiv);
    // A quiet row needs level 3, or level 2 while the CPU steps.
    EXPECT_EQ(call("GetLastError", {}), lines_t{});
    machine->cpu->step_counter = 1;
    lines.clear();
    place_frame(0x401005, {});
    // Dispatches the hook directly instead of running the CPU with its step counter set. The
    // operand is the 16-bit word after the hook's two opcode bytes, hence the + 2.
    p.dispatch_custom_op(uint16_t(i386::read_guarded<16>(cpu(), stub("GetLastError") + 2)));
    machine->cpu->step_counter = 0;
    EXPECT_EQ(lines, last_error);
    p.log_api->level = 3;
    EXPECT_EQ(call("GetLastError", {}), last_error);
    // Nothing of the environment's own threads, at any level.
    p.timer_thread = thread;
    EXPECT_EQ(call("MulDiv", {10, 10, 3}), lines_t{});
    p.timer_thread.reset();
    // Each handle is reset before the next one is set, so each pass shows that this one handle
    // alone silences the trace.
    for (live_handle_t<thread_t>* internal :
         {&environment().handle_table->idle_thread, &environment().handle_table->desktop_thread}) {
        *internal = thread;
        EXPECT_EQ(call("MulDiv", {10, 10, 3}), lines_t{});
        internal->reset();
    }
    EXPECT_EQ(thread->live_count, live_before);
}

// Each value carries its own type, and a conversion that does not fit it, or finds no value left,
// prints a question mark instead of reading it wrongly. For example, %s given the number 12 gives
// ?.
TEST(dispatch_trace_format, values_are_taken_by_their_types)
{
    using windows::format_trace;
    using windows::trace_value_t;
    // The two non-ASCII letters must come out as UTF-8, C3 BC and C3 9F. The expected literal is
    // split after 9F because the following e would otherwise be read as part of the hex escape.
    const zul::string_t<char16_t> wide(u"Gr\u00FC\u00DFe");
    struct {
        const char* format;
        std::vector<trace_value_t> values;
        const char* line;
    } cases[] = {
        {"%s(%Xh, %Xh)\n", {"ReadFile", 0xABCu, uint8_t(7)}, "ReadFile(ABCh, 7h)\n"},
        {"%d %u %d", {uint32_t(-5), uint32_t(-5), int16_t(-5)}, "-5 4294967291 -5"},
        {"%08x|%4X|%-%%", {0xBEEFu, 0x1Fu}, "0000beef|  1F|%-%"},
        {"   %08x->%ls\n", {0x1000u, wide}, "   00001000->Gr\xC3\xBC\xC3\x9F" "e\n"},
        {"%s %ls %X", {12u, "text", wide}, "? ? ?"},
        {"%X and %s", {1u}, "1 and ?"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.format);
        EXPECT_EQ(format_trace(k.format, k.values), k.line);
    }
}

// A 16-bit caller is known by selector and offset. The report must turn them into a linear address
// through the descriptor table: base 600000h plus offset 123h gives 600123h.
TEST_F(dispatch_test, a_sixteen_bit_caller_prints_as_linear)
{
    test_process_t& p = paged_process(true);
    std::vector<uint8_t> tables(0x10900);
    p.descriptor_tables = tables.data();
    p.create_api_stubs();
    const uint32_t image = 0x600000;
    const uint16_t selector = windows::ldt_t(tables.data()).allocate(image, 0x1000, true);
    ASSERT_NE(selector, 0);
    guest_block_t block;
    block.guest_address = image;
    block.size = 0x1000;
    p.modules[image] = std::make_unique<windows::module_t>(dospath_t("C:\\GAME16.EXE"), std::move(block));
    // Looks the row up by name, so the test does not depend on its place in the table. The two
    // checks after the loop make sure that it was found and has no handler.
    uint32_t row = 0;
    while (windows::api_table16[row].name && std::string(windows::api_table16[row].name) != "THROW")
        ++row;
    ASSERT_NE(windows::api_table16[row].name, nullptr);
    ASSERT_EQ(windows::api_table16[row].handler, nullptr);

    i386::i386_t& c = *p.cpu;
    // A real-mode load of 3000h gives a stack base of 30000h. With SP = FFF0h the frame lies at
    // 3FFF0h, where the far return address is written: offset in the low word, selector in the
    // high word.
    c.seg[i386::SS].load_real(0x3000);
    c.regs[i386::ESP] = 0x1234FFF0;  // only SP counts
    c.memory_write<0, 32>(0x3FFF0, uint32_t(selector) << 16 | 0x0123);
    EXPECT_THROW(p.dispatch_custom_op(uint16_t(0x1000 + row)), zul::string_exception_t);
    EXPECT_EQ(space_host.reports.back(), "Unimplemented call: THROW (called from GAME16.EXE:600123h)");
}

// MulDiv(10, 10, 3), its result kept by PUSH EAX / POP EBX, GetTickCount,
// then Beep, which has no body: the run ends there.
TEST_F(dispatch_test, a_guest_routine_calls_through_the_stubs)
{
    // The test needs these instruction forms from the CPU and is skipped, naming them, where one
    // is missing.
    const std::string missing = cpu_test::missing_families<i386::block_e>({
        {"MOV r32, imm32, PUSH/POP r32 and JMP rel8", {{0xB9, 0x00}, {0x51}, {0x50}, {0x5B}, {0xEB, 0xFE}}},
        {"CALL rel32, RET imm16", {{0xE8, 0x00}, {0xC2, 0x0C}}},
    });
    if (!missing.empty())
        GTEST_SKIP() << "needs " << missing;

    test_process_t& p = process();
    const windows_process_t::reservation_t code = p.reserve_virtual(0x1000, 0);
    std::vector<uint8_t> bytes;
    const auto emit = [&bytes](std::initializer_list<uint8_t> more) { bytes.insert(bytes.end(), more); };
    const auto call = [&](const char* name) {
        // A CALL's displacement counts from the next instruction, 5 bytes after its own start. The
        // unsigned subtraction wraps for a stub at a lower address, which gives the negative
        // displacement required.
        const uint32_t after = code.address + uint32_t(bytes.size()) + 5;
        const uint32_t relative = stub(name) - after;
        emit({0xE8, uint8_t(relative), uint8_t(relative >> 8), uint8_t(relative >> 16), uint8_t(relative >> 24)});
    };
    // Arguments are pushed last to first: 3, then 10 twice, so that the first argument ends up
    // lowest, just above the return address.
    emit({0xB9, 3, 0, 0, 0, 0x51, 0xB9, 10, 0, 0, 0, 0x51, 0x51});
    call("MulDiv");
    emit({0x50, 0x5B});
    call("GetTickCount");
    emit({0xB9, 0x2C, 0x01, 0, 0, 0x51, 0x51});
    call("Beep");
    const uint32_t beep_return = code.address + uint32_t(bytes.size());
    // A jump to itself, so that a Beep which did return would spin here and not run into the bytes
    // beyond.
    emit({0xEB, 0xFE});
    std::memcpy(code.host, bytes.data(), bytes.size());
    space_host.time += 3 * machine_test::fake_host_t::tps;

    i386::i386_t& c = cpu();
    const uint32_t top = place_frame(0, {});
    c.eip = code.address;
    std::string error;
    // A hook ends the slice, so one run is not enough for three calls. The limit of 20 keeps the
    // test from hanging if no error comes.
    for (int slice = 0; slice < 20 && error.empty(); ++slice) {
        c.run(1000);
        // Takes the text over and leaves the CPU's own empty, as error was still empty. The loop
        // ends once there is a text.
        std::swap(error, c.error_text);
    }
    char expected[80];
    std::snprintf(expected, sizeof expected, "Unimplemented call: Beep (called from (unknown):%Xh)", beep_return);
    ASSERT_FALSE(error.empty());
    EXPECT_EQ(space_host.reports.back(), expected);
    EXPECT_EQ(c.regs[i386::EBX], 0x21u);
    // This is still GetTickCount's result, 3 seconds in milliseconds: Beep failed without writing
    // EAX.
    EXPECT_EQ(c.regs[i386::EAX], 3000u);
    // The 12 bytes are Beep's return address and its two arguments.
    EXPECT_EQ(c.regs[i386::ESP], top - 12);  // Beep's frame; the others were removed
}

} // namespace
} // namespace windows_test
