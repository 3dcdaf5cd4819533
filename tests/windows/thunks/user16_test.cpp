// The 16-bit bodies with no window manager behind them, through their
// thunks: rectangle copies, the ANSI character routines, _WSPRINTF, the
// fixed answers, the tick count, KEYBOARD.DRV's copies and __FPMATH.

#include "tests/windows/thunks/thunk16_fixture.h"

#include "lib/exception.h"
#include "windows/core/ldt.h"

#include <string>

namespace windows_test {
namespace {

using ::testing::HasSubstr;

// The fixture gives each test a data segment, `data`, over the 1000h bytes at 4000h of the block
// that also holds the stack. SP starts at 0FF0h, well below it, so pushed words and test data do
// not meet. An offset given to put() or bytes() is the same offset a body sees behind `data`.
struct user16_test : thunk16_fixture_t {
    void SetUp() override
    {
        // The base fixture comes first: it makes the process and reserves the block whose address
        // the descriptor needs.
        thunk16_fixture_t::SetUp();
        data = windows::ldt_t(descriptor_block.data()).allocate(stack.address + 0x4000, 0x1000, false);
    }
    // Copies just the bytes of the string and adds no terminator, so a caller that needs one
    // builds the string with an explicit length.
    void put(uint32_t offset, const std::string& bytes)
    {
        std::memcpy(stack.host + 0x4000 + offset, bytes.data(), bytes.size());
    }
    std::string bytes(uint32_t offset, size_t size) const
    {
        return std::string(reinterpret_cast<const char*>(stack.host + 0x4000 + offset), size);
    }
    uint16_t data = 0;
};

TEST_F(user16_test, rectangles_and_fixed_answers)
{
    put(0, std::string("\x01\x02\x03\x04\x05\x06\x07\x08", 8));
    // Far pointers are pushed selector first, then offset, so the destination data:0010h comes
    // before the source data:0000h.
    EXPECT_EQ(call("COPYRECT", {data, 0x10, data, 0}), 1u);
    EXPECT_EQ(bytes(0x10, 8), bytes(0, 8));
    EXPECT_EQ(call("SETRECTEMPTY", {data, 0}), 1u);
    EXPECT_EQ(bytes(0, 8), std::string(8, '\0'));
    EXPECT_EQ(call("GETFREESYSTEMRESOURCES", {2}), 90u);
    EXPECT_EQ(call("INITAPP", {0x1234}), 1u);
    const uint32_t ticks = call("GETTICKCOUNT", {});
    // The thunk's 32-bit result is also split for 16-bit callers, with the high word in DX.
    EXPECT_EQ(ticks, p().GetTickCount());
    EXPECT_EQ(dx(), ticks >> 16);
}

TEST_F(user16_test, ansi_characters_and_strings)
{
    // With selector 0 and a small value the argument is one character, not a pointer. Just ASCII
    // letters change: 61h becomes 41h, while E9h comes back as it was.
    EXPECT_EQ(call("ANSIUPPER", {0, 0x61}), 0x41u);
    EXPECT_EQ(call("ANSIUPPER", {0, 0xE9}), 0xE9u);
    put(0x20, "abc\xE9z");
    put(0x25, std::string(1, '\0'));
    EXPECT_EQ(call("ANSIUPPER", {data, 0x20}), uint32_t(data) << 16 | 0x20);
    EXPECT_EQ(bytes(0x20, 6), std::string("ABC\xE9Z\0", 6));
    // A string at a small linear address is a string, not "#n".
    p().cpu->memory_write_block(0x1234, reinterpret_cast<const uint8_t*>("ab\0"), 3, false);
    EXPECT_EQ(call("ANSIUPPER", {0, 0x1234}), 0x1234u);
    uint8_t low[3];
    p().cpu->memory_read_block(low, 0x1234, 3, false);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(low), 3), std::string("AB\0", 3));

    EXPECT_EQ(call("ANSINEXT", {data, 0x20}), uint32_t(data) << 16 | 0x21);
    // 25h holds the terminator, and ANSINEXT does not step past it.
    EXPECT_EQ(call("ANSINEXT", {data, 0x25}), uint32_t(data) << 16 | 0x25);

    put(0x40, std::string("caf\xE9\0", 5));
    // E9h keeps its value in both directions, and the success answer -1 fills DX as well as the
    // low word.
    EXPECT_EQ(call("ANSITOOEM", {data, 0x40, data, 0x60}), 0xFFFFFFFFu);
    EXPECT_EQ(dx(), 0xFFFFu);
    EXPECT_EQ(bytes(0x60, 5), std::string("caf\xE9\0", 5));
    EXPECT_EQ(call("OEMTOANSI", {data, 0x60, data, 0x80}), 0xFFFFFFFFu);
    EXPECT_EQ(bytes(0x80, 5), std::string("caf\xE9\0", 5));
}

// The caller's frame: the far return address, lpOut and lpFmt as far
// pointers, then 16-bit slots, two for an l conversion.
TEST_F(user16_test, wsprintf_reads_its_frame_from_the_stack)
{
    put(0x100, std::string("%d-%s-%ld\0", 10));
    put(0x120, std::string("xy\0", 3));
    // Lowest address first, the reverse of call()'s push order. The last two slots join as
    // 00012345h, which is 74565, and the text "42-xy-74565" has the 11 characters returned.
    const uint16_t frame[] = {0x0123, 0x0457, 0x0200, data, 0x0100, data, 42, 0x0120, data, 0x2345, 0x0001};
    std::memcpy(stack.host + stack_pointer, frame, sizeof frame);
    EXPECT_EQ(call("_WSPRINTF", {}), 11u);
    EXPECT_EQ(bytes(0x200, 12), std::string("42-xy-74565\0", 12));
}

TEST_F(user16_test, fpmath_accepts_the_set_up_calls_only)
{
    // The function number is BX alone: the FFFFh in the upper half of EBX must not turn call 3
    // into an unknown one.
    p().cpu->regs[i386::EBX] = 0xFFFF0003;
    EXPECT_EQ(call("__FPMATH", {}), 0u);
    p().cpu->regs[i386::EBX] = 4;
    try {
        call("__FPMATH", {});
        ADD_FAILURE() << "accepted";
    } catch (const zul::string_exception_t& error) {
        EXPECT_THAT(error.what(), HasSubstr("Unknown __FPMATH call 4"));
    }
}

} // namespace
} // namespace windows_test
