// Host faults on the flat guest space: guest page faults out of the run
// core, and the crash path for everything else.

#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>

#include "cpu/host_fault.h"
#include "cpu/run_core.h"
#include "lib/cothread.h"
#include "lib/host_memory_guard.h"
#include "tests/cpu/flat_fixture.h"
#include "tests/windows/host_memory.h"

namespace i386::testing {
namespace {

// Where the foreign load reads: a host address the test chooses.
volatile uint32_t* foreign_address = nullptr;

#pragma clang attribute push(__attribute__((section(VELMOX_INTERPRETER_SECTION))), apply_to = function)
// A1h and A3h: MOV EAX, [moffs32] and MOV [moffs32], EAX of the flat block,
// every faulting access made before a register is written.
run::result_t load_eax(VX_PARAMS)
{
    const uint32_t address = run::load32(code - 1);
    const uint32_t value = cpu->memory_read<4, 32>(address);
    code += 3;
    cpu->regs[EAX] = value;
    VX_NEXT(block_e);
}

run::result_t store_eax(VX_PARAMS)
{
    const uint32_t address = run::load32(code - 1);
    cpu->memory_write<4, 32>(address, cpu->regs[EAX]);
    code += 3;
    VX_NEXT(block_e);
}

// D6h (a free byte): a load from `foreign_address`.
run::result_t load_foreign(VX_PARAMS)
{
    cpu->regs[EAX] = *foreign_address;
    VX_NEXT_1BYTE(block_e);
}
#pragma clang attribute pop

constexpr uint32_t code_at = 0x401000;

class flat_fault_test : public ::testing::Test {
protected:
    flat_cpu_t a, b;

    void SetUp() override
    {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        install_host_fault_handler();
        for (flat_cpu_t* flat : {&a, &b}) {
            i386_t& cpu = *flat->cpu;
            ASSERT_NE(cpu.allocate_linear_memory(0x400000, 0x2000), nullptr);
            cpu.eip = code_at;
            cpu.in_execute = true;
            for (unsigned second = 0; second < 256; second++) {
                cpu.handler_table[second << 8 | 0xA1] = run::as_address(&load_eax);
                cpu.handler_table[second << 8 | 0xA3] = run::as_address(&store_eax);
                cpu.handler_table[second << 8 | 0xD6] = run::as_address(&load_foreign);
            }
            flat->machine.on_hlt = [&cpu] {
                cpu.eip++;
                cpu.keep_running = 0;
            };
        }
    }

    void write(i386_t& cpu, uint32_t linear, std::initializer_list<uint8_t> bytes)
    {
        std::copy(bytes.begin(), bytes.end(), cpu.guest_space() + linear);
    }
};

TEST_F(flat_fault_test, fault_in_a_handler_ends_the_run_with_a_page_fault)
{
    struct case_t {
        uint8_t opcode;
        uint8_t cpl;
        uint32_t error;
    };
    const case_t cases[] = {{0xA1, 0, 0}, {0xA3, 0, 2}, {0xA1, 3, 4}, {0xA3, 3, 6}};
    i386_t& cpu = *b.cpu;
    // NOP, NOP, then the access to 12345678h, then HLT.
    write(cpu, code_at, {0x90, 0x90, 0, 0x78, 0x56, 0x34, 0x12, 0xF4});
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.error);
        cpu.guest_space()[code_at + 2] = c.opcode;
        cpu.cpl = c.cpl;
        // Twice: the signal stays deliverable after a resumed fault.
        for (int round = 0; round < 2; round++) {
            cpu.eip = code_at;
            cpu.regs[EAX] = 0xEEEEEEEE;
            const uint64_t count = cpu.instruction_count;
            ::testing::internal::CaptureStderr();
            EXPECT_EQ(cpu.run(100), 1u);
            EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Access violation in linear memory at 12345678\n");
            EXPECT_EQ(cpu.eip, code_at + 2);
            EXPECT_EQ(cpu.cr[2], 0x12345678u);
            EXPECT_EQ(cpu.pending_vector, 14u);
            EXPECT_EQ(cpu.pending_error, c.error);
            EXPECT_EQ(cpu.regs[EAX], 0xEEEEEEEEu);
            // As at every fault exit, the faulting instruction is counted
            // with the two before it.
            EXPECT_EQ(cpu.instruction_count - count, 3u);
            EXPECT_EQ(cpu.budget, 97u);
            EXPECT_EQ(cpu.recovery, nullptr);
            cpu.pending_vector = cpu.pending_error = 0;
        }
    }
    // The other CPU saw nothing.
    EXPECT_EQ(a.cpu->pending_vector, 0u);
    EXPECT_EQ(a.cpu->cr[2], 0u);

