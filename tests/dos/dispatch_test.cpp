// The INT 21h entry: the carry in the frame, the PSP's stack words, and the
// texts that end the run for what the kernel does not implement.

#include "tests/dos/dos_fixture.h"

namespace dos_test {
namespace {

class dispatch_test : public dos_fixture_t {};

// FFFCh + 4 is 10000h, which wraps to 0 in 16 bits, so the FLAGS word of this frame lies at linear
// 30000h and not past the segment. A handler that added without the wrap would miss it.
TEST_F(dispatch_test, the_carry_goes_into_the_frame_and_the_stack_into_the_psp)
{
    boot_dos();
    reg(ESP) = 0xFFFC;  // the FLAGS word wraps to SS:0000
    // The carry is set beforehand, so 0202h afterwards shows that a successful call clears bit 0
    // and keeps the other flags.
    set_word(0x30000, 0x0203);
    reg(EBX) = 0x1234;
    EXPECT_FALSE(call21(0x3000));
    EXPECT_EQ(word(0x30000), 0x0202);
    // AL = 5 and AH = 0 report DOS 5.0.
    EXPECT_EQ(reg(EAX) & 0xFFFF, 0x0005u);
    EXPECT_EQ(reg(EBX) & 0xFFFF, 0x1234u);
    // The PSP is at segment 0902h, linear 9020h; its words at 2Eh and 30h take the caller's SP and
    // SS.
    EXPECT_EQ(word(0x9020 + 0x2E), 0xFFFC);
    EXPECT_EQ(word(0x9020 + 0x30), 0x3000);

    push_interrupt_frame(0x0202);
    EXPECT_TRUE(call21(0x63FF));
    EXPECT_EQ(reg(EAX) & 0xFF, 0xFFu);
    // 1234h goes in through BX, so 0902h coming back must be the current PSP, which the call
    // leaves as it was.
    reg(EBX) = 0x1234;
    EXPECT_FALSE(call21(0x5000));
    EXPECT_EQ(reg(EBX) & 0xFFFF, 0x0902u);
    EXPECT_EQ(dos().current_psp, 0x0902);

    // Both calls succeed and change nothing but the carry, which is set before each one.
    for (uint16_t ax : {uint16_t(0x0D00), uint16_t(0x6700)}) {
        reg(ECX) = 0x1111;
        reg(EDX) = 0x2222;
        set_word(frame_flags, 0x0203);
        EXPECT_FALSE(call21(ax));
        EXPECT_EQ(reg(EAX), ax);
        EXPECT_EQ(reg(ECX) + reg(EDX), 0x3333u);
    }
    reg(EDX) = 0xFFFF;
    set_word(0x20000, 0xAAAA);
    seg(i386::DS, 0x2000);
    EXPECT_FALSE(call21(0x3700));
    // Only DL changes, to 2Fh ('/'); the word at DS:0000 shows that nothing is stored through DS.
    EXPECT_EQ(reg(EDX), 0xFF2Fu);
    EXPECT_EQ(word(0x20000), 0xAAAA);
}

TEST_F(dispatch_test, unimplemented_functions_end_the_run_naming_them)
{
    const struct {
        uint16_t ax;
        const char* text;
    } rows[] = {
        {0x0000, "Unimplemented INT 21h, AH=00h"},
        {0x0100, "Unimplemented INT 21h, AH=01h"},
        {0x0F00, "Unimplemented INT 21h, AH=0Fh"},
        {0x6800, "Unimplemented INT 21h, AH=68h"},
        {0x3307, "Unimplemented INT 21h, AH=33h, AL=7h"},
        {0x3702, "Unimplemented INT 21h, AH=37h, AL=2h"},
        {0x3801, "Unimplemented INT 21h, AH=38h, AL=1h"},
        {0x4307, "Unimplemented INT 21h, AH=43h, AL=07h"},
        {0x440A, "Unimplemented INT 21h, AH=44h, AL=0Ah"},
        {0x5702, "Unimplemented INT 21h, AH=57h, AL=2h"},
        {0x3F00, "Read from stdin"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        // Each row gets its own boot, so none starts from the state a fatal error left behind.
        boot_dos();
        // These matter to the 3F00h row: one byte is asked of handle 0, the standard input.
        reg(EBX) = 0;
        reg(ECX) = 1;
        expect_run_ended([&] { call21(row.ax); }, row.text);
    }
    boot_dos();
    reg(EAX) = 0x1100;
    EXPECT_THROW(machine->custom_op(0x2F), zul::string_exception_t);
    EXPECT_EQ(fatal_message(), "Unimplemented INT 2Fh, AH=11h");
    reg(EAX) = 0x4B00;
    EXPECT_THROW(machine->custom_op(0x67), zul::string_exception_t);
    EXPECT_EQ(fatal_message(), "Unimplemented INT 67h, AH=4Bh");
    for (uint16_t hook : {0x22, 0x24, 0x2E}) {
        EXPECT_THROW(machine->custom_op(hook), zul::string_exception_t);
        char text[40];
        // The hook number is printed in hexadecimal, so 22h gives "Unimplemented: custom 22h".
        std::snprintf(text, sizeof text, "Unimplemented: custom %Xh", hook);
        EXPECT_EQ(fatal_message(), text);
    }
}

} // namespace
} // namespace dos_test
