/*
 * Calls INT 2Fh with chosen values of AX and checks the registers and the carry flag in the
 * caller's stacked flags, where the answer is returned. Functions with nothing behind them set
 * carry, and the CD-ROM check clears it. Other multiplex numbers end the run with a message naming
 * AH.
 */
#include "tests/dos/cdrom_fixture.h"

namespace dos_test {
namespace {

using multiplex_test = cdrom_fixture_t;

TEST_F(multiplex_test, answers_nothing_installed_and_the_cd_rom_check)
{
    const struct {
        uint16_t ax, result;
        bool carry;
    } rows[] = {
        {0x1600, 0x1600, true},  // no enhanced-mode Windows
        {0x1687, 0x1600, true},  // only AL is cleared: no DPMI host
        {0x4300, 0x4300, true},  // AL stays 00h: no XMS driver
        {0x4310, 0x4310, true},
        {0xBC00, 0xBC00, true},
        {0x1500, 0x1500, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.ax);
        boot_cdrom();
        seg(i386::ES, 0x1234);
        reg(EBX) = 0x5678;
        reg(ECX) = 0x9ABC;
        set_word(frame_flags, 0x0202);
        EXPECT_EQ(call2f(row.ax), row.carry);
        EXPECT_EQ(word(frame_flags), 0x0202 | (row.carry ? 1 : 0));  // IF and bit 1 kept
        EXPECT_EQ(uint16_t(reg(EAX)), row.result);
        EXPECT_EQ(seg(i386::ES), 0x1234);
        // For 1500h BX is the number of CD-ROM drives and CX the first one, counted from 0 for A:,
        // so 3 is D:.
        EXPECT_EQ(reg(EBX), row.ax == 0x1500 ? 1u : 0x5678u);
        EXPECT_EQ(reg(ECX), row.ax == 0x1500 ? 3u : 0x9ABCu);
    }
}

TEST_F(multiplex_test, the_frame_offset_wraps_in_the_stack_segment)
{
    boot_cdrom();
    // The flags lie at SP + 4: FFFEh + 4 wraps to 0002h, so linear 30002h, not 40002h.
    reg(ESP) = 0xFFFE;
    set_word(0x30002, 0x0203);
    set_word(frame_flags, 0x0202);
    call2f(0x1500);
    EXPECT_EQ(word(0x30002), 0x0202);
    call2f(0x1600);
    EXPECT_EQ(word(0x30002), 0x0203);
    EXPECT_EQ(word(frame_flags), 0x0202);
}

TEST_F(multiplex_test, other_multiplex_numbers_end_the_run)
{
    for (uint16_t ax : {0x1100, 0x1200, 0x4A00, 0x0000, 0x8000, 0xFF00}) {
        boot_cdrom();
        expect_run_ended([&] { call2f(ax); },
                         zul::string_t<char>().format("Unimplemented INT 2Fh, AH=%02Xh", ax >> 8).c_str());
    }
}

} // namespace
} // namespace dos_test
