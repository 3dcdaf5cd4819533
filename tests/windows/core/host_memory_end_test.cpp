// A game that asks for more than the host can give, under an address-space
// limit in a child process: the failed host allocation ends the run with
// the text that says so, as any error ends it, and the machine is taken
// down after it as after any end.

#include "tests/windows/host_memory.h"
#include "tests/windows/user/program_fixture.h"

#include "board/timers.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace windows_test {
namespace {

// Room for the program and the machine's own work, and for one of its
// 128 MiB bitmaps but not two.
constexpr uint64_t headroom = 200ull << 20;

struct host_memory_end_test : program_fixture_t {
    host_memory_end_test() : program_fixture_t(VELMOX_PE_FIXTURES) {}

    // The limit comes once the program's process has reserved its address
    // space, at the machine's first timer pass; the program waits for it.
    void program_starting() override
    {
        const timers_t::id_t limit = machine->timers.add_timer("Address-space limit", [](timers_t::id_t, uint64_t) {
            const rlim_t most = host_memory::status_bytes("VmSize") + headroom;
            const rlimit bound{most, most};
            if (setrlimit(RLIMIT_AS, &bound) != 0)
                _exit(2);
        });
        machine->timers.set_timer(limit, config.host->now(), 0);
    }
};

TEST_F(host_memory_end_test, a_failed_host_allocation_ends_the_game_with_its_text)
{
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
    GTEST_SKIP() << "needs a tree without a sanitizer (the release tree runs it): the sanitizer's shadow "
                    "memory cannot be had under an address-space limit";
#endif
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(ends[0]);
        const std::string end = run_program("D:\\BIGBMP.EXE");
        machine.reset();
        const ssize_t written = ::write(ends[1], end.data(), end.size());
        _exit(written == ssize_t(end.size()) ? 0 : 3);
    }
    ::close(ends[1]);
    std::string end;
    char buffer[256];
    for (ssize_t got; (got = ::read(ends[0], buffer, sizeof buffer)) > 0;)
        end.append(buffer, size_t(got));
    ::close(ends[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child ended with status " << status;
    EXPECT_EQ(end, "The game used more memory than the host could give");
    // The game ended inside its call: it never wrote its report.
    EXPECT_FALSE(std::filesystem::exists(output / "BIGBMP.TXT"));
}

} // namespace
} // namespace windows_test
