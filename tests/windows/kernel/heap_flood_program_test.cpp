// heapflood.exe makes one-byte heap blocks and frees them all, through
// GlobalAlloc and through HeapAlloc: the host's peak resident size grows
// by what a run of the program takes, the guest memory that holds the
// blocks and little more, where the heap's bookkeeping once took some 50
// host bytes beside each 24-byte block and 100 for each freed one.

#include "tests/windows/host_memory.h"
#include "tests/windows/user/program_fixture.h"

#include <gtest/gtest.h>

#include <malloc.h>

#include <string>

namespace windows_test {
namespace {

constexpr uint64_t block_count = 200000;
// What the guest holds: each block with its guard words, and its address.
constexpr uint64_t guest_bytes = block_count * (24 + 4);
// The host's bookkeeping of a block made and then freed, with the shadow
// memory of the sanitizer tree.
constexpr uint64_t host_bytes_per_block = 32;

struct heap_flood_program_test : program_fixture_t {
    heap_flood_program_test() : program_fixture_t(VELMOX_KERNEL_PE_FIXTURES) {}

    // How far the host's peak resident size rose over a run of the program.
    uint64_t growth_of_run(const std::string& arguments)
    {
        // The last run's machine goes and the memory it freed goes back to
        // the system, so that this run cannot hide its own in it; then the
        // peak starts again from the size now.
        machine.reset();
        malloc_trim(0);
        return host_memory::peak_growth(
            [&] { EXPECT_EQ(run_program(("D:\\HEAPFLOOD.EXE " + arguments).c_str()), ""); });
    }
};

TEST_F(heap_flood_program_test, the_host_grows_by_the_guest_memory_and_little_more)
{
    // A machine and the program without the blocks.
    const uint64_t run_bytes = growth_of_run("global 1000");
    for (const std::string way : {"global", "heap"}) {
        SCOPED_TRACE(way);
        const uint64_t growth = growth_of_run(way + " " + std::to_string(block_count));
        EXPECT_EQ(fs_test::read_host_file(output / "HEAPFLOOD.TXT"),
                  " made=00030d40 unaligned=00000000" + std::string(way == "heap" ? " size=00000008" : "") +
                      " refused=00000000 again=00000001\r\n");
        EXPECT_LT(growth, run_bytes + guest_bytes + block_count * host_bytes_per_block)
            << growth / (1 << 20) << " MiB, " << run_bytes / (1 << 20) << " MiB for the run";
    }
}

} // namespace
} // namespace windows_test
