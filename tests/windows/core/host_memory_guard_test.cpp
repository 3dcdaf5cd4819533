// A game that keeps more host memory than the guard allows, each piece by a
// call its room lets through: the guard ends it with the text of a failed
// host allocation inside the call whose copy takes it past the bound, and the
// machine taken down after it gives all of it back. A game that writes more
// of its own memory than that runs on: the guard counts what the host keeps
// for it, not the program's own pages.

#include "tests/windows/host_memory.h"
#include "tests/windows/user/program_fixture.h"

#include "lib/host_memory_guard.h"
#include "windows/gdi/bitmap.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace windows_test {
namespace {

using zul::host_memory_guard_t;

// Room for the program and the machine's own work, for four of KEEPBMP's
// eight 32 MiB bitmaps, and for half of OWNMEM's 256 MiB.
constexpr uint64_t room = 128ull << 20;

struct host_memory_guard_test : program_fixture_t {
    host_memory_guard_test() : program_fixture_t(VELMOX_PE_FIXTURES) {}
    ~host_memory_guard_test() override { host_memory_guard_t::set_bound(bound); }

    // The bound comes once the machine is made, above what the process
    // holds then.
    void program_starting() override { host_memory_guard_t::set_bound(host_memory_guard_t::count() + room); }

    const uint64_t bound = host_memory_guard_t::bound();
};

TEST_F(host_memory_guard_test, a_game_past_the_bound_ends_with_the_host_memory_text)
{
    EXPECT_EQ(run_program("D:\\KEEPBMP.EXE"), "The game used more memory than the host could give");
    // The bitmaps' room lets all eight through: the guard, which sees the
    // copies of their pixels, ended the game inside the call that passed
    // the bound, before the report.
    EXPECT_FALSE(std::filesystem::exists(output / "KEEPBMP.TXT"));
    machine.reset();
    EXPECT_EQ(windows::bitmap_t::host_bytes(), 0u);
}

TEST_F(host_memory_guard_test, a_game_writing_its_own_memory_past_the_bound_runs_on)
{
#ifdef HOST_MEMORY_UNMEASURED
    // ThreadSanitizer keeps three bytes of shadow, host memory, for each byte
    // the program writes, past the room; the release and address sanitizer
    // trees run this.
    GTEST_SKIP() << "needs a tree without ThreadSanitizer (the release and sanitizer trees run it): its shadow of "
                    "the program's memory is the host's";
#endif
    EXPECT_EQ(run_program("D:\\OWNMEM.EXE"), "");
    // 65,536 pages of 4 KiB, each holding what was written.
    EXPECT_EQ(fs_test::read_host_file(output / "OWNMEM.TXT"), " pages=00010000\r\n");
}

} // namespace
} // namespace windows_test
