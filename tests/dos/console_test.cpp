// Console and keyboard services, the system services and AH=29h.

#include "tests/dos/dos_fixture.h"

#include "board/bios.h"

#include <ctime>

namespace dos_test {
namespace {

class console_test : public dos_fixture_t {
protected:
    // Puts key words into the BIOS keyboard buffer.
    void keys(std::initializer_list<uint16_t> words)
    {
        // The word at 41Ch is the tail, an offset from 400h into a ring running from 1Eh up to
        // 3Eh. With the tail at 3Ch the key goes to 43Ch and the tail returns to 1Eh. The head is
        // not looked at, so a caller must not queue more than 15 unread keys.
        for (uint16_t key : words) {
            const uint16_t tail = word(0x41C);
            set_word(0x400 + tail, key);
            set_word(0x41C, uint16_t(tail + 2 == 0x3E ? 0x1E : tail + 2));
        }
    }
    // The characters of the text screen's first row.
    std::string screen(unsigned count)
    {
        std::string text;
        // A text cell is two bytes, the character and then its attribute, so the step is 2.
        for (unsigned k = 0; k < count; ++k)
            text += char(byte(0xB8000 + 2 * k));
        return text;
    }
};

TEST_F(console_test, output_goes_through_the_video_bios_teletype)
{
    boot_dos();
    put_bytes(0x20000, "Hi$there");
    seg(i386::DS, 0x2000);
    reg(EDX) = 0;
    EXPECT_FALSE(call21(0x0900));
    EXPECT_EQ(reg(EAX) & 0xFFFF, 0x0900u);
    reg(EDX) = '!';
    EXPECT_FALSE(call21(0x0200));
    EXPECT_EQ(reg(EAX) & 0xFFFF, 0x0200u);
    reg(EDX) = '?';
    EXPECT_FALSE(call21(0x0600));
    // Handle 1 prints through the same teletype.
    put_bytes(0x20010, "Hello");
    reg(EBX) = 1;
    reg(ECX) = 5;
    reg(EDX) = 0x10;
    EXPECT_FALSE(call21(0x4000));
    EXPECT_EQ(reg(EAX) & 0xFFFF, 5u);
    // Output ended before the "$", and each call went on where the last one left the cursor.
    EXPECT_EQ(screen(9), "Hi!?Hello");
    // A string with no "$" in its segment stops at the segment's end.
    machine->cpu->memory_fill(0x40000, 'x', 0x10000, false);
    seg(i386::DS, 0x4000);
    reg(EDX) = 0;
    EXPECT_FALSE(call21(0x0900));
}

TEST_F(console_test, extended_keys_come_in_two_reads)
{
    boot_dos();
    // F1 (ASCII 00h), the separate Up key (ASCII E0h) and "a". The first two each need two reads,
    // a zero and then the scan code; E0h itself is never returned.
    keys({0x3B00, 0x48E0, 0x1E61});
    // The calls in turn and AL after each.
    const struct {
        uint16_t ax;
        uint32_t al;
    } reads[] = {{0x0700, 0x00}, {0x0B00, 0xFF}, {0x0700, 0x3B}, {0x0800, 0x00}, {0x0800, 0x48}};
    // The status call between the halves of F1 reports FFh: a scan code still owed counts as
    // input.
    for (const auto& read : reads) {
        EXPECT_FALSE(call21(read.ax)) << std::hex << read.ax;
        EXPECT_EQ(reg(EAX) & 0xFF, read.al) << std::hex << read.ax;
    }
    // DL=FFh turns AH=06h from output into a read that does not wait.
    reg(EDX) = 0xFF;
    EXPECT_FALSE(call21(0x0600));
    EXPECT_EQ(reg(EAX) & 0xFF, 0x61u);
    EXPECT_EQ(word(frame_flags) & 0x40, 0);
    // Nothing left: ZF set in the frame, AL kept, CF clear.
    set_word(frame_flags, 0x0203);
    reg(EAX) = 0x0677;
    EXPECT_FALSE(call21());
    EXPECT_EQ(word(frame_flags), 0x0242);
    EXPECT_EQ(reg(EAX) & 0xFFFF, 0x0677u);
    EXPECT_FALSE(call21(0x0B00));
    EXPECT_EQ(reg(EAX) & 0xFF, 0x00u);
}

TEST_F(console_test, a_read_parks_until_a_key_and_ctrl_c_calls_the_handler_only_when_not_parked)
{
    boot_dos();
    machine->cpu->seg[i386::CS].load_real(dos().stub_block[0]);
    cpu().eip = after_hook;
    reg(EAX) = 0x0800;
    machine->custom_op(0x21);
    // With the buffer empty, EIP moves back four bytes so that the guest runs the hook again, and
    // interrupts are enabled so that a key can arrive meanwhile. The frame's carry is set during
    // the wait and cleared once the read succeeds.
    EXPECT_EQ(cpu().eip, after_hook - 4u);
    EXPECT_TRUE(cpu().flags_sys & 0x200);
    EXPECT_TRUE(carry());
    keys({0x2E03});
    cpu().eip = after_hook;  // the hook runs again
    machine->custom_op(0x21);
    EXPECT_EQ(cpu().eip, after_hook);
    // A Ctrl-C that ends a wait is returned as the plain character 03h.
    EXPECT_EQ(reg(EAX) & 0xFF, 0x03u);
    EXPECT_FALSE(carry());

    // Waiting in the buffer already: a far call to the INT 23h handler, the
    // kernel's, which ends the program with code 1.
    keys({0x2E03});
    set_word(frame_flags, 0x0203);
    EXPECT_FALSE(call21(0x0800));
    EXPECT_EQ(seg(i386::CS), 0x0902);
    EXPECT_EQ(cpu().eip, 0x140u);
    // Four bytes below the usual FFF0h: the far call pushed CS and the offset after the hook, so a
    // handler that returns resumes there.
    EXPECT_EQ(reg(ESP), 0xFFECu);
    EXPECT_EQ(word(0x3FFEC), after_hook);
    EXPECT_EQ(word(0x3FFEE), 0x0902);
    EXPECT_EQ(word(frame_flags), 0x0202);
    // The handler's MOV AX,4C01h and INT 21h: the program ends with code 1.
    reg(ESP) -= 6;
    EXPECT_TRUE(call21(0x4C01));
    EXPECT_EQ(dos().exit_code, 1);
    EXPECT_EQ(machine->state.load(), 3u);
}

TEST_F(console_test, ah_07h_never_calls_the_ctrl_c_handler)
{
    boot_dos();
    // AH=07h does not check.
    keys({0x0300});
    EXPECT_FALSE(call21(0x0700));
    EXPECT_FALSE(call21(0x0700));
    EXPECT_EQ(reg(EAX) & 0xFF, 0x03u);
    // The stack pointer has not moved, so no far call was made.
    EXPECT_EQ(reg(ESP), 0xFFF0u);
}

TEST_F(console_test, system_services)
{
    boot_dos();
    seg(i386::DS, 0x1234);
    reg(EDX) = 0x0080;
    call21(0x1A00);
    EXPECT_FALSE(call21(0x2F00));
    EXPECT_EQ(seg(i386::ES), 0x1234);
    EXPECT_EQ(reg(EBX) & 0xFFFF, 0x0080u);

    seg(i386::DS, 0x4321);
    reg(EDX) = 0x0042;
    call21(0x2523);
    // Vector 23h lies at 23h * 4 = 8Ch, offset first and segment after it.
    EXPECT_EQ(word(0x8C), 0x0042);
    EXPECT_EQ(word(0x8E), 0x4321);
    call21(0x3521);
    EXPECT_EQ(seg(i386::ES), 0x0902);
    EXPECT_EQ(reg(EBX) & 0xFFFF, 0x0110u);

    // A value that cannot be the year, so the check fails if the call leaves CX alone.
    reg(ECX) = 0x5555;
    const time_t before = time(nullptr);
    EXPECT_FALSE(call21(0x2A00));
    tm local{};
    localtime_r(&before, &local);
    EXPECT_EQ(reg(ECX) & 0xFFFF, uint32_t(local.tm_year + 1900));
    EXPECT_EQ(reg(EDX) >> 8 & 0xFF, uint32_t(local.tm_mon + 1));
    EXPECT_FALSE(call21(0x2C00));
    EXPECT_EQ(reg(EDX) & 0xFF, 0u);

    // Any nonzero DL turns the break flag on, and it reads back as 1. DL is cleared in between so
    // that the 1 has to come from the call.
    reg(EDX) = 7;
    call21(0x3301);
    reg(EDX) = 0;
    call21(0x3300);
    EXPECT_EQ(reg(EDX) & 0xFF, 1u);
    call21(0x3305);
    // Boot drives count from 1 for A:, so 3 is C:.
    EXPECT_EQ(reg(EDX) & 0xFF, 3u);
    call21(0x3306);
    // BL is the major and BH the minor version: 5.0.
    EXPECT_EQ(reg(EBX) & 0xFFFF, 0x0005u);
    EXPECT_EQ(reg(EDX) & 0xFFFF, 0u);
    call21(0x3400);
    EXPECT_EQ(seg(i386::ES), 0x0902);
    EXPECT_EQ(reg(EBX) & 0xFFFF, 0x012Fu);

    // The country record wraps within its segment.
    seg(i386::DS, 0x2000);
    // Record offset 10h falls at FFF0h + 10h = 10000h, which wraps to 2000:0000, while offset 2 is
    // still at 2FFF2h.
    reg(EDX) = 0xFFF0;
    EXPECT_FALSE(call21(0x3800));
    EXPECT_EQ(reg(EBX) & 0xFFFF, 1u);
    EXPECT_EQ(byte(0x2FFF2), '$');
    EXPECT_EQ(byte(0x20000), 0x02);  // digits, record offset 10h
    EXPECT_EQ(byte(0x20006), ',');   // list separator, 16h
}

TEST_F(console_test, parse_file_names_into_an_fcb)
{
    // AL is 0 for a plain name, 1 when a wildcard was parsed and FFh for a drive that does not
    // exist. Flag bit 0 skips a leading separator: ",FILE" parses with it, and without it gives a
    // blank name and no advance. Flags 0Eh keep the drive, name and extension fields when the text
    // supplies none, so the empty string writes nothing.
    const struct {
        const char* text;
        uint8_t flags;
        uint8_t al;
        bool carry;
        const char* fields;  // drive digit, then the 11 name characters; "-" unwritten
        uint16_t advance;
    } rows[] = {
        {" FOO.TXT", 0x00, 0x00, false, "0FOO     TXT", 8},
        {"c:*.*", 0x00, 0x01, false, "3???????????", 5},
        {"*", 0x00, 0x01, false, "0???????????", 1},
        {"ab*cd.e", 0x00, 0x01, false, "0ab??????e  ", 7},
        {"q:FILE", 0x00, 0xFF, true, "------------", 0},
        {",FILE", 0x01, 0x00, false, "0FILE       ", 5},
        {",FILE", 0x00, 0x00, false, "0           ", 0},
        {"FILE/X", 0x00, 0x00, false, "0FILE       ", 4},
        {"AB\x81" "CD", 0x00, 0x00, false, "0AB         ", 2},
        {"", 0x0E, 0x00, false, "------------", 0},
        {"filename.extension", 0x00, 0x00, false, "0filenameext", 18},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        boot_dos();
        // The dashes show which FCB bytes the call left unwritten.
        machine->cpu->memory_fill(0x21000, '-', 16, false);
        name(row.text, ESI);
        seg(i386::ES, 0x2100);
        reg(EDI) = 0;
        EXPECT_EQ(call21(uint16_t(0x2900 | row.flags)), row.carry);
        EXPECT_EQ(reg(EAX) & 0xFF, row.al);
        std::string fields;
        // The drive is stored as a number, so it is turned into a digit; a byte still holding "-"
        // is passed through.
        fields += byte(0x21000) == '-' ? '-' : char('0' + byte(0x21000));
        for (unsigned k = 1; k < 12; ++k)
            fields += char(byte(0x21000 + k));
        EXPECT_EQ(fields, row.fields);
        // SI ends at the first character not consumed, and since the rows compare it directly, the
        // text has to start at offset 0.
        EXPECT_EQ(reg(ESI), row.advance);
    }
}

TEST_F(console_test, drives_and_their_fixed_answers)
{
    boot_dos();
    reg(EDX) = 2;
    EXPECT_FALSE(call21(0x1C00));
    EXPECT_EQ(reg(EAX) & 0xFF, 4u);
    EXPECT_EQ(reg(ECX), 512u);
    EXPECT_EQ(reg(EDX), 42536u);
    EXPECT_EQ(reg(EBX) & 0xFFFF, 0x198u);
    EXPECT_EQ(seg(i386::DS), 0x0902);
    // DS:BX points at the media byte: 0902:0198 is linear 9020h + 198h.
    EXPECT_EQ(byte(0x9020 + 0x198), 0xF8);
    // A drive in DL or BL, whether the call fails, and the answer under a
    // mask.
    const struct {
        uint16_t ax;
        unsigned drive_register;
        uint32_t drive;
        bool fails;
        unsigned answer_register;
        uint32_t mask, answer;
    } rows[] = {
        {0x0E00, EDX, 25, false, EAX, 0xFF, 3},  // C: is the highest drive
        {0x1900, EDX, 25, false, EAX, 0xFF, 2},
        {0x3200, EDX, 4, true, EAX, 0xFF, 0xFF},
        {0x1F00, EDX, 4, false, EBX, 0xFFFF, 0x240},
        {0x3600, EDX, 5, true, EAX, 0xFFFF, 0xFFFF},
        {0x3600, EDX, 0, false, EBX, 0xFFFF, 30000},
        {0x4408, EBX, 0, false, EAX, 0xFFFF, 1},
        {0x4408, EBX, 5, true, EAX, 0xFFFF, 0x0F},
    };
    for (const auto& row : rows) {
        reg(row.drive_register) = row.drive;
        EXPECT_EQ(call21(row.ax), row.fails) << std::hex << row.ax << " drive " << row.drive;
        EXPECT_EQ(reg(row.answer_register) & row.mask, row.answer) << std::hex << row.ax << " drive " << row.drive;
    }
}

} // namespace
} // namespace dos_test
