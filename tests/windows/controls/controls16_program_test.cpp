// CONTROLS16.EXE, started by create_process, drives a check box, a
// read-only edit and a scroll bar through their USER.EXE entries with the
// Win16 control numbers and through USER's scroll-bar calls; RESULT.BIN
// holds the answers as words, then the SCROLLINFO the bar filled.

#include "tests/windows/ne_kit/assembled.h"
#include "tests/windows/ne_kit/program_fixture.h"

#include "programs/controls16_data.h"
#include "programs/controls16_main.h"

namespace windows_test {
namespace {

struct controls16_program_test : ne_program_fixture_t {};

TEST_F(controls16_program_test, win16_control_messages_reach_the_controls_renumbered)
{
    ne_kit::module_t program;
    program.name = "CONTROLS16";
    program.segments = {ne_kit::assembled(programs::controls16_main),
                        ne_kit::assembled(programs::controls16_data, ne_kit::segment_t::data, 0x800)};
    program.data_segment = 2;
    program.stack_size = 0x2000;
    program.heap_size = 0x200;
    program.cs_ip = 0x00010000;
    put("CONTROLS16.EXE", program);
    launch("CONTROLS16.EXE");
    ASSERT_TRUE(run_until([&] { return machine->windows->processes.size() == 1; })) << space_host.fatal;

    auto file = drives.open("C:\\GAME\\RESULT.BIN", 0);
    ASSERT_TRUE(file) << space_host.fatal;
    uint16_t words[48] = {};
    ASSERT_EQ(file->read(reinterpret_cast<uint8_t*>(words), sizeof words), sizeof words);
    const struct {
        size_t at;
        uint16_t value;
        const char* what;
    } answers[] = {
        {0, 1, "BM_GETCHECK after BM_SETCHECK"},
        // WM_CTLCOLOR's CTLCOLOR_EDIT: a 16-bit process's read-only edit
        // asks for the edit colour.
        {1, 1, "the colour the read-only edit asked for"},
        {2, 2, "EM_GETSEL's start"},
        {3, 4, "EM_GETSEL's end"},
        {5, 150, "SETSCROLLPOS's answer, the position taken"},
        {6, 150, "GETSCROLLPOS"},
        {7, 1, "GETSCROLLRANGE"},
        {8, 5, "GETSCROLLRANGE's minimum"},
        {9, 300, "GETSCROLLRANGE's maximum"},
        {10, 1, "SBM_GETSCROLLINFO"},
        // The SCROLLINFO it filled through its far pointer.
        {36, 5, "SCROLLINFO's nMin"},
        {38, 300, "SCROLLINFO's nMax"},
        {42, 150, "SCROLLINFO's nPos"},
        {11, 150, "SBM_GETPOS"},
        {12, 0x5000, "the style's high word after SHOWSCROLLBAR"},
    };
    for (const auto& answer : answers)
        EXPECT_EQ(words[answer.at], answer.value) << answer.what;
}

} // namespace
} // namespace windows_test
