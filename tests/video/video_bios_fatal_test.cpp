/*
 * Sends INT 10h requests that the video BIOS has no service for and checks the exception and the
 * exact text they produce. Each row pairs an adapter with the registers to pass and the message to
 * expect; the parameterised test boots that adapter, makes the call and compares both the last
 * report and the host's fatal text. Two further tests cover what such a stop leaves behind and a
 * VESA call that a plain VGA lets pass.
 */
#include "tests/video/video_bios_fixture.h"

namespace {

using namespace video_bios_test;

struct fatal_row_t {
    const adapter_kind_t* adapter;
    registers_t registers;
    const char* message;
};

class video_bios_fatal_t : public video_bios_fixture_t, public testing::WithParamInterface<fatal_row_t> {};

// Requests the BIOS does not implement end the run with their own text, so
// that the gap shows at once.
TEST_P(video_bios_fatal_t, ends_the_run_with_the_exact_text)
{
    boot(*GetParam().adapter);
    EXPECT_THROW(call(GetParam().registers), std::exception);
    EXPECT_EQ(fatal_message(), GetParam().message);
    // The fatal text ends in one line break: it is added only if the message has none, so the
    // Tandy row, whose message already ends in one, gets no second.
    EXPECT_EQ(host.fatal, std::string("FATAL ERROR: ") + GetParam().message +
                              (std::string(GetParam().message).ends_with('\n') ? "" : "\n"));
}

// The index in the name keeps rows of the same adapter apart, as googletest needs unique names:
// the first two become vga_0 and cga_1.
INSTANTIATE_TEST_SUITE_P(
    requests, video_bios_fatal_t,
    testing::Values(fatal_row_t{&vga, {.ax = 0x1B00}, "Unimplemented INT 10h, AH=1Bh"},
                    fatal_row_t{&cga, {.ax = 0x1C00}, "Unimplemented INT 10h, AH=1Ch"},
                    fatal_row_t{&vga, {.ax = 0xFF00}, "Unimplemented INT 10h, AH=FFh"},
                    fatal_row_t{&vga, {.ax = 0x1007}, "Unimplemented INT 10h, AH=10h, AL=7h"},
                    fatal_row_t{&vga, {.ax = 0x1017}, "Unimplemented INT 10h, AH=10h, AL=17h"},
                    fatal_row_t{&vga, {.ax = 0x1104}, "Unimplemented INT 10h, AH=11h, AL=4h"},
                    fatal_row_t{&vga, {.ax = 0x1130, .bx = 0x0600}, "Unimplemented INT 10h, AH=11h, AL=30h, BH=6h"},
                    fatal_row_t{&vga, {.ax = 0x1200, .bx = 0x0030}, "Unimplemented INT 10h, AH=12h, BL=30h"},
                    fatal_row_t{&vga, {.ax = 0x1A01}, "Unimplemented INT 10h, AH=1Ah, AL=1h"},
                    fatal_row_t{&svga, {.ax = 0x4F04}, "Unimplemented INT 10h, AH=4Fh, AL=4h"},
                    fatal_row_t{&svga, {.ax = 0x4F07}, "Unimplemented INT 10h, AH=4Fh, AL=7h"},
                    fatal_row_t{&svga, {.ax = 0x4F09}, "Unimplemented INT 10h, AH=4Fh, AL=9h"},
                    fatal_row_t{&tandy, {.ax = 0x0581}, "PCjr special active page command issued\n"}),
    [](const auto& info) { return std::string(info.param.adapter->name) + "_" + std::to_string(info.index); });

TEST_F(video_bios_fixture_t, a_stopped_service_leaves_the_registers_of_the_call)
{
    boot(tandy);
    call({.ax = 0x0003});
    EXPECT_THROW(call({.ax = 0x0581}), std::exception);
    // The page byte is still the 0 of the mode set, so the request stopped before it stored a
    // page.
    EXPECT_EQ(bda8(0x62), 0);
    EXPECT_EQ(uint16_t(cpu().regs[i386::EAX]), 0x0581);
}

TEST_F(video_bios_fixture_t, vesa_functions_on_vga_do_nothing)
{
    boot(vga);
    call({.ax = 0x4F07});
    // The same AX on the svga adapter ends the run; here it neither reports nor changes AX.
    EXPECT_TRUE(host.reports.empty());
    EXPECT_EQ(uint16_t(cpu().regs[i386::EAX]), 0x4F07);
}

} // namespace
