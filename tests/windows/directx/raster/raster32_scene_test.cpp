// A scene through the queue and real workers that selects every listed
// 32-bit key in turn, in its own vertex format: no key is reported
// missing, and the pixels equal those the generic functions draw for the
// same scene. The fog-free target that has no map entry, selected
// directly, is reported missing.

#include "tests/windows/directx/raster/raster_scene_fixture.h"

#include "windows/directx/raster/raster32_keys.h"

namespace windows_test {
namespace {

using namespace windows::win3d;

struct raster32_scene : raster_scene_fixture_t {};

TEST_F(raster32_scene, every_listed_key_is_found_and_draws_the_generic_pixels)
{
    expect_every_key_found_and_generic(32, raster32::triangle_keys, raster32::line_keys);
}

TEST_F(raster32_scene, a_viewport_beyond_the_target_leaves_the_guard_columns)
{
    expect_guard_columns_kept(32, raster32::triangle_keys, raster32::line_keys);
}

TEST_F(raster32_scene, the_unlisted_fog_free_target_selected_directly_is_missing)
{
    // Recorded as TRIANGLE32.
    expect_unlisted_missing(32, raster32::unlisted_fog_free_key, kind_triangle + 3);
}

} // namespace
} // namespace windows_test
