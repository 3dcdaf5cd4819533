// The differential harness over every 16-bit member, the fog-free target
// that has no map entry, and both lines: each draws what the generic
// function draws for its key, for 1 to 7 workers, on primitives that reach
// the flat-colour partners and both sides of the fog start.

#include "tests/windows/directx/raster_harness.h"

#include "windows/directx/raster/raster16_keys.h"
#include "windows/directx/raster/triangle_frame.h"
#include "windows/directx/rasterizer_registry.h"

namespace windows_test {
namespace {

using namespace windows::win3d;

struct raster16_differential : raster_harness_t {};

TEST_F(raster16_differential, every_entered_triangle_draws_the_generic_pixels)
{
    const rasterizer_registry_t registry;
    for (const auto& [key, function] : registry.triangle_map16)
        if (key != 0)
            check_key<unsigned short>(key, function, 16);
    EXPECT_GT(changed, uint64_t(harness_primitives));
}

TEST_F(raster16_differential, the_unlisted_fog_free_target_draws_the_generic_pixels)
{
    constexpr uint64_t key = raster16::unlisted_fog_free_key;
    check_key<unsigned short>(key, &raster::draw_triangle<unsigned short, key>, 18);
    EXPECT_GT(changed, uint64_t(harness_primitives));
}

TEST_F(raster16_differential, both_lines_draw_the_generic_pixels)
{
    const rasterizer_registry_t registry;
    EXPECT_EQ(registry.line_map16.size(), 3u);
    for (uint64_t key : raster16::line_keys)
        check_key<unsigned short>(key, registry.line_map16.at(key), 17);
    EXPECT_GT(changed, uint64_t(harness_primitives));
}

} // namespace
} // namespace windows_test
