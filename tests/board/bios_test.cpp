/*
 * Calls the BIOS handlers directly as C++ methods instead of running guest code. A test boots a
 * machine, pushes an interrupt frame, loads registers, calls a handler, then checks registers,
 * guest memory and the flags saved in the frame. Keys take the real path: `feed` puts scan codes
 * on the keyboard port and calls `int09`, which stores key words in the ring in guest memory, and
 * `int16` or `buffered` takes them out. Modifier and ring state lives in the machine, so it lasts
 * from one `feed` to the next until the next boot.
 */
#include "tests/machine/devices_fixture.h"

#include <optional>
#include <vector>

namespace machine_test {
namespace {

using i386::EAX;
using i386::EBX;
using i386::ECX;
using i386::EDX;

class bios_test : public devices_fixture_t {
protected:
    // The frame has to be pushed after each boot: handlers such as `int16` return their flags in
    // the copy saved there, which `frame_flags` addresses.
    system_t& boot_bios()
    {
        system_t& m = boot(osenv_t::bios);
        push_interrupt_frame();
        return m;
    }
    uint16_t word(uint32_t linear) { return uint16_t(machine->cpu->memory_read<0, 16>(linear)); }
    uint8_t byte(uint32_t linear) { return uint8_t(machine->cpu->memory_read<0, 8>(linear)); }
    void set_word(uint32_t linear, uint16_t value) { machine->cpu->memory_write<0, 16>(linear, value); }
    uint32_t& reg(unsigned r) { return machine->cpu->regs[r]; }
    // One call of `int09` for each byte, as the keyboard raises one interrupt per scan code;
    // prefixes such as E0h therefore have to be remembered between calls.
    void feed(std::initializer_list<uint8_t> bytes)
    {
        for (uint8_t b : bytes) {
            machine->ppi->port_a = b;
            machine->bios->int09();
        }
    }
    // Empties the ring as it reads, so a second call returns nothing unless more keys were fed.
    // Words come back as stored, F11 and grey keys included, unlike the filtered reads of INT 16h
    // AH=00h.
    std::vector<uint16_t> buffered()
    {
        std::vector<uint16_t> keys;
        while (machine->bios->key_available())
            keys.push_back(machine->bios->key_read(true));
        return keys;
    }
};

TEST_F(bios_test, PowerOnVectorsStubsAndDataArea)
{
    boot_bios();
    // 84h is 21h * 4, the vector's place in the table. It points to F000:0210, as each of these
    // stubs sits at its vector number times 16.
    EXPECT_EQ(word(0x84), 0x0210);
    EXPECT_EQ(word(0x86), 0xF000);
    // The third byte carries the vector number. The last is IRET for INT 21h but a far return for
    // INT 25h, which leaves the flags on the caller's stack.
    const uint8_t int21[] = {0x0F, 0x0B, 0x21, 0x00, 0xCF}, int25[] = {0x0F, 0x0B, 0x25, 0x00, 0xCB};
    for (unsigned i = 0; i < 5; ++i) {
        EXPECT_EQ(byte(0xF0210 + i), int21[i]);
        EXPECT_EQ(byte(0xF0250 + i), int25[i]);
    }
    EXPECT_EQ(word(0x9F * 4), 0x0800);
    // OR-ing offset and segment makes one check demand that both are zero.
    EXPECT_EQ(word(0xB5 * 4) | word(0xB5 * 4 + 2), 0);
    EXPECT_EQ(word(0xAF * 4), 0x0AF0);
    EXPECT_EQ(byte(0xF0AF2), 0xAF);

    // Head and tail (041Ah, 041Ch) both hold 001Eh, an empty ring, and its bounds 001Eh to 003Eh
    // give 16 slots of two bytes. 0280h is 640 KB of base memory.
    const struct {
        uint32_t linear;
        uint16_t value;
    } fields[] = {{0x410, 0x1029}, {0x413, 0x0280}, {0x41A, 0x001E}, {0x41C, 0x001E},
                  {0x480, 0x001E}, {0x482, 0x003E}, {0x496, 0x0010}, {0xFF000, 0x0008}};
    for (const auto& field : fields)
        EXPECT_EQ(word(field.linear), field.value) << std::hex << field.linear;
    EXPECT_EQ(byte(0xFC000), 0x00);
    EXPECT_EQ(byte(0xFFFFE), 0xFF);

    // A write to F2000h is ignored, while one to F0010h is kept: not all of the BIOS segment is
    // read-only.
    machine->cpu->memory_write<0, 8>(0xF2000, 0x55);
    EXPECT_EQ(byte(0xF2000), 0x00);
    machine->cpu->memory_write<0, 8>(0xF0010, 0x55);
    EXPECT_EQ(byte(0xF0010), 0x55);
}

TEST_F(bios_test, TandySignature)
{
    config.tandy = true;
    boot_bios();
    EXPECT_EQ(byte(0xFC000), 0x21);
}

TEST_F(bios_test, TicksOfTheDay)
{
    EXPECT_EQ(bios_t::ticks_of_day(0, 0, 0), 0u);
    // Noon is 43,200 s at about 18.206 ticks a second, 786,499.2, with the fraction cut off.
    EXPECT_EQ(bios_t::ticks_of_day(12, 0, 0), 786499u);
    EXPECT_EQ(bios_t::ticks_of_day(23, 59, 59), 0x00180074u);
}

TEST_F(bios_test, ScanCodesBecomeKeyWordsAndFlags)
{
    // `f` is the word at 0417h, the shift flags, and `t` the word at 0496h, the keyboard state. A
    // key word has the scan code high and the character low. In "Alt 123" the keypad codes 4Fh,
    // 50h and 51h add up to 123, and letting go of Alt (B8h) stores 007Bh; 256 wraps to 0 in a
    // byte and stores nothing.
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        std::vector<uint16_t> keys;
        uint16_t f, t;
    } cases[] = {
        {"Shift A", {0x2A, 0x1E, 0x9E, 0xAA}, {0x1E41}, 0x0000, 0x10},
        {"a", {0x1E}, {0x1E61}, 0x0000, 0x10},
        {"Caps Lock", {0x3A, 0xBA, 0x1E, 0x2A, 0x1E, 0xAA}, {0x1E41, 0x1E61}, 0x0040, 0x10},
        {"right Ctrl held", {0xE0, 0x1D, 0x1D, 0x9D}, {}, 0x0004, 0x14},
        {"both Ctrl keys", {0xE0, 0x1D, 0x1D, 0x9D, 0xE0, 0x9D}, {}, 0x0000, 0x10},
        {"separate Home", {0xE0, 0x47}, {0x47E0}, 0x0000, 0x10},
        {"keypad 7 with Num Lock", {0x45, 0xC5, 0x47}, {0x4737}, 0x0020, 0x10},
        {"keypad Home with Num Lock and Shift", {0x45, 0xC5, 0x2A, 0x47}, {0x4700}, 0x0022, 0x10},
        {"Alt 123", {0x38, 0x4F, 0xCF, 0x50, 0x51, 0xB8}, {0x007B}, 0x0000, 0x10},
        {"Alt 256", {0x38, 0x50, 0x4C, 0x4D, 0xB8}, {}, 0x0000, 0x10},
        {"Pause", {0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5}, {}, 0x0000, 0x10},
        {"Ctrl F1 and Ctrl Break", {0x1D, 0x3B, 0xE0, 0x46}, {0x0000}, 0x0104, 0x10},
        {"F1 Shift F1 F11", {0x3B, 0x2A, 0x3B, 0xAA, 0x57}, {0x3B00, 0x5400, 0x8500}, 0x0000, 0x10},
        {"code 00h", {0x00}, {}, 0x0000, 0x10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh boot for each case, since some end with a modifier or lock still on.
        boot_bios();
        for (uint8_t b : c.bytes)
            feed({b});
        EXPECT_EQ(buffered(), c.keys);
        EXPECT_EQ(word(0x417), c.f);
        EXPECT_EQ(word(0x496), c.t);
    }
    EXPECT_EQ(byte(0x471), 0x00);
}

TEST_F(bios_test, CtrlBreakAndCtrlAltDel)
{
    boot_bios();
    feed({0x1E, 0x1D, 0xE0, 0x46});
    EXPECT_EQ(byte(0x471), 0x80);
    EXPECT_EQ(buffered(), (std::vector<uint16_t>{0x0000}));  // the A went with the break
    // Ctrl is still down from the first `feed`, which sent no release for it, so Alt and Del
    // complete the combination. 1234h at 0472h is the warm-boot mark.
    feed({0x38, 0x53});
    EXPECT_EQ(word(0x472), 0x1234);
    EXPECT_TRUE(buffered().empty());
}

TEST_F(bios_test, AFullBufferDropsTheSixteenthKey)
{
    boot_bios();
    // The codes run from 10h to 19h and begin again. The ring has 16 slots but holds 15 keys,
    // because a head equal to the tail means empty. The last one kept is therefore the fifteenth,
    // code 14h ("t").
    for (int i = 0; i < 16; ++i)
        feed({uint8_t(0x10 + i % 10)});
    const std::vector<uint16_t> keys = buffered();
    ASSERT_EQ(keys.size(), 15u);
    EXPECT_EQ(keys.front(), 0x1071);
    EXPECT_EQ(keys.back(), 0x1474);
}

TEST_F(bios_test, Int16ReadsWaitsAndStores)
{
    system_t& m = boot_bios();
    // AH=01h on an empty ring sets ZF and leaves AX as it was; the AAh in AL shows that nothing
    // was written.
    reg(EAX) = 0x01AA;
    m.bios->int16();
    EXPECT_EQ(reg(EAX), 0x01AAu);
    EXPECT_EQ(word(frame_flags) & 0xC0, 0x40);

    // AH=00h can't block inside the handler. With no key it moves EIP back by 4, the length of the
    // stub's opcode with its vector, so the guest runs the call again, and it turns interrupts on,
    // without which no key could ever arrive.
    m.cpu->eip = 0x1004;
    m.cpu->flags_sys &= ~0x200u;
    reg(EAX) = 0x0000;
    m.bios->int16();
    EXPECT_EQ(m.cpu->eip, 0x1000u);
    EXPECT_TRUE(m.cpu->flags_sys & 0x200);
    EXPECT_EQ(m.idle_request, 3u);

    // AH=05h stores CX as a key and returns AL=0 for success. AH=01h then shows that key without
    // taking it, and AH=00h removes it, this time leaving EIP alone.
    reg(EAX) = 0x0500;
    reg(ECX) = 0x1C0D;
    set_word(frame_flags, 0x0282);  // SF comes back clear
    m.bios->int16();
    EXPECT_EQ(reg(EAX) & 0xFF, 0u);
    EXPECT_EQ(word(frame_flags), 0x0202);
    reg(EAX) = 0x0100;
    m.bios->int16();
    EXPECT_EQ(reg(EAX), 0x1C0Du);
    EXPECT_EQ(word(frame_flags) & 0x40, 0);
    reg(EAX) = 0x0000;
    m.cpu->eip = 0x1004;
    m.bios->int16();
    EXPECT_EQ(reg(EAX), 0x1C0Du);
    EXPECT_EQ(m.cpu->eip, 0x1004u);
    EXPECT_FALSE(m.bios->key_available());

    // Left Shift is bit 1 of the shift flags, which AH=12h returns in AL.
    feed({0x2A});
    reg(EAX) = 0x1200;
    m.bios->int16();
    EXPECT_EQ(reg(EAX), 0x0002u);

    reg(EAX) = 0x1000;
    EXPECT_THROW(m.bios->int16(), std::exception);
    EXPECT_EQ(fatal_message(), "Unimplemented INT 16h, AH=10h");
}

// AH=00h and 01h give what an 84-key AT keyboard could have sent: a grey
// key reads as its keypad twin (AL = 00h, not E0h), keypad Enter and "/"
// with the main keys' scan codes, and F11 and F12 are skipped; the
// character E0h typed on the keypad stays.
TEST_F(bios_test, Int16StandardReadsGiveAtKeyWords)
{
    // An empty `key` means that the standard calls must find nothing, even though INT 09h did
    // store a word for F11 or F12.
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        std::optional<uint16_t> key;
    } cases[] = {
        {"grey Up", {0xE0, 0x48}, 0x4800},
        {"grey Home", {0xE0, 0x47}, 0x4700},
        {"Ctrl grey End", {0x1D, 0xE0, 0x4F, 0x9D}, 0x7500},
        {"keypad Home", {0x47}, 0x4700},
        {"keypad Enter", {0xE0, 0x1C, 0xE0, 0x9C}, 0x1C0D},
        {"keypad /", {0xE0, 0x35, 0xE0, 0xB5}, 0x352F},
        {"Ctrl keypad Enter", {0x1D, 0xE0, 0x1C, 0xE0, 0x9C, 0x9D}, 0x1C0A},
        {"Alt 224 on the keypad", {0x38, 0x50, 0x50, 0x4B, 0xB8}, 0x00E0},
        {"F11 before a", {0x57, 0x1E}, 0x1E61},
        {"Shift F12", {0x2A, 0x58, 0xAA}, std::nullopt},
        {"Alt F11", {0x38, 0x57, 0xB8}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        system_t& m = boot_bios();
        for (uint8_t b : c.bytes)
            feed({b});
        reg(EAX) = 0x0100;
        m.bios->int16();
        EXPECT_EQ(word(frame_flags) & 0x40, c.key ? 0 : 0x40);
        // With no key to report, AX still holds the 0100h of the call.
        EXPECT_EQ(reg(EAX), c.key ? *c.key : 0x0100u);
        reg(EAX) = 0x0000;
        m.cpu->eip = 0x1004;
        m.bios->int16();
        EXPECT_EQ(m.cpu->eip, c.key ? 0x1004u : 0x1000u);
        if (c.key)
            EXPECT_EQ(reg(EAX), *c.key);
        // AH=00h must also remove the words it skips. If they stayed, they would hold slots that
        // no standard read could free.
        EXPECT_TRUE(buffered().empty());
    }
}

// A forged buffer whose head never meets its tail: the F11/F12 skip of
// AH=01h passes each slot of the ring once and gives up with ZF set; a key
// within that turn is still found.
TEST_F(bios_test, Int16SkipsEachSlotOfAForgedRingOnce)
{
    // The head moves by 2 and wraps at 3Eh, so it never equals an odd tail or one at 40h. In the
    // last case the key sits in slot 15, reached after fifteen skips.
    const struct {
        const char* name;
        uint16_t head, tail;
        int real_key_slot;  // -1: sixteen F11 words
        std::optional<uint16_t> key;
    } cases[] = {
        {"odd tail", 0x1E, 0x21, -1, std::nullopt},
        {"tail past the end", 0x1E, 0x40, -1, std::nullopt},
        {"a key after fifteen F11 words", 0x1E, 0x21, 15, 0x1E61},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        system_t& m = boot_bios();
        for (int slot = 0; slot < 16; ++slot)
            set_word(0x41E + 2 * slot, slot == c.real_key_slot ? 0x1E61 : 0x8500);
        set_word(0x41A, c.head);
        set_word(0x41C, c.tail);
        reg(EAX) = 0x0100;
        m.bios->int16();
        EXPECT_EQ(word(frame_flags) & 0x40, c.key ? 0 : 0x40);
        EXPECT_EQ(reg(EAX), c.key ? *c.key : 0x0100u);
    }
}

// A program may move the buffer through 0480h and 0482h: INT 09h stores
// there, and INT 16h and AH=05h read and store within the same bounds.
TEST_F(bios_test, AMovedBufferIsReadWithinItsOwnBounds)
{
    // Offsets count from segment 40h, so the ring is now at 0500h to 0510h with 8 slots. Starting
    // at 010Ch, q and w fill the last two, e and r go to 0100h and 0102h, and the stored Enter to
    // 0104h, which leaves the tail at 0106h.
    system_t& m = boot_bios();
    set_word(0x480, 0x0100);
    set_word(0x482, 0x0110);
    set_word(0x41A, 0x010C);
    set_word(0x41C, 0x010C);
    feed({0x10, 0x11, 0x12, 0x13});  // q w e r, wrapping past 0110h
    reg(EAX) = 0x0500;
    reg(ECX) = 0x1C0D;
    m.bios->int16();
    EXPECT_EQ(reg(EAX) & 0xFF, 0u);
    EXPECT_EQ(word(0x41C), 0x0106);
    std::vector<uint16_t> keys;
    for (int k = 0; k < 5; ++k) {
        reg(EAX) = 0x0000;
        m.cpu->eip = 0x1004;
        m.bios->int16();
        EXPECT_EQ(m.cpu->eip, 0x1004u);
        keys.push_back(uint16_t(reg(EAX)));
    }
    EXPECT_EQ(keys, (std::vector<uint16_t>{0x1071, 0x1177, 0x1265, 0x1372, 0x1C0D}));
    EXPECT_EQ(word(0x41A), 0x0106);
    EXPECT_FALSE(m.bios->key_available());
}

TEST_F(bios_test, Int15)
{
    config.ramkb = 16384;
    system_t& m = boot_bios();
    // AH=84h with DX=1 returns the four stick axes in AX, BX, CX and DX, 128 each with the stick
    // at rest.
    reg(EAX) = 0x8400;
    reg(EDX) = 1;
    m.bios->int15();
    for (unsigned r : {EAX, EBX, ECX, EDX})
        EXPECT_EQ(reg(r), 128u);
    // Buttons read as 0 while pressed: with the first one down, bit 4 drops and AL is E0h rather
    // than F0h. DX=2 is no valid subfunction and returns AH=80h with carry set.
    host.stick.buttons = 0x1;
    reg(EAX) = 0x8400;
    reg(EDX) = 0;
    m.bios->int15();
    EXPECT_EQ(reg(EAX), 0x84E0u);
    EXPECT_EQ(word(frame_flags) & 1, 0);
    reg(EDX) = 2;
    m.bios->int15();
    EXPECT_EQ(reg(EAX), 0x80E0u);
    EXPECT_EQ(word(frame_flags) & 1, 1);

    // Move 4 words from 200000h to 100010h through a descriptor table at 2000:0000.
    for (uint32_t i = 0; i < 10; ++i)
        m.cpu->memory_write<0, 8>(0x200000 + i, 0xA0 + i);
    // The source descriptor is at 10h in the table and the target's at 18h, each with its base two
    // bytes in. The base has only 24 bits; the FFh above it is the access byte and must not reach
    // the address.
    m.cpu->memory_write<0, 32>(0x20012, 0xFF200000);
    m.cpu->memory_write<0, 32>(0x2001A, 0x00100010);
    m.cpu->seg[i386::ES].load_real(0x2000);
    reg(i386::ESI) = 0;
    reg(EAX) = 0x8700;
    // CX counts words, so 8 of the 10 bytes prepared are moved, and the byte at 100018h must stay
    // untouched.
    reg(ECX) = 4;
    m.bios->int15();
    EXPECT_EQ(reg(EAX) >> 8, 0u);
    EXPECT_EQ(word(frame_flags) & 1, 0);
    EXPECT_EQ(byte(0x100010), 0xA0);
    EXPECT_EQ(byte(0x100017), 0xA7);
    EXPECT_EQ(byte(0x100018), 0x00);

    reg(EAX) = 0x8800;
    m.bios->int15();
    // 16384 KB less the first 1024 is 15360, or 3C00h.
    EXPECT_EQ(reg(EAX), 0x3C00u);

    reg(EAX) = 0xC000;
    m.bios->int15();
    // ES:BX is F000:F000, linear FF000h, where the configuration table begins with its length of
    // 8.
    EXPECT_EQ(m.cpu->seg[i386::ES].selector, 0xF000);
    EXPECT_EQ(reg(EBX), 0xF000u);
    EXPECT_EQ(word(0xFF000), 0x0008);

    reg(EAX) = 0x4F00;
    EXPECT_THROW(m.bios->int15(), std::exception);
    EXPECT_EQ(fatal_message(), "Unimplemented INT 15h, AH=4Fh");
}

TEST_F(bios_test, ExtendedMemoryIsZeroBelowOneMebibyte)
{
    // 640 - 1024 would be negative, so the size has to stop at 0 instead of wrapping to a large
    // number.
    config.ramkb = 640;
    system_t& m = boot_bios();
    reg(EAX) = 0x8800;
    m.bios->int15();
    EXPECT_EQ(reg(EAX), 0u);
}

// Expanded memory and INT 15h AH=88h hand out the same RAM above 1 MiB:
// whichever does so first keeps it.
TEST_F(bios_test, ExtendedMemoryBelongsToWhoeverHandsItOutFirst)
{
    config.ramkb = 16384;
    // Sets AX and BX afresh for each call, so no result is passed on as an argument. INT 15h goes
    // straight to the BIOS, and other vectors go through `custom_op`.
    const auto call = [this](uint8_t vector, uint16_t ax, uint16_t bx = 0) {
        reg(EAX) = ax;
        reg(EBX) = bx;
        if (vector == 0x15)
            machine->bios->int15();
        else
            machine->custom_op(vector);
        return uint16_t(reg(EAX));
    };

    boot(osenv_t::dos);
    push_interrupt_frame();
    // Detection alone claims nothing.
    call(0x67, 0x4000);
    call(0x67, 0x4200);
    call(0x67, 0x4300, 0);
    // Allocating 4 pages succeeds and claims the memory, after which AH=88h reports 0 KB, still
    // with carry clear.
    EXPECT_EQ(call(0x67, 0x4300, 4) >> 8, 0x00);
    EXPECT_EQ(call(0x15, 0x8800), 0x0000);
    EXPECT_EQ(word(frame_flags) & 1, 0);

    // A second boot gives the memory back. Now AH=88h comes first, so INT 67h stays present and
    // answers its status calls but has 0 pages in total and free, and allocation fails with 88h.
    boot(osenv_t::dos);
    push_interrupt_frame();
    call(0x67, 0x4000);
    EXPECT_EQ(call(0x15, 0x8800), 0x3C00);
    EXPECT_EQ(call(0x67, 0x4200) >> 8, 0x00);
    EXPECT_EQ(reg(EBX), 0u);
    EXPECT_EQ(reg(EDX), 0u);
    EXPECT_EQ(call(0x67, 0x4300, 1) >> 8, 0x88);
    EXPECT_EQ(call(0x67, 0x4000) >> 8, 0x00);
    EXPECT_EQ(call(0x67, 0x4100) >> 8, 0x00);
    EXPECT_EQ(call(0x67, 0x4600), 0x0040);
    EXPECT_EQ(call(0x15, 0x8800), 0x3C00);
}

TEST_F(bios_test, TickAndTimeOfDay)
{
    system_t& m = boot_bios();
    // Two ticks from 0000FFFFh give 00010001h, which checks the carry from the low word into the
    // high one. The first tick must also clear the timer's in-service bit, or the PIC would hold
    // back further interrupts.
    set_word(0x46C, 0xFFFF);
    set_word(0x46E, 0x0000);
    m.pic->master.isr = 0x01;
    m.bios->tick();
    EXPECT_EQ(m.pic->master.isr, 0);
    m.bios->tick();
    EXPECT_EQ(word(0x46C), 0x0001);
    EXPECT_EQ(word(0x46E), 0x0001);

    // 1800B0h ticks make a full day. The count simply goes on to 1800B1h, and AL, the midnight
    // flag, stays 0.
    set_word(0x46C, 0x00B0);
    set_word(0x46E, 0x0018);
    m.bios->tick();
    m.cpu->flags_sys &= ~0x200u;
    reg(EAX) = 0x0000;
    m.bios->int1a();
    EXPECT_EQ(reg(ECX), 0x18u);
    EXPECT_EQ(reg(EDX), 0xB1u);
    EXPECT_EQ(reg(EAX), 0u);
    EXPECT_TRUE(m.cpu->flags_sys & 0x200);

    reg(EAX) = 0x0200;
    EXPECT_THROW(m.bios->int1a(), std::exception);
    EXPECT_EQ(fatal_message(), "Unimplemented INT 1Ah, AH=02h");
}

TEST_F(bios_test, Int25ReadsZerosFromPresentDrives)
{
    system_t& m = boot_bios();
    // The fill reaches past the two sectors of 512 bytes, so 203FFh must turn to zero while 20400h
    // keeps its 77h.
    std::memset(m.cpu->ram + 0x20000, 0x77, 0x500);
    m.cpu->seg[i386::DS].load_real(0x2000);
    reg(EBX) = 0x0000;
    reg(ECX) = 2;
    reg(EAX) = 0x0002;
    // INT 25h reports in the live carry flag, not in the saved frame, because its stub ends with a
    // far return. Cleared here so that an old carry can't fail the check.
    m.cpu->flags_arith &= ~1;
    m.bios->int25();
    EXPECT_EQ(m.cpu->ram[0x203FF], 0x00);
    EXPECT_EQ(m.cpu->ram[0x20400], 0x77);
    EXPECT_EQ(reg(EBX), 0u);
    EXPECT_EQ(m.cpu->flags_arith & 1, 0);

    // Drive 5 isn't present: AX holds the error 8002h and carry is set.
    reg(EAX) = 0x0005;
    m.bios->int25();
    EXPECT_EQ(reg(EAX), 0x8002u);
    EXPECT_EQ(m.cpu->flags_arith & 1, 1);
}

} // namespace
} // namespace machine_test
