// w5.exe runs on a win32 machine: a modal dialog of its DIALOGEX answers
// the keys the program posts to its focus window, then a Yes/No box and an
// OK box do. C:\W5.TXT holds the answers, compared whole.

#include "tests/windows/user/program_fixture.h"

#include <gtest/gtest.h>

namespace windows_test {
namespace {

struct modal_dialogs_program_test : program_fixture_t {
    modal_dialogs_program_test() : program_fixture_t(VELMOX_USER_PROGRAMS) {}
};

TEST_F(modal_dialogs_program_test, the_dialog_and_the_boxes_answer_their_keys)
{
    ASSERT_EQ(run_program("D:\\W5.EXE"), "");
    const std::string report = fs_test::read_host_file(output / "W5.TXT");
    ASSERT_NE(report, "nodesktop") << "the program found no desktop window (GetDesktopWindow gave 0)";
    // The owner is disabled while the dialog runs; "ab" typed, list item 1
    // kept, radio 2 checked by Down; EndDialog's 7; then No (7) and Escape
    // (2), the owner enabled again after each.
    EXPECT_EQ(report,
              "init parameter=00001234 owner=00000000\r\n"
              "ok typed=00000002 first=00000061 second=00000062 selected=00000001 one=00000000 two=00000001\r\n"
              "dialog result=00000007 owner=00000001\r\n"
              "boxes yesno=00000007 ok=00000002 owner=00000001");
}

} // namespace
} // namespace windows_test