    // With the page there, the same code runs through to HLT.
    ASSERT_NE(cpu.allocate_linear_memory(0x12345000, 0x1000), nullptr);
    cpu.guest_space()[code_at + 2] = 0xA3;
    cpu.eip = code_at;
    cpu.regs[EAX] = 0xCAFE;
    EXPECT_EQ(cpu.run(100), 0u);
    EXPECT_EQ(cpu.eip, code_at + 8);
    EXPECT_EQ(load_host<32>(cpu.guest_space() + 0x12345678), 0xCAFEu);
    EXPECT_EQ(cpu.pending_vector, 0u);
}

TEST_F(flat_fault_test, write_to_a_read_only_page_is_a_write_fault)
{
    i386_t& cpu = *b.cpu;
    ASSERT_NE(cpu.mem_iface->commit(i386_t::object_part_size() + 0x600000, 0x1000, true), nullptr);
    write(cpu, code_at, {0xA1, 0x10, 0x00, 0x60, 0x00, 0xA3, 0x10, 0x00, 0x60, 0x00, 0xF4});
    cpu.regs[EAX] = 0xEEEEEEEE;
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(cpu.run(100), 1u);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Access violation in linear memory at 00600010\n");
    // The read went through; the store faulted.
    EXPECT_EQ(cpu.regs[EAX], 0u);
    EXPECT_EQ(cpu.eip, code_at + 5);
    EXPECT_EQ(cpu.pending_error, 2u);
}

TEST_F(flat_fault_test, fault_on_the_thread_that_runs_the_cpu_resumes_there)
{
    i386_t& cpu = *b.cpu;
    write(cpu, code_at, {0xA1, 0x00, 0x00, 0x00, 0x01, 0xF4});
    uint32_t result = 0;
    ::testing::internal::CaptureStderr();
    // A second run on another thread each time: each gets its own
    // alternate stack and gives it back at its end.
    for (int round = 0; round < 3; round++) {
        std::thread([&] {
            cpu.eip = code_at;
            result = cpu.run(10);
        }).join();
        EXPECT_EQ(result, 1u);
        EXPECT_EQ(cpu.pending_vector, 14u);
        cpu.pending_vector = 0;
    }
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(running_flat_cpu, nullptr);
}

TEST_F(flat_fault_test, fault_at_an_uncommitted_code_page_ends_the_run)
{
    i386_t& cpu = *b.cpu;
    cpu.eip = 0x500000;
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(cpu.run(10), 1u);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Access violation in linear memory at 00500000\n");
    EXPECT_EQ(cpu.eip, 0x500000u);
    EXPECT_EQ(cpu.pending_error, 0u);
}

TEST_F(flat_fault_test, execute_delivers_the_page_fault_through_the_idt)
{
    i386_t& cpu = *b.cpu;
    constexpr uint32_t gdt = 0x400800, idt = 0x400C00, handler = 0x401800;
    const auto put = [&](uint32_t at, uint32_t lo, uint32_t hi) {
        store_host<32>(cpu.guest_space() + at, lo);
        store_host<32>(cpu.guest_space() + at + 4, hi);
    };
    put(gdt + 8, 0x0000FFFF, 0x00CF9A00);
    put(gdt + 16, 0x0000FFFF, 0x00CF9200);
    put(idt + 14 * 8, (handler & 0xFFFF) | (8 << 16), (handler & 0xFFFF0000) | 0x8E00);
    cpu.gdt_base = gdt;
    cpu.gdt_limit = 0x17;
    cpu.idt_base = idt;
    cpu.idt_limit = 0x7FF;
    cpu.cr[0] |= 1;
    cpu.seg[CS].load_descriptor(0x08, 0x0000FFFF, 0x00CF9A00);
    cpu.seg[SS].load_descriptor(0x10, 0x0000FFFF, 0x00CF9200);
    cpu.regs[ESP] = 0x401F00;
    cpu.select_handler_table();
    for (unsigned second = 0; second < 256; second++)
        cpu.handler_table[second << 8 | 0xA3] = run::as_address(&store_eax);
    write(cpu, code_at, {0xA3, 0x00, 0x00, 0x00, 0x01});
    write(cpu, handler, {0xF4});
    ::testing::internal::CaptureStderr();
    cpu.execute_inner<4u>(100);
    const std::string text = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(text.find("Access violation in linear memory at 01000000\n"), std::string::npos) << text;
    EXPECT_EQ(cpu.eip, handler + 1);
    EXPECT_EQ(cpu.cr[2], 0x01000000u);
    // Error code, EIP, CS and EFLAGS of the faulting store on the stack.
    EXPECT_EQ(cpu.regs[ESP], 0x401F00u - 16);
    EXPECT_EQ(load_host<32>(cpu.guest_space() + 0x401F00 - 16), 2u);
    EXPECT_EQ(load_host<32>(cpu.guest_space() + 0x401F00 - 12), code_at);
    EXPECT_EQ(load_host<32>(cpu.guest_space() + 0x401F00 - 8), 8u);
    EXPECT_EQ(cpu.pending_vector, 0u);
}

