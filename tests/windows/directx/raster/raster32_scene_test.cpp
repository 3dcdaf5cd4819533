// A scene through the queue and real workers that selects every listed
// 32-bit key in turn, in its own vertex format: no key is reported
// missing, and the pixels equal those the generic functions draw for the
// same scene. The fog-free target that has no map entry, selected
// directly, is reported missing.

#include "tests/windows/directx/raster/raster_scene_fixture.h"

#include "windows/directx/raster/raster32_keys.h"

#include <set>

namespace windows_test {
namespace {

using namespace windows::win3d;

struct raster32_scene : raster_scene_fixture_t {
    std::vector<uint8_t> scene32(int32_t workers, bool generic_only, uint32_t viewport = 0)
    {
        return scene(32, raster32::triangle_keys, raster32::line_keys, workers, generic_only, viewport);
    }
};

TEST_F(raster32_scene, every_listed_key_is_found_and_draws_the_generic_pixels)
{
    for (int32_t workers : {1, 3, 7}) {
        const std::vector<uint8_t> members = scene32(workers, false);
        for (const auto& worker : renderer().workers)
            EXPECT_TRUE(worker->missing.empty()) << std::hex << worker->missing.begin()->first;
        EXPECT_TRUE(members == scene32(workers, true)) << workers << " workers";
        // The keys drew: the target holds many colours besides the clear's.
        std::set<uint32_t> colors;
        for (size_t at = 0; at + 3 < size_t(target->desc.lPitch) * 72; at += 4)
            colors.insert(uint32_t(members[at] | members[at + 1] << 8 | members[at + 2] << 16 | members[at + 3] << 24));
        EXPECT_GT(colors.size(), 500u);
    }
}

TEST_F(raster32_scene, a_viewport_beyond_the_target_leaves_the_guard_columns)
{
    const std::vector<uint8_t> members = scene32(3, false, 4000);
    EXPECT_TRUE(members == scene32(3, true, 4000));
    const size_t target_pitch = 96 * 4 + 8, depth_pitch = 96 * 2 + 8;
    for (uint32_t y = 0; y < 72; ++y)
        for (uint32_t k = 0; k < 8; ++k) {
            ASSERT_EQ(members[target_pitch * y + 96 * 4 + k], 0x5A) << y;
            ASSERT_EQ(members[target_pitch * 72 + depth_pitch * y + 96 * 2 + k], 0x5A) << y;
        }
}

TEST_F(raster32_scene, the_unlisted_fog_free_target_selected_directly_is_missing)
{
    d3_renderer_t& made = open_scene(32, 2, false);
    select(raster32::unlisted_fog_free_key);
    draw_triangles(0);
    finish_scene();
    for (const auto& worker : made.workers) {
        EXPECT_EQ(worker->key, raster32::unlisted_fog_free_key);
        // Recorded as TRIANGLE32.
        EXPECT_EQ(worker->missing, (std::map<uint64_t, uint32_t>{{raster32::unlisted_fog_free_key, kind_triangle + 3}}));
    }
}

} // namespace
} // namespace windows_test
