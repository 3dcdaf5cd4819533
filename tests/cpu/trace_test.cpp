// The recorders and the diagnostic texts: history ring and visited
// counters filled by the run core, the three register dumps, the listing,
// and texts about code that cannot be read.

#include <sys/mman.h>

#include <gtest/gtest.h>

#include <string>

#include "tests/cpu/run_fixture.h"

namespace i386::testing {
namespace {

// Collects what dump_visited writes.
class text_file_t : public zul::file_interface_t {
public:
    std::string text;
    uint64_t size() override { return text.size(); }
    // A sink only: reading yields no bytes, and a dump is checked through `text`.
    uint32_t read(uint8_t*, uint32_t) override { return 0; }
    uint32_t write(const uint8_t* buffer, uint32_t count) override
    {
        // Output is always appended, whatever position seek was given, so the text keeps the order
        // of the writes.
        text.append(reinterpret_cast<const char*>(buffer), count);
        return count;
    }
    uint64_t seek(uint64_t position) override { return position; }
    uint64_t tell() override { return text.size(); }
};

// A listing line with its bytes shown: the bytes padded to eight.
std::string listed(const char* address, const std::string& hex, const char* text)
{
    // Pads the hex digits to 16 and adds one space, so the text starts at column 27: 8 digits of
    // address, 2 for the colon and space, then 17. For "b83412" that is 11 spaces. `hex` must not
    // exceed 16 digits, as the subtraction is unsigned.
    return std::string(address) + ": " + hex + std::string(16 - hex.size() + 1, ' ') + text;
}

class trace_test : public run_fixture_t {
protected:
    // With 640 KiB of RAM the first address past its end is A0000h, which the tests of unreadable
    // code rely on.
    trace_test() : run_fixture_t(640 * 1024) { stop_on_hlt(); }

    // NOP, NOP, HLT at 1000h, run `times` times.
    void run_nops(unsigned times)
    {
        write(0x1000, {0x90, 0x90, 0xF4});
        for (unsigned i = 0; i < times; i++) {
            // Each pass must set eip again, since the HLT leaves it at 1003h, behind the code.
            cpu->eip = 0x1000;
            cpu->keep_running = 1;
            cpu->run(100);
        }
    }

