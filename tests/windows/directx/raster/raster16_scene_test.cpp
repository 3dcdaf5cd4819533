// A scene through the queue and real workers that selects every listed
// 16-bit key in turn: no key is reported missing, and the pixels equal
// those the generic functions draw for the same scene. The fog-free target
// that has no map entry, selected directly, is reported missing.

#include "tests/windows/directx/raster/raster_scene_fixture.h"

#include "windows/directx/raster/raster16_keys.h"

namespace windows_test {
namespace {

using namespace windows::win3d;

struct raster16_scene : raster_scene_fixture_t {};

TEST_F(raster16_scene, every_listed_key_is_found_and_draws_the_generic_pixels)
{
    expect_every_key_found_and_generic(16, raster16::triangle_keys, raster16::line_keys);
}

TEST_F(raster16_scene, a_viewport_beyond_the_target_leaves_the_guard_columns)
{
    expect_guard_columns_kept(16, raster16::triangle_keys, raster16::line_keys);
}

TEST_F(raster16_scene, the_unlisted_fog_free_target_selected_directly_is_missing)
{
    expect_unlisted_missing(16, raster16::unlisted_fog_free_key, kind_triangle);
}

} // namespace
} // namespace windows_test
