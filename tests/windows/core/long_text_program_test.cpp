// longtext.exe gives one text of 128 MiB and a page to a call that takes a
// string: each call reads the text at most once at its own size, into one
// buffer of that size, or not at all where it only measures, compares or
// looks it up, and the guard sees inside the call. A call that returns
// peaks within the text, its copy and the run's slack; one whose copy
// passes the bound (half the copy, or a quarter) ends the game inside the
// call, within one step of the guard past the bound.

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

// One page past a power of two: a copy that grew by doubling would have
// held its last two buffers at once, each as large as the text.
constexpr uint64_t text_bytes = (128ull << 20) + 4096;
// The room of a call that returns.
constexpr uint64_t room = 256ull << 20;
// What a run holds beside the text and the call's own copy of it: the
// machine, the allocator's slack.
constexpr uint64_t slack = 48ull << 20;
// The sanitizer's shadow and red zones of a copy, beside the copy.
constexpr uint64_t copy_overhead([[maybe_unused]] uint64_t copy)
{
#if __has_feature(address_sanitizer)
    return copy / 4;
#else
    return 0;
#endif
}

struct long_text_case_t {
    const char* call;
    // The report of a call that returns; "" for one whose copy passes the
    // bound, which the guard then ends inside the call, the copy at most
    // one step past the bound.
    const char* report;
    // The host copy the call makes of the text: 0 where it measures,
    // compares or refuses it; the text's bytes read at their own size, or
    // their UTF-16 units.
    uint64_t copy;
    // The bound above what the process holds at the start.
    uint64_t room;

    // A copy that grew by doubling held its old and new buffers at once,
    // and a call the guard did not see into ran to its end: either passes
    // this.
    uint64_t most_growth() const
    {
        return text_bytes + slack + copy_overhead(copy) + (*report ? copy : room + host_memory_guard_t::check_step);
    }
};

struct long_text_program_test : program_fixture_t, testing::WithParamInterface<long_text_case_t> {
    long_text_program_test() : program_fixture_t(VELMOX_PE_FIXTURES) {}
    ~long_text_program_test() override { host_memory_guard_t::set_bound(bound); }

    void program_starting() override
    {
        host_memory_guard_t::set_bound(host_memory_guard_t::count() + GetParam().room);
    }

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
    if (*row.report) {
        EXPECT_EQ(end, "");
        EXPECT_EQ(fs_test::read_host_file(output / "LONGTEXT.TXT"), row.report);
    } else {
        EXPECT_EQ(end, "The game used more memory than the host could give");
        EXPECT_FALSE(std::filesystem::exists(output / "LONGTEXT.TXT"));
    }
    EXPECT_LT(growth, row.most_growth()) << growth / (1 << 20) << " MiB";
}

// The answers: ERROR_FILENAME_EXCED_RANGE (CEh) for a path or a command
// line longer than Windows takes, MCIERR_OUT_OF_MEMORY (108h) for an MCI
// command, ERROR_NO_SYSTEM_RESOURCES (5AAh) for a value the registry file
// cannot hold, ERROR_INVALID_PARAMETER (57h) for a key path longer than
// any kept; CSTR_EQUAL (2), lstrcmp's 0, the text's length and its extent
// for the calls that compare or measure it in place; no window of the
// name. TextOut reads the text it draws as UTF-16 and GetProcAddress the
// name it looks up as bytes, each at its size: within a room that holds
// the copy they return (ERROR_PROC_NOT_FOUND, 7Fh, for the name), within
// a smaller one the guard ends the game.
INSTANTIATE_TEST_SUITE_P(
    calls, long_text_program_test,
    testing::Values(long_text_case_t{"winexec", " result=00000000 error=000000ce\r\n", 0, room},
                    long_text_case_t{"fullpath", " result=00000000 error=000000ce\r\n", 0, room},
                    long_text_case_t{"comparestring", " result=00000002 error=00000000\r\n", 0, room},
                    long_text_case_t{"lstrcmp", " result=00000000 error=00000000\r\n", 0, room},
                    long_text_case_t{"mcisendstring", " result=00000108 error=00000000\r\n", 0, room},
                    long_text_case_t{"writeprofile", " result=00000000 error=000005aa\r\n", 0, room},
                    long_text_case_t{"regcreatekey", " result=00000057 error=00000000\r\n", 0, room},
                    long_text_case_t{"outputdebug", " result=00000000 error=00000000\r\n", 0, room},
                    long_text_case_t{"textout", " result=00000001 error=00000000\r\n", 2 * text_bytes, 3 * text_bytes},
                    long_text_case_t{"textout", "", 2 * text_bytes, text_bytes},
                    long_text_case_t{"textextent", " result=00000001 error=00000000\r\n", 0, room},
                    long_text_case_t{"findwindow", " result=00000000 error=00000000\r\n", 0, room},
                    long_text_case_t{"lstrlen", " result=08001000 error=00000000\r\n", 0, room},
                    long_text_case_t{"createfile", " result=ffffffff error=000000ce\r\n", 0, room},
                    long_text_case_t{"fileattributes", " result=ffffffff error=000000ce\r\n", 0, room},
                    long_text_case_t{"loadlibrary", " result=00000000 error=000000ce\r\n", 0, room},
                    long_text_case_t{"getprocaddress", " result=00000000 error=0000007f\r\n", text_bytes, room},
                    long_text_case_t{"getprocaddress", "", text_bytes, text_bytes / 4}),
    [](const testing::TestParamInfo<long_text_case_t>& info) {
        return std::string(info.param.call) + (*info.param.report ? "" : "_past_the_bound");
    });

} // namespace
} // namespace windows_test
