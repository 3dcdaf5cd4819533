// DIALOG16.EXE, started by create_process, runs a modal dialog of its own
// template with a 16-bit dialog procedure, then a message box and a help
// request; its timer procedure answers each (Enter, or IDOK to a box with
// no focus). RESULT.BIN holds what DIALOGBOX, MESSAGEBOX, WINHELP,
// GETDLGITEM, GETDLGCTRLID and the dialog procedure's WM_COMMAND gave, as
// words.

#include "tests/windows/ne_kit/assembled.h"
#include "tests/windows/ne_kit/program_fixture.h"

#include "programs/dialog16_data.h"
#include "programs/dialog16_main.h"

namespace windows_test {
namespace {

struct dialog16_program_test : ne_program_fixture_t {};

// A Win16 dialog template: WS_POPUP | WS_VISIBLE | WS_CAPTION, one
// BS_DEFPUSHBUTTON with id 100.
std::vector<uint8_t> dialog_template()
{
    std::vector<uint8_t> bytes;
    const auto word = [&](uint16_t value) {
        bytes.push_back(uint8_t(value));
        bytes.push_back(uint8_t(value >> 8));
    };
    const auto text = [&](const char* value) {
        for (; *value; ++value)
            bytes.push_back(uint8_t(*value));
        bytes.push_back(0);
    };
    word(0x0000), word(0x90C0); // style
    bytes.push_back(1);         // items
    word(10), word(10), word(120), word(60);
    text(""), text(""), text("Dialog16");
    word(30), word(30), word(50), word(14), word(100);
    word(0x0001), word(0x5001); // WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON
    bytes.push_back(0x80);      // Button
    text("OK");
    bytes.push_back(0);
    return bytes;
}

TEST_F(dialog16_program_test, a_16bit_dialog_procedure_runs_under_the_dialog_manager)
{
    ne_kit::module_t program;
    program.name = "DIALOG16";
    program.segments = {ne_kit::assembled(programs::dialog16_main),
                        ne_kit::assembled(programs::dialog16_data, ne_kit::segment_t::data, 0x800)};
    program.data_segment = 2;
    program.stack_size = 0x2000;
    program.heap_size = 0x200;
    program.cs_ip = 0x00010000;
    program.resources = {{0x8005, "", 0x8001, "", dialog_template()}};
    put("DIALOG16.EXE", program);
    launch("DIALOG16.EXE");
    ASSERT_TRUE(run_until([&] { return machine->windows->processes.size() == 1; })) << space_host.fatal;

    auto file = drives.open("C:\\GAME\\RESULT.BIN", 0);
    ASSERT_TRUE(file) << space_host.fatal;
    uint16_t words[8] = {};
    ASSERT_EQ(file->read(reinterpret_cast<uint8_t*>(words), sizeof words), sizeof words);
    EXPECT_EQ(words[0], 0x1064) << "DIALOGBOX: ENDDIALOG's result";
    EXPECT_EQ(words[1], 1) << "MESSAGEBOX: IDOK";
    EXPECT_EQ(words[2], 1) << "WINHELP";
    EXPECT_NE(words[3], 0) << "GETDLGITEM";
    EXPECT_EQ(words[4], 100) << "GETDLGCTRLID";
    EXPECT_EQ(words[5], 100) << "WM_COMMAND's id";
}

} // namespace
} // namespace windows_test
