// X1.EXE, a mingw-built guest program, creates DirectDraw objects through
// both ddraw.dll calls, queries the second and fourth interfaces, calls the
// window-free queries through every vtable with its stack checked around
// each call, releases them in any order and runs 5,000 QueryInterface and
// Release cycles; a second run calls AddRef, which has no body.

#include "tests/windows/user/program_fixture.h"

#include <string>

namespace windows_test {
namespace {


struct ddraw_interfaces_program_test : program_fixture_t {
    ddraw_interfaces_program_test() : program_fixture_t(VELMOX_PE_FIXTURES) {}

};

TEST_F(ddraw_interfaces_program_test, creates_queries_and_releases_through_every_vtable)
{
    const std::string error = run_program("D:\\X1.EXE");
    EXPECT_EQ(error, "");
    const std::string caps = " caps=00000000 size=0000017c dwCaps=940804c1 esp ok blank=00000000 in-range esp ok";
    const std::string memory = " memory=00000000 total=02000000 free=02000000 esp ok";
    EXPECT_EQ(output_file("X1.TXT"), " create=00000000 createex=00000000 query2=00000000 query4=00000000\r\n"
                             "IDirectDraw" + caps + "\r\n"
                             "IDirectDraw2" + caps + memory + "\r\n"
                             "IDirectDraw4" + caps + memory + "\r\n"
                             "IDirectDraw7" + caps + "\r\n"
                             " release1=00000000 esp ok\r\n"
                             "after" + caps + memory + "\r\n"
                             " cycles=00000000 fresh=00000000 freshcaps=00000000 release=00000000\r\n");
}

TEST_F(ddraw_interfaces_program_test, add_ref_has_no_body)
{
    const std::string error = run_program("D:\\X1.EXE addref");
    EXPECT_NE(error.find("Unimplemented call: IDD_AddRef (called from X1.EXE:"), std::string::npos) << error;
    EXPECT_EQ(output_file("X1.TXT"), "");
}

} // namespace
} // namespace windows_test
