// w4.exe runs on a win32 machine: a window of the default procedure, a key
// through TranslateMessage, the keyboard and metric calls, its own strings,
// an accelerator, its icon and cursor and the stock arrow. C:\W4.TXT holds
// the answers, compared whole.

#include "tests/windows/user/program_fixture.h"

#include <gtest/gtest.h>

namespace windows_test {
namespace {

struct default_procedure_program_test : program_fixture_t {
    default_procedure_program_test() : program_fixture_t(VELMOX_USER_PROGRAMS) {}
};

TEST_F(default_procedure_program_test, the_default_procedure_and_the_keyboard_answer_as_windows_does)
{
    ASSERT_EQ(run_program("D:\\W4.EXE"), "");
    const std::string report = fs_test::read_host_file(output / "W4.TXT");
    EXPECT_EQ(report,
              "text length=00000002 got=00000002 first=00000057 cut=00000003\r\n"
              "frame r=00000003 r=00000016 r=0000018d r=00000129 caption=00000002 client=00000001 close=00000014\r\n"
              "answers edit=00000001 font=00000001 cursor=00000000 set=00000001 high=00000000\r\n"
              "keys before=00000000 char=00000061 after=00008000 scan=0000001e named=00000001 name=00000041 "
              "ascii=00000001 is=00000061\r\n"
              "metrics cx=00000280 cy=000001e0\r\n"
              "strings a=00000006 first=0000004c w=00000004 wfirst=00000057\r\n"
              "accelerators table=00000001 translated=00000001 command=00010066\r\n"
              "images icon=00000001 shared=00000001 cursor=00000001 arrow=00000001 stock=00000001");
}

} // namespace
} // namespace windows_test