    // Searches the machine's call log, which gets its entry before fatal_error throws. A fatal
    // error is thus found even if its exception was caught on the way.
    bool called_fatal() const
    {
        for (const std::string& call : machine.calls)
            if (call.starts_with("fatal_error"))
                return true;
        return false;
    }
};

TEST_F(trace_test, history_ring_size_and_texts)
{
    // The requested 100 entries are rounded up to a power of two, 128, and debug_count holds one
    // less than that.
    cpu->set_history_mode(100, false);
    EXPECT_EQ(cpu->history_eips.size(), 128u);
    EXPECT_EQ(cpu->debug_mode, 1u);
    EXPECT_EQ(cpu->debug_count, 127u);
    real_mode(0, 0x1000);
    run_nops(1);
    EXPECT_EQ(cpu->history_index, 3u);
    // Entry 0 is the newest. The three instructions filled slots 0 to 2, so the HLT is entry 0 and
    // the first NOP entry 2.
    EXPECT_EQ(cpu->history_string(0), listed("00001002", "f4", "hlt") + "\n");
    EXPECT_EQ(cpu->history_string(2), listed("00001000", "90", "nop") + "\n");
    // Going back 127 from slot 2 wraps round to slot 3, which was never filled. Its address is
    // still 0, where zeroed memory decodes as an ADD.
    EXPECT_EQ(cpu->history_string(127), listed("00000000", "0000", "add [bx+si],al") + "\n");
    EXPECT_EQ(cpu->history_string(128), "");

    // A size of 0 gives up the ring, and with no mode left the CPU goes back to its plain handler
    // table.
    cpu->set_history_mode(0, false);
    EXPECT_TRUE(cpu->history_eips.empty());
    EXPECT_EQ(cpu->debug_mode, 0u);
    EXPECT_EQ(cpu->handler_table, cpu->base_table);
    EXPECT_EQ(cpu->history_string(0), "");
}

TEST_F(trace_test, sixteen_bit_entry_shows_eight_digits_and_long_lines_eight_bytes)
{
    cpu->set_history_mode(4, false);
    write(0x1234, {0xB8, 0x34, 0x12});
    write(0x2000, {0x66, 0xC7, 0x06, 0x00, 0x30, 0x78, 0x56, 0x34, 0x12});
    // The ring is filled by hand, so nothing has to run. An index of 2 makes slot 1 the newest
    // entry.
    cpu->history_eips[0] = 0x1234;
    cpu->history_eips[1] = 0x2000;
    cpu->history_index = 2;
    EXPECT_EQ(cpu->history_string(1), listed("00001234", "b83412", "mov ax,1234h") + "\n");
    // The instruction has nine bytes but only eight are shown. The last one, 12h, is missing from
    // the hex column and still counts in the operand 12345678h.
    EXPECT_EQ(cpu->history_string(0), "00002000: 66c7060030785634 mov dword [3000h],12345678h\n");
}

TEST_F(trace_test, visited_counters_and_listing)
{
    cpu->set_visited_mode(true);
    // A marker that would be lost if switching the mode on a second time cleared the counters.
    cpu->visited[5] = 9;
    cpu->set_visited_mode(true);  // already on: nothing is zeroed
    EXPECT_EQ(cpu->visited[5], 9u);
    // Taken out again, because dump_visited would otherwise list address 5 ahead of the code
    // below.
    cpu->visited[5] = 0;
    EXPECT_EQ(cpu->debug_mode, 2u);

    protected_32(0x1000);
    run_nops(3);
    // A counter moves in steps of two and its lowest bit marks 32-bit code: three executions give
    // 2 * 3 + 1 = 7. The value 2 stored further down is one execution of 16-bit code.
    EXPECT_EQ(cpu->visited[0x1000], 7u);
    EXPECT_EQ(cpu->visited[0x1002], 7u);
    uint32_t address = 0x1000;
    const std::string line = cpu->disassemble_line(address, 32, true);
    EXPECT_EQ(line, listed("00001000", "90", "nop") + std::string(20, ' ') + "[3 hits]");
    EXPECT_EQ(line.find('['), 50u);
    // The address is passed by reference and moved past the instruction, here by the one byte of
    // the NOP.
    EXPECT_EQ(address, 0x1001u);

    // A 16-bit instruction right after the 32-bit ones starts a new run;
    // one execution is counted too.
    write(0x1003, {0x40});
    cpu->visited[0x1003] = 2;
    text_file_t file;
    cpu->dump_visited(file);
    const std::string pad(20, ' ');
    // A "--" line closes each run. Address 1003h follows 1002h without a gap, so only the change
    // of code size separates the two runs, and 40h is shown as "inc ax" rather than "inc eax".
    EXPECT_EQ(file.text, listed("00001000", "90", "nop") + pad + "[3 hits]\n" + listed("00001001", "90", "nop") + pad +
                             "[3 hits]\n" + listed("00001002", "f4", "hlt") + pad + "[3 hits]\n--\n" +
                             listed("00001003", "40", "inc ax") + std::string(17, ' ') + "[1 hits]\n--\n");

    cpu->set_visited_mode(false);
    EXPECT_TRUE(cpu->visited.empty());
    EXPECT_EQ(cpu->debug_mode, 0u);
}

TEST_F(trace_test, combined_modes_record_nothing)
{
    cpu->set_history_mode(8, false);
    cpu->set_visited_mode(true);
    // The modes are bits of one word: 1 for the history and 2 for the visited counters.
    EXPECT_EQ(cpu->debug_mode, 3u);
    protected_32(0x1000);
    run_nops(1);
    EXPECT_EQ(cpu->history_index, 0u);
    EXPECT_EQ(cpu->visited[0x1000], 0u);
    EXPECT_EQ(cpu->eip, 0x1003u);  // the code itself still ran
}

TEST_F(trace_test, step_modes_and_a_whole_mode_word)
{
    cpu->set_step_count(true, 0);
    // Counting with a limit of 0 means no limit, which is stored as the largest 64-bit value.
    EXPECT_EQ(cpu->step_limit, ~uint64_t(0));
    EXPECT_EQ(cpu->debug_mode, 8u);
    cpu->set_debug_step(true);
    // Step counting is bit 8 and debug stepping bit 16, and the two add up to 24.
    EXPECT_EQ(cpu->debug_mode, 24u);
    // When counting is switched off the given limit is ignored: step_limit ends up as 0, not 5.
    cpu->set_step_count(false, 5);
    cpu->set_debug_step(false);
    EXPECT_EQ(cpu->step_limit, 0u);
    EXPECT_EQ(cpu->handler_table, cpu->base_table);
    // An address history without a ring must not record through nothing.
    cpu->set_debug_mode(1);
    real_mode(0, 0x1000);
    run_nops(1);
    EXPECT_EQ(cpu->eip, 0x1003u);
    EXPECT_EQ(cpu->history_index, 0u);
}

TEST_F(trace_test, flags_string)
{
    // Bit 1 has no place in the string. The I/O privilege level is shown as a digit, even when it
    // is 0.
    EXPECT_EQ(i386_t::flags_string(0x00000002), "---0--------");
    // All the flags shown are set here and the privilege level is 3. The trap flag, bit 8, is set
    // too but has no letter.
    EXPECT_EQ(i386_t::flags_string(0x00037FD7), "VRN3ODISZAPC");
    EXPECT_EQ(i386_t::flags_string(0x00001041), "---1----Z--C");
}

TEST_F(trace_test, register_dumps)
{
    // The instruction at the given address selects the form of the dump: general registers for
    // INC, the FPU stack for D9 E8 and the MMX registers for 0F EF. The same address is rewritten
    // for each form.
    real_mode(0x0100, 0x0010);  // code at 1010h
    cpu->regs[EAX] = 0x11111111;
    cpu->regs[EBX] = 0x22222222;
    cpu->regs[ECX] = 3;
    cpu->regs[EDX] = 4;
    cpu->regs[ESI] = 5;
    cpu->regs[EDI] = 6;
    cpu->regs[EBP] = 7;
    cpu->set_eflags(0x00000246);
    cpu->seg[DS].load_real(0x1234);
    write(0x1010, {0x40});
    EXPECT_EQ(cpu->dump_registers(*cpu, cpu->eip),
              "EAX=11111111 EBX=22222222 ECX=00000003 EDX=00000004 ESI=00000005 EDI=00000006 EBP=00000007 "
              "ESP=2000:00001000 FLAGS=---0--I-Z-P- DS=1234 ES=0000 FS=0000 GS=0000 0100:" +
                  listed("00001010", "40", "inc ax") + "\n");

    write(0x1010, {0xD9, 0xE8});
    cpu->fpu_cw = 0x037F;
    cpu->fpu_sw = 0x0100;
    // The top of stack is kept apart from the status word and merged in for display: 0100h | 7 <<
    // 11 = 3900h.
    cpu->fpu_top = 7;
    // Validity goes by physical register. With the top at 7, bit 7 stands for ST0; the other seven
    // registers are empty and print as 18 blanks each.
    cpu->fpu_valid = 0x80;
    cpu->fpu_st[7] = 1.5;
    EXPECT_EQ(cpu->dump_registers(*cpu, cpu->eip),
              "  CW=037F SW=3900 ST0=         +1.5" + std::string(7 * 18, ' ') + " " +
                  listed("00001010", "d9e8", "fld1") + "\n");
    cpu->fpu_valid = 0;
    EXPECT_EQ(cpu->dump_registers(*cpu, cpu->eip),
              "  CW=037F SW=3900" + std::string(8 * 18, ' ') + " " + listed("00001010", "d9e8", "fld1") + "\n");

    write(0x1010, {0x0F, 0xEF, 0xC0});
    for (unsigned i = 0; i < 8; i++)
        cpu->fpu_st[i] = std::bit_cast<double>(0x0123456789ABCDE0ull + i);
    // The MMX registers are the raw bits of fpu_st, printed by physical number and not relative to
    // the top, which is still 7. Adding i changes only the last digit, so a mixed-up order would
    // show.
    std::string expected = "  ";
    for (unsigned i = 0; i < 8; i++)
        expected += " MM" + std::to_string(i) + "=0123456789ABCDE" + std::to_string(i);
    EXPECT_EQ(cpu->dump_registers(*cpu, cpu->eip), expected + " " + listed("00001010", "0fefc0", "pxor mm0,mm0") + "\n");
}

// What a fatal error prints about code it cannot read must not fault,
// recurse into the fatal error or leave a pending fault behind.
TEST_F(trace_test, unreadable_code_gives_an_error_line_and_no_side_effects)
{
    const auto check = [&](uint32_t ip, uint32_t linear, const std::string& suffix) {
        // Kept for comparison, because a real page fault would store its address in CR2.
        const uint32_t cr2 = cpu->cr[2];
        ::testing::internal::CaptureStderr();
        const std::string dump = cpu->dump_registers(*cpu, ip);
        // A copy, as disassemble_line moves the address it is given.
        uint32_t address = linear;
        const std::string line = cpu->disassemble_line(address, 32, true);
        const std::string err = ::testing::internal::GetCapturedStderr();
        // With no instruction to go by, the dump takes the general register form.
        EXPECT_TRUE(dump.starts_with("EAX=")) << dump;
        EXPECT_TRUE(dump.ends_with(suffix + "\n")) << dump;
        EXPECT_TRUE(line.ends_with(suffix)) << line;
        EXPECT_FALSE(called_fatal());
        EXPECT_EQ(cpu->pending_vector, 0u);
        EXPECT_EQ(cpu->cr[2], cr2);
        EXPECT_EQ(err.find("PF Exception"), std::string::npos);
    };
    {
        SCOPED_TRACE("unmapped device memory");
        real_mode(0xA000, 0);  // A0000h, beyond the 640 KiB of RAM
        check(0, 0xA0000, "000a0000: (error)");
    }
    {
        SCOPED_TRACE("instruction cut off by an unmapped page");
        // An 8Bh MOV whose ModRM byte 85h calls for a displacement. These two bytes are the last
        // of RAM, so the displacement would start at A0000h.
        write(0x9FFFE, {0x8B, 0x85});
        real_mode(0x9000, 0);
        check(0xFFFE, 0x9FFFE, "9fffe: (error)");
    }
    {
        SCOPED_TRACE("page not present with paging on");
        page_tables_t tables(*cpu, 0x10000, 0x11000);
        // Flags of 0 still create the page table and a present directory entry, so the walk fails
        // at the second level.
        tables.map(0x00400000, 0x00050000, 0);
        tables.enable();
        protected_32(0x00400000);
        check(0x00400000, 0x00400000, "00400000: (error)");
        // The TLB is indexed by linear page: 00400000h >> 12 = 400h.
        EXPECT_EQ(cpu->tlb[0x400], tlb_empty);  // the peek fills nothing
    }
}

// A flat guest space with only its first 64 KiB of guest memory committed.
class sparse_space_t : public i386_memory_interface_t {
public:
    explicit sparse_space_t(uint64_t size) : size(size)
    {
        // Reserves addresses only. With PROT_NONE a host access to any page faults until commit
        // opens it, which makes a careless read of guest memory show up as a crash.
        void* mapping = mmap(nullptr, size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        base = mapping == MAP_FAILED ? nullptr : static_cast<uint8_t*>(mapping);
    }
    ~sparse_space_t() override
    {
        if (base)
            munmap(base, size);
    }
    uint64_t page_size(uint64_t, uint64_t) override { return 4096; }
    // The guest space follows the CPU object unaligned, so ranges are
    // widened to whole host pages.
    uint8_t* commit(uint64_t offset, uint64_t length, bool) override
    {
        // For offset 1010h and length 1000h this gives 1000h to 3000h: two host pages, although
        // the length is that of one.
        const uint64_t first = offset & ~uint64_t(4095), end = (offset + length + 4095) & ~uint64_t(4095);
        if (!base || mprotect(base + first, end - first, PROT_READ | PROT_WRITE) != 0)
            return nullptr;
        // The caller gets the exact offset back, not the start of the widened range.
        return base + offset;
    }
    bool decommit(uint64_t, uint64_t) override { return true; }

private:
    uint64_t size;
    uint8_t* base;
};

class sparse_machine_t : public test_machine_t {
public:
    i386_memory_interface_t* create_memory_interface(uint64_t size) override { return new sparse_space_t(size); }
};

TEST(trace_flat, uncommitted_guest_page_gives_an_error_line)
{
    // Declared before the CPU so that it is destroyed after it; the CPU holds a pointer to the
    // machine.
    sparse_machine_t machine;
    cpu_ptr_t cpu{i386_t::create(&machine, 0, true)};
    ASSERT_TRUE(cpu->flat);
    cpu->allocate_linear_memory(0x10000, 0x1000);
    // The last committed byte: where the host page holding guest 10FFFh ends.
    const uintptr_t host_end = (reinterpret_cast<uintptr_t>(cpu->guest_space()) + 0x10FFF + 4096) & ~uintptr_t(4095);
    // If guest address 0 lay 10h into a host page, the last open byte would be guest 11FEFh,
    // beyond the 10FFFh asked for, since whole host pages are opened.
    const uint32_t last = uint32_t(host_end - reinterpret_cast<uintptr_t>(cpu->guest_space()) - 1);
    cpu->guest_space()[last] = 0x8B;  // a MOV whose ModRM lies on the uncommitted page
    uint32_t address = last;
    zul::string_t<char> expected;
    expected.format("%08x: (error)", last);
    EXPECT_EQ(cpu->disassemble_line(address, 32, true), expected);
    // Even a failed line moves the address on by one byte.
    EXPECT_EQ(address, last + 1);
    address = 0x20000;
    // Here not even the first byte can be read, and the error line is the same with the byte
    // column turned off.
    EXPECT_EQ(cpu->disassemble_line(address, 32, false), "00020000: (error)");
    EXPECT_EQ(cpu->pending_vector, 0u);
}

} // namespace
} // namespace i386::testing
