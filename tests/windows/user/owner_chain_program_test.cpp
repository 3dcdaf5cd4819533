// owners.exe makes the walks a game may make as deep as it likes on a
// call's small host stack: an owner chain of 1,000 windows brought to the
// top and destroyed, and 400 modal dialogs each opened from the one before. It also destroys windows again from their own destruction's
// messages, which fails as on a window gone and sends nothing twice, and
// nests 40 child dialogs, each placed twice as far out as its parent, past
// what 32 bits hold. Each case runs to its end.

#include "tests/windows/user/program_fixture.h"

#include <string>

namespace windows_test {
namespace {

struct row_t {
    const char* argument;
    const char* report;
};

struct owner_chain_program_test : program_fixture_t, ::testing::WithParamInterface<row_t> {
    owner_chain_program_test() : program_fixture_t(VELMOX_USER_PROGRAMS) {}
};

TEST_P(owner_chain_program_test, runs_to_its_end)
{
    ASSERT_EQ(run_program((std::string("D:\\OWNERS.EXE ") + GetParam().argument).c_str()), "");
    machine.reset();
    EXPECT_EQ(fs_test::read_host_file(output / "OWNERS.TXT"), GetParam().report);
}

INSTANTIATE_TEST_SUITE_P(
    cases, owner_chain_program_test,
    ::testing::Values(row_t{"position", " result=00000001 ordered=00000001"},
                      // The last window of the chain is destroyed first, the first last.
                      row_t{"destroy", " result=00000001 destroys=000003e8 first=000003e7 last=00000000 alive=00000000"},
                      row_t{"dialogs", " result=00000190 deepest=00000190"},
                      row_t{"controls", " made=00000028 result=00000001 alive=00000000"},
                      row_t{"self", " result=00000001 refused=00000002 others=00000000 destroys=00000002 alive=00000000"},
                      row_t{"ncdestroy",
                            " result=00000001 refused=00000002 others=00000000 destroys=00000002 alive=00000000"},
                      row_t{"parent",
                            " result=00000001 refused=00000001 others=00000000 destroys=00000002 alive=00000000"},
                      // The parent, destroyed from the child's WM_DESTROY, is no second call.
                      row_t{"childfirst",
                            " result=00000001 refused=00000000 others=00000001 destroys=00000002 alive=00000000"},
                      row_t{"exitthread", " destroys=00000001 alive=00000000"}),
    [](const ::testing::TestParamInfo<row_t>& info) { return std::string(info.param.argument); });

} // namespace
} // namespace windows_test
