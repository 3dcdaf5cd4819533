// nesting.exe's window procedure sends into itself without end, on one
// thread and on 16 at once. Each level of that nesting holds a host stack,
// so the run ends at the nesting's bound as a guest stack overflow ends a
// game, with its message, long before the host's maps or memory run out,
// and the machine gives every stack back.

#include "tests/windows/host_memory.h"
#include "tests/windows/user/program_fixture.h"

#include "windows/core/call_record.h"

#include <gtest/gtest.h>

#include <malloc.h>

#include <filesystem>
#include <string>

namespace windows_test {
namespace {

using windows::call_record_t;

// The most the host may grow above an idle machine while the nesting runs:
// the stacks' touched pages and the windows, queues and records of 16
// threads, with the sanitizer's shadow of them in its tree.
#if __has_feature(address_sanitizer)
constexpr uint64_t growth_limit = 640ull << 20;
#else
constexpr uint64_t growth_limit = 256ull << 20;
#endif

struct nesting_program_test : program_fixture_t {
    nesting_program_test() : program_fixture_t(VELMOX_USER_PROGRAMS) {}

    // The error that ended a run, with the host's peak growth over it.
    std::string run(const char* argument, uint64_t& growth)
    {
        machine.reset();
        malloc_trim(0);
        std::string error;
        growth = host_memory::peak_growth(
            [&] { error = run_program((std::string("D:\\NESTING.EXE ") + argument).c_str()); });
        EXPECT_FALSE(std::filesystem::exists(output / "NESTING.TXT"));
        machine.reset();
        EXPECT_EQ(call_record_t::held(), 0u);
        return error;
    }
};

TEST_F(nesting_program_test, a_procedure_sending_into_itself_ends_as_a_stack_overflow)
{
#if __has_feature(thread_sanitizer)
    GTEST_SKIP() << "needs a tree without ThreadSanitizer (the release tree runs it): the sanitizer keeps a record "
                    "of each host thread's calls, is not told of the host stacks the nesting switches among, and "
                    "runs out of room for thousands of nested calls (a failed allocation or a fault of its own)";
#endif
    struct row_t {
        const char* argument;
        const char* cause;
    };
    const row_t rows[] = {
        {"one", "the thread's stack ran out with its calls nested 4096 deep"},
        {"threads", "the call stacks ran out with 16384 calls in progress at once"},
    };
    for (const row_t& row : rows) {
        SCOPED_TRACE(row.argument);
        uint64_t growth = 0;
        const std::string error = run(row.argument, growth);
        EXPECT_TRUE(error.starts_with("FATAL ERROR: Exception C00000FDh at ")) << error;
        EXPECT_TRUE(error.ends_with(std::string(" cannot be delivered: ") + row.cause + "\n")) << error;
        EXPECT_LT(growth, growth_limit) << growth / (1 << 20) << " MiB";
    }
}

} // namespace
} // namespace windows_test
