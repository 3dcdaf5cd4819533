// c1_dialog.exe runs on a win32 machine: the controls from a DIALOGEX
// template through DialogBoxParamA, Tab moving the focus along the tab
// stops into the radio group, Down checking the group's next button and
// Enter giving IDOK, which ends the dialog. C:\C1D.TXT is compared whole.

#include "tests/windows/user/program_fixture.h"

#include <gtest/gtest.h>

namespace windows_test {
namespace {

struct dialog_controls_program_test : program_fixture_t {
    dialog_controls_program_test() : program_fixture_t(VELMOX_CONTROLS_PROGRAMS) {}
};

TEST_F(dialog_controls_program_test, tab_arrow_and_enter_walk_the_dialog)
{
    ASSERT_EQ(run_program("D:\\C1_DIALOG.EXE"), "");
    const std::string report = fs_test::read_host_file(output / "C1D.TXT");
    ASSERT_NE(report, "nodesktop") << "the program found no desktop window (GetDesktopWindow gave 0)";
    // The focus starts on OK, the first tab stop. A radio button reached
    // by Tab or Down clicks itself, and its BN_CLICKED is posted behind the
    // step that reads the focus; Enter sends IDOK at once.
    EXPECT_EQ(report,
              "step focus=00000001\r\n"
              "step focus=00000003\r\n"
              "step focus=00000004\r\n"
              "command code=00000000 id=00000004\r\n"
              "step focus=00000005\r\n"
              "command code=00000000 id=00000005\r\n"
              "command code=00000000 id=00000001 one=00000000 two=00000001\r\n"
              "result value=00000007");
}

} // namespace
} // namespace windows_test
