// The C runtime's rows of msvcrt.dll and crtdll.dll, each run from its stub
// through the dispatcher with its arguments on the guest stack: the stubs
// leave the arguments to the caller, and the bodies see what the thunks read.

#include "tests/windows/core/heap_handle.h"
#include "tests/windows/dispatch/dispatch_fixture.h"

#include <bit>
#include <cmath>

namespace windows_test {
namespace {

// Gives the process a heap and one block of guest memory that a test reaches from both sides:
// data.host is the host's pointer to it, data.address the guest's. Strings and buffers sit at
// fixed offsets in that block, so a test has to keep them from overlapping while they are in use.
struct c_runtime_rows_test : dispatch_fixture_t {
    void SetUp() override
    {
        dispatch_fixture_t::SetUp();
        process().process_heap = make_heap_handle(environment(), holder.handle(), 0x10000);
        data = process().reserve_virtual(0x10000, 0);
        ASSERT_NE(data.host, nullptr);
    }
    void TearDown() override { process().process_heap = {}; }

    // Writes through the host pointer, terminating zero included, and hands back the guest address
    // for use as an argument word.
    uint32_t put(uint32_t offset, std::string_view text)
    {
        std::memcpy(data.host + offset, text.data(), text.size());
        data.host[offset + text.size()] = 0;
        return data.address + offset;
    }
    std::string text_at(uint32_t address) { return std::string(process().get_string(address, -1)); }

    // Runs the row's stub with the frame's words after the return address;
    // the stub must leave ESP where it was.
    uint32_t call(const char* dll, const char* row, std::initializer_list<uint32_t> words)
    {
        // The checks here are EXPECTs because an ASSERT returns without a value, which a function
        // returning uint32_t cannot do; a failed check is reported and the call carries on.
        const uint32_t at = process().get_proc_address(dll, row);
        EXPECT_NE(at, 0u) << row;
        const uint32_t esp = place_frame(0x401005, words);
        EXPECT_EQ(run_stub(at), "") << row;
        EXPECT_EQ(cpu().eip, at + 4) << row;
        EXPECT_EQ(cpu().regs[i386::ESP], esp) << row;
        return cpu().regs[i386::EAX];
    }

