// The differential harness over every 32-bit member and the three lines:
// each draws what the generic function draws for its key, for 1 to 7
// workers, on primitives that reach the flat-colour partners, both sides of
// the fog start and every kind of bad value.

#include "tests/windows/directx/raster_harness.h"

#include "windows/directx/raster/raster32_keys.h"
#include "windows/directx/raster/triangle_frame.h"
#include "windows/directx/rasterizer_registry.h"

namespace windows_test {
namespace {

using namespace windows::win3d;

struct raster32_differential : raster_harness_t {};

TEST_F(raster32_differential, every_entered_triangle_draws_the_generic_pixels)
{
    const rasterizer_registry_t registry;
    for (const auto& [key, function] : registry.triangle_map32)
        if (key != 0)
            check_key<unsigned int>(key, function, 32);
    EXPECT_GT(changed, uint64_t(harness_primitives));
}

TEST_F(raster32_differential, the_unlisted_fog_free_target_draws_the_generic_pixels)
{
    constexpr uint64_t key = raster32::unlisted_fog_free_key;
    check_key<unsigned int>(key, &raster::draw_triangle<unsigned int, key>, 34);
    EXPECT_GT(changed, uint64_t(harness_primitives));
}

TEST_F(raster32_differential, the_three_lines_draw_the_generic_pixels)
{
    const rasterizer_registry_t registry;
    for (uint64_t key : raster32::line_keys)
        check_key<unsigned int>(key, registry.line_map32.at(key), 33);
    EXPECT_GT(changed, uint64_t(harness_primitives));
}

} // namespace
} // namespace windows_test
