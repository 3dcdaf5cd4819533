// longtext.exe gives one text of 128 MiB to a call that takes a string,
// under a host memory bound of 256 MiB above what the process holds at the
// start: each call reads the text at most once at its own size, or not at
// all where it only measures, compares or looks it up, and the guard sees
// inside the call. The process's peak stays within the text, the bound and
// one step of the guard; a call past the bound ends the game as the guard
// ends it.

#include "tests/windows/host_memory.h"
#include "tests/windows/user/program_fixture.h"

#include "lib/host_memory_guard.h"

#include <gtest/gtest.h>

#include <malloc.h>

#include <filesystem>
#include <string>

namespace windows_test {
namespace {

using zul::host_memory_guard_t;

#if __has_feature(address_sanitizer)
// The sanitizer holds freed blocks back for reuse, 256 MiB by default, and
// the guard counts them as the process's; a call that measures its text a
// piece at a time is to be judged on its own pieces, so it holds few.
extern "C" const char* __asan_default_options() { return "quarantine_size_mb=16"; }
#endif

constexpr uint64_t room = 256ull << 20;
// The program's text and its pages, the bound's room, one step of the
// guard and the allocator's slack.
constexpr uint64_t most_growth = (128ull << 20) + room + host_memory_guard_t::check_step + (48ull << 20);

struct long_text_case_t {
    const char* call;
    // The report of a call that returns, "" for one that takes the text at
    // its size and so may meet the bound.
    const char* report;
};

struct long_text_program_test : program_fixture_t, testing::WithParamInterface<long_text_case_t> {
    long_text_program_test() : program_fixture_t(VELMOX_PE_FIXTURES) {}
    ~long_text_program_test() override { host_memory_guard_t::set_bound(bound); }

    void program_starting() override { host_memory_guard_t::set_bound(host_memory_guard_t::count() + room); }

    const uint64_t bound = host_memory_guard_t::bound();
};

TEST_P(long_text_program_test, the_call_holds_the_text_at_most_once_and_within_the_bound)
{
    const long_text_case_t& row = GetParam();
#if __has_feature(thread_sanitizer)
    if (*row.report)
        GTEST_SKIP() << "needs a tree without ThreadSanitizer (the release tree runs it): the sanitizer's shadow of "
                        "the text the program writes is host memory to the guard, which ends a call that returns";
#endif
    malloc_trim(0);
    std::string end;
    const std::string command = std::string("D:\\LONGTEXT.EXE ") + row.call;
    const uint64_t growth = host_memory::peak_growth([&] { end = run_program(command.c_str()); });
    if (*row.report || end.empty()) {
        EXPECT_EQ(end, "");
        const std::string report = fs_test::read_host_file(output / "LONGTEXT.TXT");
        if (*row.report)
            EXPECT_EQ(report, row.report);
    } else {
        EXPECT_EQ(end, "The game used more memory than the host could give");
        EXPECT_FALSE(std::filesystem::exists(output / "LONGTEXT.TXT"));
    }
    EXPECT_LT(growth, most_growth) << growth / (1 << 20) << " MiB";
}

// The answers: ERROR_FILENAME_EXCED_RANGE (CEh) for a path or a command
// line longer than Windows takes, MCIERR_OUT_OF_MEMORY (108h) for an MCI
// command, ERROR_NO_SYSTEM_RESOURCES (5AAh) for a value the registry file
// cannot hold, ERROR_INVALID_PARAMETER (57h) for a key path longer than
// any kept; CSTR_EQUAL (2), lstrcmp's 0, the text's length and its extent
// for the calls that compare or measure it in place; no window of the
// name. TextOut takes the text it draws at its size, past the bound.
INSTANTIATE_TEST_SUITE_P(
    calls, long_text_program_test,
    testing::Values(long_text_case_t{"winexec", " result=00000000 error=000000ce\r\n"},
                    long_text_case_t{"fullpath", " result=00000000 error=000000ce\r\n"},
                    long_text_case_t{"comparestring", " result=00000002 error=00000000\r\n"},
                    long_text_case_t{"lstrcmp", " result=00000000 error=00000000\r\n"},
                    long_text_case_t{"mcisendstring", " result=00000108 error=00000000\r\n"},
                    long_text_case_t{"writeprofile", " result=00000000 error=000005aa\r\n"},
                    long_text_case_t{"regcreatekey", " result=00000057 error=00000000\r\n"},
                    long_text_case_t{"outputdebug", " result=00000000 error=00000000\r\n"},
                    long_text_case_t{"textout", ""},
                    long_text_case_t{"textextent", " result=00000001 error=00000000\r\n"},
                    long_text_case_t{"findwindow", " result=00000000 error=00000000\r\n"},
                    long_text_case_t{"lstrlen", " result=08000000 error=00000000\r\n"},
                    long_text_case_t{"createfile", " result=ffffffff error=000000ce\r\n"},
                    long_text_case_t{"fileattributes", " result=ffffffff error=000000ce\r\n"},
                    long_text_case_t{"loadlibrary", " result=00000000 error=000000ce\r\n"}),
    [](const testing::TestParamInfo<long_text_case_t>& info) { return std::string(info.param.call); });

} // namespace
} // namespace windows_test