using flat_fault_death_test = flat_fault_test;

TEST_F(flat_fault_death_test, fault_outside_every_guest_space_is_a_crash)
{
    void* page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(page, MAP_FAILED);
    EXPECT_EXIT(*static_cast<volatile uint32_t*>(page) = 1, ::testing::ExitedWithCode(1),
                "Unhandled access violation at PC=0x[0-9a-f]+, address=0x[0-9a-f]+ \\(write\\)");
    munmap(page, 4096);
}

TEST_F(flat_fault_death_test, unguarded_host_access_to_a_hole_is_a_crash_not_a_loop)
{
    i386_t& cpu = *a.cpu;
    EXPECT_EXIT(
        {
            uint32_t value;
            std::memcpy(&value, cpu.guest_space() + 0x20000000, 4);
            *static_cast<volatile uint32_t*>(&value);
        },
        ::testing::ExitedWithCode(1), "Access violation in linear memory at 20000000\nUnhandled access violation");
}

TEST_F(flat_fault_death_test, unguarded_host_write_to_a_read_only_page_is_a_crash)
{
    i386_t& cpu = *a.cpu;
    ASSERT_NE(cpu.mem_iface->commit(i386_t::object_part_size() + 0x600000, 0x1000, true), nullptr);
    EXPECT_EXIT(*reinterpret_cast<volatile uint8_t*>(cpu.guest_space() + 0x600000) = 1, ::testing::ExitedWithCode(1),
                "Access violation in linear memory at 00600000\nUnhandled access violation.*\\(write\\)");
}

TEST_F(flat_fault_death_test, fault_in_the_space_of_a_cpu_this_thread_does_not_run_is_a_crash)
{
    // B runs; its handler reads A's space.
    foreign_address = reinterpret_cast<volatile uint32_t*>(a.cpu->guest_space() + 0x30000000);
    write(*b.cpu, code_at, {0xD6, 0xF4});
    EXPECT_EXIT(b.cpu->run(10), ::testing::ExitedWithCode(1),
                "Access violation in linear memory at 30000000\nUnhandled access violation");
}

TEST_F(flat_fault_death_test, fault_on_a_worker_thread_is_a_crash)
{
    i386_t& cpu = *a.cpu;
    EXPECT_EXIT(std::thread([&] {
                    ensure_alternate_signal_stack();
                    *reinterpret_cast<volatile uint8_t*>(cpu.guest_space() + 0x40000000) = 1;
                }).join(),
                ::testing::ExitedWithCode(1), "Access violation in linear memory at 40000000\nUnhandled access violation");
}

// Host recursion without end on a call's cothread, as a walk the guest
// makes as deep as it likes would recurse: the guard page below the stack
// ends the run with the stack overflow's text, not as an access violation.
[[gnu::noinline]] uint64_t descend(uint64_t depth)
{
    volatile uint8_t frame[256];
    frame[0] = uint8_t(depth);
    return depth == ~uint64_t(0) ? 0 : descend(depth + 1) + frame[0];
}

void run_on_a_cothread(zul::cothread_manager_t::function_t function)
{
    zul::cothread_manager_t cothreads;
    cothreads.switch_to(cothreads.create(16384, function, nullptr));
}

TEST_F(flat_fault_death_test, recursion_into_a_cothreads_guard_page_ends_as_a_host_stack_overflow)
{
#if __has_feature(address_sanitizer)
    GTEST_SKIP() << "needs a tree without AddressSanitizer (the release tree runs it): the sanitizer reports the "
                    "overflow itself";
#endif
    EXPECT_EXIT(run_on_a_cothread([](void*) { std::_Exit(int(descend(0) & 1) + 2); }), ::testing::ExitedWithCode(1),
                ::testing::AllOf(::testing::HasSubstr("Error: Exception C00000FDh cannot be delivered: a host call "
                                                      "stack ran out\n"),
                                 ::testing::Not(::testing::HasSubstr("Unhandled access violation"))));
}

// A frame larger than the guard page, met at the end of a call's stack: the
// host memory guard's count (a page of status text and a block of page
// states), which note_copied reaches from a copy inside any call. Host
// memory lies right below the guard here, as another call's stack may: a
// frame lowered in one step would land in it and go on unseen, while one
// lowered a page at a time meets the guard first.
uintptr_t end_of_stack = 0;

