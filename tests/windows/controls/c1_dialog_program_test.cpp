// c1_dialog.exe runs on a win32 machine: the controls from a DIALOGEX
// template through DialogBoxParamA, Tab moving the focus along the tab
// stops into the radio group, Down checking the group's next button and
// Enter giving IDOK, which ends the dialog. C:\C1D.TXT is compared whole.

#include "tests/windows/user/program_fixture.h"

#include "windows/core/export_tables.h"

#include <gtest/gtest.h>

#include <cstring>

namespace windows_test {
namespace {

bool bound(const char* name)
{
    for (const windows::api_table_entry_t* row = windows::api_table32; row->name; ++row)
        if (row->ordinal != 0xFFFF && std::strcmp(row->name, name) == 0)
            return row->handler != nullptr;
    return false;
}

struct c1_dialog_program_test : program_fixture_t {
    c1_dialog_program_test() : program_fixture_t(VELMOX_CONTROLS_PROGRAMS) {}
};

TEST_F(c1_dialog_program_test, tab_arrow_and_enter_walk_the_dialog)
{
    if (!bound("DialogBoxParamA"))
        GTEST_SKIP() << "dialog boxes (issue 70)";
    ASSERT_EQ(run_program("D:\\C1_DIALOG.EXE"), "");
    const std::string report = fs_test::read_host_file(output / "C1D.TXT");
    if (report == "nodesktop")
        GTEST_SKIP() << "the desktop window";
    // The focus starts on OK, the first tab stop. Down's click of the
    // second radio button posts its BN_CLICKED behind the step that reads
    // the focus; Enter sends IDOK at once.
    EXPECT_EQ(report,
              "step focus=00000001\r\n"
              "step focus=00000003\r\n"
              "step focus=00000004\r\n"
              "step focus=00000005\r\n"
              "command code=00000000 id=00000005\r\n"
              "command code=00000000 id=00000001 one=00000000 two=00000001\r\n"
              "result value=00000007");
}

} // namespace
} // namespace windows_test
