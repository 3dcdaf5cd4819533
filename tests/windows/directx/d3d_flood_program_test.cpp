// D3DFLOOD.EXE asks Direct3D for one record again and again with no scene
// ended, as a game that leaks them would: a texture's handle and the add
// of a viewport. The handle comes back the same every time and a second
// add is refused as Windows refuses it, while the host's peak resident
// size stays near an idle game's.

#include "tests/windows/host_memory.h"
#include "tests/windows/user/program_fixture.h"

#include <gtest/gtest.h>

#include <string>

namespace windows_test {
namespace {

#if __has_feature(address_sanitizer)
// The sanitizer holds freed blocks back for reuse, 256 MiB by default; the
// peaks measured here are to be the device's, so it holds few.
extern "C" const char* __asan_default_options() { return "quarantine_size_mb=16"; }
#endif

// The most the host may grow above its size when the program starts.
constexpr uint64_t growth_limit = 128ull << 20;

struct d3d_flood_program_test : program_fixture_t {
    d3d_flood_program_test() : program_fixture_t(VELMOX_PE_FIXTURES) {}
};

TEST_F(d3d_flood_program_test, repeated_records_are_kept_once)
{
    struct row_t {
        const char* argument;
        const char* report;
    };
    const row_t rows[] = {
        // 2^24 handles, all the first one.
        {"gethandle", " opened=00000000 made=01000000 answer=00000000 unlike=00000000\r\n"},
        // The first add, then DDERR_INVALIDPARAMS.
        {"addviewport", " opened=00000000 made=00000001 answer=80070057\r\n"},
    };
    for (const row_t& row : rows) {
        SCOPED_TRACE(row.argument);
        machine.reset();
        const uint64_t growth = host_memory::peak_growth(
            [&] { EXPECT_EQ(run_program((std::string("D:\\D3DFLOOD.EXE ") + row.argument).c_str()), ""); });
        EXPECT_EQ(fs_test::read_host_file(output / "D3DFLOOD.TXT"), row.report);
        EXPECT_LT(growth, growth_limit) << growth / (1 << 20) << " MiB";
    }
}

} // namespace
} // namespace windows_test
