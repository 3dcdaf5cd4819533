// The guest programs of the multimedia bodies, built by mingw-w64 and run
// on the stepped host clock; each writes what it saw to a file on C:.

#include "tests/windows/user/program_fixture.h"

#include <string>

namespace windows_test {
namespace {

constexpr const char* not_built = "Windows process creation is not built yet";

struct programs_test : program_fixture_t {
    programs_test() : program_fixture_t(VELMOX_PE_FIXTURES) {}

    std::string result_file(const char* name) const
    {
        const auto path = output / name;
        return std::filesystem::exists(path) ? fs_test::read_host_file(path) : "";
    }
};

TEST_F(programs_test, mmwave_streams_headers_and_counts_timer_ticks)
{
    for (const char* format : {"44", "22", "8"}) {
        SCOPED_TRACE(format);
        const std::string error = run_program((std::string("D:\\MMWAVE.EXE ") + format).c_str());
        if (error.find(not_built) != std::string::npos)
            GTEST_SKIP() << "needs Windows process creation (" << error << ")";
        EXPECT_EQ(error, "");
        EXPECT_EQ(result_file("MMWAVE.TXT"),
                  " caps=00000000 min=00000001 max=000186a0 begin=00000000 begin11=00000061 end=00000000 sleep ok"
                  " devs=00000001 wavecaps=00000000 VELMOX Driver\r\n"
                  " open=00000000 done=00000008 position=00000000 bytes=00010000 reset=00000000 close=00000000\r\n"
                  " kill=00000000 ticks ok killagain=0000000b\r\n");
    }
}

} // namespace
} // namespace windows_test