[[gnu::noinline]] uint64_t descend_to_the_end()
{
    volatile uint8_t frame[128];
    frame[0] = 1;
    if (reinterpret_cast<uintptr_t>(__builtin_frame_address(0)) - end_of_stack > 1024)
        return descend_to_the_end() + frame[0];
    zul::host_memory_guard_t::note_copied(zul::host_memory_guard_t::check_step);
    return frame[0];
}

// Runs the descent on a call-sized stack whose neighbourhood below the
// guard is mapped, taken for the host memory that lies there.
[[noreturn]] void descend_on_a_stack_with_memory_below()
{
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    const size_t below = 64 << 10;
    // Once on this stack first: the loader's first resolution of each call
    // on the way takes more stack than the descent leaves.
    zul::host_memory_guard_t::note_copied(zul::host_memory_guard_t::check_step);
    zul::cothread_manager_t cothreads;
    for (int tries = 0; tries < 16; ++tries) {
        zul::cothread_manager_t::cothread_t* cothread =
            cothreads.create(64 << 10, [](void*) { std::_Exit(int(descend_to_the_end() & 1) + 2); }, nullptr);
        uint8_t* const guard = reinterpret_cast<uint8_t*>(cothread->stack) - page;
        if (mmap(guard - below, below, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1,
                 0) == guard - below) {
            end_of_stack = reinterpret_cast<uintptr_t>(cothread->stack);
            cothreads.switch_to(cothread);
        }
    }
    std::_Exit(4);
}

TEST_F(flat_fault_death_test, a_frame_larger_than_the_guard_page_at_a_cothreads_end_ends_as_a_host_stack_overflow)
{
#if __has_feature(address_sanitizer)
    GTEST_SKIP() << "needs a tree without AddressSanitizer (the release tree runs it): the sanitizer reports the "
                    "overflow itself";
#endif
    EXPECT_EXIT(descend_on_a_stack_with_memory_below(), ::testing::ExitedWithCode(1),
                ::testing::AllOf(::testing::HasSubstr("Error: Exception C00000FDh cannot be delivered: a host call "
                                                      "stack ran out\n"),
                                 ::testing::Not(::testing::HasSubstr("Unhandled access violation"))));
}

TEST_F(flat_fault_death_test, other_faults_on_a_cothread_stay_access_violations)
{
    void* page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(page, MAP_FAILED);
    static volatile uint32_t* target;
    target = static_cast<volatile uint32_t*>(page);
    EXPECT_EXIT(run_on_a_cothread([](void*) {
                    *target = 1;
                    std::_Exit(2);
                }),
                ::testing::ExitedWithCode(1), "Unhandled access violation at PC=0x[0-9a-f]+, address=0x[0-9a-f]+");
    munmap(page, 4096);
}

// A library that writes through the null result of an allocation the host
// refused, with too little address space left for a crash report: the run
// ends with the command line's error exit and the text of a failed host
// allocation, a game's while a CPU is alive, else the program's.
[[noreturn]] void write_through_null_out_of_memory()
{
    const rlim_t most = host_memory::status_bytes("VmSize") + (4 << 20);
    const rlimit bound{most, most};
    if (setrlimit(RLIMIT_AS, &bound) != 0)
        std::_Exit(2);
    *reinterpret_cast<volatile uint32_t*>(uintptr_t(0x18)) = 1;
    std::_Exit(3);
}

TEST_F(flat_fault_death_test, a_null_write_once_the_host_memory_ran_out_ends_the_game_with_its_text)
{
#if __has_feature(address_sanitizer)
    GTEST_SKIP() << "needs a tree without AddressSanitizer (the release tree runs it): the sanitizer's shadow "
                    "memory cannot be had under an address-space limit";
#endif
    EXPECT_EXIT(write_through_null_out_of_memory(), ::testing::ExitedWithCode(1),
                ::testing::AllOf(::testing::HasSubstr("Error: The game used more memory than the host could give\n"),
                                 ::testing::Not(::testing::HasSubstr("Unhandled access violation"))));
}

TEST(flat_fault_no_cpu_death_test, a_null_write_once_the_host_memory_ran_out_ends_the_program_with_its_text)
{
#if __has_feature(address_sanitizer)
    GTEST_SKIP() << "needs a tree without AddressSanitizer (the release tree runs it): the sanitizer's shadow "
                    "memory cannot be had under an address-space limit";
#endif
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    install_host_fault_handler();
    EXPECT_EXIT(write_through_null_out_of_memory(), ::testing::ExitedWithCode(1),
                ::testing::AllOf(::testing::HasSubstr("Error: The host's memory ran out\n"),
                                 ::testing::Not(::testing::HasSubstr("Unhandled access violation"))));
}

} // namespace
} // namespace i386::testing