    windows_process_t::reservation_t data;
};

TEST_F(c_runtime_rows_test, sprintf_from_its_stub)
{
    const uint32_t buffer = data.address + 0x100;
    const uint32_t format = put(0x10, "%s=%5d");
    EXPECT_EQ(call("msvcrt.dll", "sprintf", {buffer, format, put(0, "x"), 42}), 7u);
    EXPECT_EQ(text_at(buffer), "x=   42");
    // vsprintf takes the address of its argument words in place of the words themselves: `slots`
    // holds the address of "y", then 7. The result is 1 + 1 + 5 = 7 characters, as %5d pads to
    // five.
    const uint32_t slots = data.address + 0x200;
    const uint32_t values[] = {put(0x300, "y"), 7};
    std::memcpy(data.host + 0x200, values, sizeof values);
    EXPECT_EQ(call("msvcrt.dll", "vsprintf", {buffer, format, slots}), 7u);
    EXPECT_EQ(text_at(buffer), "y=    7");
}

// The rows run in order and build on each other. The text at d goes Hello, Helloworld, wolloworld
// (strncpy of 2 adds no terminator), wolloworldH; memcpy makes it Hello again, memmove HHelo and
// memset zHelo. The strtok rows likewise continue one string. Inserting or moving a row can change
// what later ones find.
TEST_F(c_runtime_rows_test, every_listed_row_reaches_its_body)
{
    const uint32_t hello = put(0x400, "Hello");
    const uint32_t world = put(0x410, "world");
    const uint32_t number = put(0x420, " -12x");
    const uint32_t d = data.address + 0x500;
    const uint32_t values = data.address + 0x600;
    put(0x700, "12 34");
    put(0x710, "%d %d");
    put(0x720, "a,b");
    put(0x728, ",");
    const uint32_t wide = data.address + 0x730;
    // Six bytes are two units and the terminator; the four copied below are one unit and the
    // terminator.
    std::memcpy(data.host + 0x730, u"ab", 6);
    const uint32_t wide_d = data.address + 0x740;
    std::memcpy(data.host + 0x740, u"x", 4);

    // Every put in this table runs while the table is being built, before the first row is called,
    // so each needs an offset of its own.
    struct row_t {
        const char* dll;
        const char* name;
        std::vector<uint32_t> words;
        uint32_t eax;
    } rows[] = {
        {"msvcrt.dll", "strlen", {hello}, 5},
        {"msvcrt.dll", "strcpy", {d, hello}, d},
        {"msvcrt.dll", "strcat", {d, world}, d},
        {"msvcrt.dll", "strcmp", {d, put(0x800, "Helloworld")}, 0},
        {"msvcrt.dll", "strncpy", {d, world, 2}, d},
        {"msvcrt.dll", "strncat", {d, hello, 1}, d},
        {"msvcrt.dll", "_stricmp", {d, put(0x810, "WOLLOWORLDI")}, 0xFFFFFFFF},
        {"msvcrt.dll", "_strcmpi", {d, put(0x820, "wollOWORLDh")}, 0},
        {"msvcrt.dll", "_strnicmp", {hello, put(0x830, "HELP"), 3}, 0},
        {"msvcrt.dll", "strchr", {hello, 'l'}, hello + 2},
        {"msvcrt.dll", "strrchr", {hello, 'l'}, hello + 3},
        {"msvcrt.dll", "strstr", {hello, put(0x840, "llo")}, hello + 2},
        {"msvcrt.dll", "strtok", {data.address + 0x720, data.address + 0x728}, data.address + 0x720},
        {"msvcrt.dll", "strtok", {0, data.address + 0x728}, data.address + 0x722},
        {"msvcrt.dll", "strtok", {0, data.address + 0x728}, 0},
        {"msvcrt.dll", "wcsncat", {wide_d, wide, 5}, wide_d},
        {"msvcrt.dll", "memcpy", {d, hello, 6}, d},
        {"msvcrt.dll", "memmove", {d + 1, d, 3}, d + 1},
        {"msvcrt.dll", "memset", {d, 'z', 1}, d},
        {"msvcrt.dll", "memchr", {hello, 'o', 5}, hello + 4},
        {"msvcrt.dll", "memcmp", {hello, world, 5}, 0xFFFFFFFF},
        {"msvcrt.dll", "atoi", {number}, uint32_t(-12)},
        {"msvcrt.dll", "atol", {number}, uint32_t(-12)},
        {"crtdll.dll", "atoi", {number}, uint32_t(-12)},
        {"msvcrt.dll", "toupper", {'q'}, 'Q'},
        {"msvcrt.dll", "sscanf", {data.address + 0x700, data.address + 0x710, values, values + 4}, 2},
        {"msvcrt.dll", "__dllonexit", {0x401000, 1, 2}, 0x401000},
    };
    for (const row_t& row : rows) {
        SCOPED_TRACE(std::string(row.dll) + " " + row.name);
        const std::vector<uint32_t>& w = row.words;
        // An initializer_list cannot be built from a vector, so the words are spelled out by
        // count. A row must have one to four words, since any other size falls into the last
        // branch, which reads w[3].
        const uint32_t eax = w.size() == 1 ? call(row.dll, row.name, {w[0]})
            : w.size() == 2                ? call(row.dll, row.name, {w[0], w[1]})
            : w.size() == 3                ? call(row.dll, row.name, {w[0], w[1], w[2]})
                                           : call(row.dll, row.name, {w[0], w[1], w[2], w[3]});
        EXPECT_EQ(eax, row.eax);
    }
    EXPECT_EQ(text_at(d), "zHelo");
    EXPECT_EQ(std::u16string_view(reinterpret_cast<const char16_t*>(data.host + 0x740), 4), std::u16string_view(u"xab\0", 4));
    // The 12 and 34 that sscanf stored, as little-endian dwords 0Ch and 22h.
    EXPECT_EQ(std::memcmp(data.host + 0x600, "\x0C\0\0\0\x22\0\0\0", 8), 0);
    EXPECT_EQ(thread->strtok_next, 0u);
}

TEST_F(c_runtime_rows_test, heap_and_environment_rows)
{
    test_process_t& p = process();
    const uint32_t block = call("msvcrt.dll", "malloc", {16});
    EXPECT_TRUE(p.process_heap->validate(block));
    const uint32_t moved = call("msvcrt.dll", "realloc", {block, 4000});
    EXPECT_NE(moved, 0u);
    EXPECT_EQ(call("msvcrt.dll", "free", {moved}), moved);
    // 10000h * 10001h is 100010000h, which cut to 32 bits would ask for only 10000h bytes.
    EXPECT_EQ(call("msvcrt.dll", "calloc", {0x10000, 0x10001}), 0u);
    const uint32_t zeroed = call("msvcrt.dll", "calloc", {2, 8});
    EXPECT_NE(zeroed, 0u);
    // free of 0 leaves ERROR_INVALID_PARAMETER.
    thread->last_error = 0;
    call("msvcrt.dll", "free", {0});
    EXPECT_EQ(thread->last_error, 87u);

    p.environment[u"TEMP"] = u"C:\\TEMP";
    const uint32_t copy = call("msvcrt.dll", "getenv", {put(0, "temp")});
    EXPECT_EQ(text_at(copy), "C:\\TEMP");
    EXPECT_EQ(call("msvcrt.dll", "_strdup", {put(0, "dup")}) != 0, true);
}

TEST_F(c_runtime_rows_test, floating_point_rows_use_st0)
{
    i386::i386_t& c = cpu();
    // Passes four words whatever the row takes: the stub leaves the arguments to the caller, so
    // surplus words do not upset the ESP check in `call`. The result is read from the register at
    // the new TOP.
    const auto with_double = [&](const char* name, double x, uint64_t more) {
        const uint64_t bits = std::bit_cast<uint64_t>(x);
        const uint8_t top = c.fpu_top;
        EXPECT_EQ(call("msvcrt.dll", name, {uint32_t(bits), uint32_t(bits >> 32), uint32_t(more), uint32_t(more >> 32)}),
                  0u);
        EXPECT_EQ(c.fpu_top, uint8_t((top - 1) & 7)) << name;
        return c.fpu_st[c.fpu_top];
    };
    EXPECT_EQ(with_double("sqrt", 2.0, 0), std::sqrt(2.0));
    EXPECT_EQ(with_double("log", 10.0, 0), std::log(10.0));
    // Only EAX and TOP are checked for these; c_math_test compares their values with the host's.
    for (const char* name : {"acos", "atan", "ceil", "cos", "exp", "floor", "sin"})
        with_double(name, 0.25, 0);
    EXPECT_EQ(with_double("ldexp", 1.0, 3), 8.0);
    EXPECT_EQ(with_double("frexp", 8.0, data.address), 0.5);
    // 8.0 is 0.5 * 2^4, and the low byte of the stored exponent is enough to see the 4.
    EXPECT_EQ(data.host[0], 4);
    EXPECT_EQ(with_double("pow", 4.0, std::bit_cast<uint64_t>(0.5)), 2.0);

    c.fpu_push(-1.5);
    // -1.5 truncates to -1, all ones in EDX and EAX, so EDX starts at 0 to show that it gets
    // written.
    c.regs[i386::EDX] = 0;
    EXPECT_EQ(call("msvcrt.dll", "_ftol", {}), 0xFFFFFFFFu);
    EXPECT_EQ(c.regs[i386::EDX], 0xFFFFFFFFu);
}

// Each thread splits its own string.
TEST_F(c_runtime_rows_test, strtok_keeps_its_position_per_thread)
{
    windows::windows_t& w = environment();
    auto made = std::make_unique<thread_t>(*w.handle_table, holder);
    // Taken before the move, which leaves `made` empty; the handle below needs the pointer as
    // well.
    thread_t* object = made.get();
    const live_handle_t<thread_t> other(w.handle_table->allocate(std::move(made)), object);
    const live_handle_t<thread_t> first = thread;
    const uint32_t blanks = put(0x100, " ,");
    // In " a,,b " the tokens start at 1 and 4, in "x y" at 0 and 2. The threads take turns, so a
    // position shared between them would send one into the other's string.
    const uint32_t one = put(0, " a,,b ");
    const uint32_t two = put(0x20, "x y");
    EXPECT_EQ(call("msvcrt.dll", "strtok", {one, blanks}), one + 1);
    process().calling_thread = other;
    EXPECT_EQ(call("msvcrt.dll", "strtok", {0, blanks}), 0u);  // nothing being split here
    EXPECT_EQ(call("msvcrt.dll", "strtok", {two, blanks}), two);
    process().calling_thread = first;
    EXPECT_EQ(call("msvcrt.dll", "strtok", {0, blanks}), one + 4);
    process().calling_thread = other;
    EXPECT_EQ(call("msvcrt.dll", "strtok", {0, blanks}), two + 2);
    // y runs to the end of its string, so no position is left; b is followed by a blank, so the
    // first thread needs one more call to find that nothing remains.
    EXPECT_EQ(other->strtok_next, 0u);
    process().calling_thread = first;
    EXPECT_EQ(call("msvcrt.dll", "strtok", {0, blanks}), 0u);
    EXPECT_EQ(first->strtok_next, 0u);
}

// A bad format or pointer ends the run with its message; the host is safe.
TEST_F(c_runtime_rows_test, bad_calls_end_the_run)
{
    // The text the run ends with.
    const auto run_text = [&](uint32_t at) {
        // Unlike `call`, this expects no normal return. The text is taken out and cleared so that
        // the next run's message stands alone.
        i386::i386_t& c = cpu();
        c.eip = at;
        c.run(1000);
        std::string text = c.error_text;
        c.error_text.clear();
        return text;
    };
    const uint32_t at = process().get_proc_address("msvcrt.dll", "sprintf");
    const uint32_t buffer = data.address + 0x100;
    place_frame(0x401005, {buffer, put(0, "%f"), 0, 0});
    EXPECT_EQ(run_text(at), "FATAL ERROR: Unsupported sprintf character\n");
    // A pointer into memory that is not there: the guest's #PF, which no
    // handler of the guest's can take inside an API call.
    place_frame(0x401005, {buffer, put(0, "%s"), 0x7FFF0000});
    EXPECT_EQ(run_text(at), "An unhandled exception has occurred.");
    place_frame(0x401005, {0x7FFF0000, put(0, "x")});
    EXPECT_EQ(run_text(at), "An unhandled exception has occurred.");
    const uint32_t scan = process().get_proc_address("msvcrt.dll", "sscanf");
    // One call reads both strings, so they need different offsets; the frames above can reuse
    // offset 0 because each run is over before the next put.
    place_frame(0x401005, {put(0x10, "5"), put(0, "%x")});
    EXPECT_EQ(run_text(scan), "FATAL ERROR: Unsupported sscanf character\n");
}

} // namespace
} // namespace windows_test
