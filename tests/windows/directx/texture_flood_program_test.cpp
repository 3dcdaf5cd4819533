// TEXFLOOD.EXE draws with 200 RGB565 textures of 513 x 768, each decoded
// into 3 MiB of full-colour texels (1,024 a row) and kept alive: the host's
// peak resident size grows by the texel copies' budget and little more,
// where every texture drawn once kept its copy for as long as it lived.
// The first texture, drawn again once the others have pushed its copy out,
// draws the same frame.

#include "tests/windows/host_memory.h"
#include "tests/windows/user/program_fixture.h"

#include "windows/directx/texel_cache.h"

#include <gtest/gtest.h>

#include <malloc.h>

#include <set>
#include <string>

namespace windows_test {
namespace {

#if __has_feature(address_sanitizer)
// The sanitizer holds freed blocks back for reuse, 256 MiB by default; the
// peaks measured here are to be the renderer's, so it holds few.
extern "C" const char* __asan_default_options() { return "quarantine_size_mb=16"; }
#endif

using windows::win3d::texel_cache_t;

constexpr uint32_t texture_count = 200;
// Beside the copies: the allocator's slack around the blocks given back and
// made again, and the sanitizer's shadow of them.
constexpr uint64_t slack = 48ull << 20;

struct texture_flood_program_test : program_fixture_t {
    texture_flood_program_test() : program_fixture_t(VELMOX_PE_FIXTURES) {}

    // How far the host's peak resident size rose over a run of the program
    // with `count` textures.
    uint64_t growth_of_run(uint32_t count)
    {
        // The last run's machine goes and the memory it freed goes back to
        // the system, so that this run cannot hide its own in it; then the
        // peak starts again from the size now.
        machine.reset();
        EXPECT_EQ(texel_cache_t::held_bytes(), 0u);
        malloc_trim(0);
        return host_memory::peak_growth(
            [&] { EXPECT_EQ(run_program(("D:\\TEXFLOOD.EXE " + std::to_string(count)).c_str()), ""); });
    }
};

TEST_F(texture_flood_program_test, the_texel_copies_stay_within_their_budget_and_draw_the_same)
{
    // A machine and the program with its first texture alone.
    const uint64_t run_bytes = growth_of_run(1);
    const uint64_t growth = growth_of_run(texture_count);
    char expected[128];
    std::snprintf(expected, sizeof expected,
                  " opened=00000000 made=%08x create=00000000 begin=00000000 clear=00000000"
                  " settexture=00000000 draw=00000000 end=00000000\r\n",
                  texture_count);
    EXPECT_EQ(fs_test::read_host_file(output / "TEXFLOOD.TXT"), expected);
    EXPECT_LT(growth, run_bytes + texel_cache_t::budget + slack)
        << growth / (1 << 20) << " MiB, " << run_bytes / (1 << 20) << " MiB for the run";

    const std::string first = fs_test::read_host_file(output / "FIRST.RAW");
    ASSERT_EQ(first.size(), 640u * 480 * 2);
    EXPECT_EQ(fs_test::read_host_file(output / "AGAIN.RAW"), first);
    // The pattern, not a clear.
    EXPECT_GT(std::set<char>(first.begin(), first.end()).size(), 64u);
    machine.reset();
    EXPECT_EQ(texel_cache_t::held_bytes(), 0u);
}

} // namespace
} // namespace windows_test
