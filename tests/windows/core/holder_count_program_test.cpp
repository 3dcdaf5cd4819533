// HOLDERS.EXE makes the host hold one object for it many times by calls
// the bounds let through, then deletes the object while the holders
// remain: the object stays until the last holder lets go, and the program
// runs to its end. The pen's holders pass what 16 bits count; the texture's
// handle, asked for as often, is held once. (No calls the bounds let
// through open one object that often: handle_base_test holds the width of
// the opens' count.)

#include "tests/windows/user/program_fixture.h"

#include <gtest/gtest.h>

#include <string>

namespace windows_test {
namespace {

struct holder_row_t {
    const char* argument;
    const char* report;
};

struct holder_count_program_test : program_fixture_t, ::testing::WithParamInterface<holder_row_t> {
    holder_count_program_test() : program_fixture_t(VELMOX_PE_FIXTURES) {}
};

TEST_P(holder_count_program_test, an_object_held_past_sixteen_bits_outlives_its_deletion)
{
    EXPECT_EQ(run_program((std::string("D:\\HOLDERS.EXE ") + GetParam().argument).c_str()), "");
    EXPECT_EQ(output_file("HOLDERS.TXT"), GetParam().report);
}

INSTANTIATE_TEST_SUITE_P(
    rows, holder_count_program_test,
    ::testing::Values(
        // 256 DCs hold the pen, each selecting it and saving it in 256
        // states; each first state restored selects it again, and it draws.
        holder_row_t{"pen", " dcs=00000100 selected=00000100 saved=00010000 deleted=00000001 restored=00000100"
                            " drawn=00ffffff closed=00000100\r\n"},
        // The device keeps a texture's handle once, answering the same
        // handle each time, for three scenes.
        holder_row_t{"texture", " opened=00000000 asked=00000000 others=00000000 scenes=00000000\r\n"}),
    [](const ::testing::TestParamInfo<holder_row_t>& row) { return std::string(row.param.argument); });

} // namespace
} // namespace windows_test
