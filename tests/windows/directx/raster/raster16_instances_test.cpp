// The 16-bit instances in a worker's registry: exactly the listed keys, the
// generic function's pixels on bad input and without a z buffer, and the
// rows of a flat-top triangle.

#include "tests/windows/directx/raster/raster_members_fixture.h"

#include "windows/directx/raster/raster16_keys.h"
#include "windows/directx/raster/triangle_frame.h"
#include "windows/directx/rasterizer_registry.h"

namespace windows_test {
namespace {

using namespace windows::win3d;

struct raster16_instances : raster_members_fixture_t {};

TEST_F(raster16_instances, only_listed_keys_are_entered)
{
    const rasterizer_registry_t registry;
    for (const auto& [key, function] : registry.triangle_map16)
        EXPECT_TRUE(key == 0 || raster16::in_triangle_map(key)) << std::hex << key;
    for (const auto& [key, function] : registry.line_map16)
        EXPECT_TRUE(key == 0 || std::count(raster16::line_keys.begin(), raster16::line_keys.end(), key))
            << std::hex << key;
    EXPECT_FALSE(registry.triangle_map16.contains(raster16::unlisted_fog_free_key));
    EXPECT_TRUE(registry.triangle_map16.contains(raster16::flat_fill_key));
    for (uint64_t key : raster16::triangle_keys)
        EXPECT_TRUE(registry.triangle_map16.contains(key)) << std::hex << key;
    EXPECT_EQ(registry.triangle_map16.size(), 60u);
}

TEST_F(raster16_instances, bad_input_draws_the_generic_pixels)
{
    rasterizer_registry_t registry;
    registry.triangle_map16.emplace(raster16::unlisted_fog_free_key,
                                    &raster::draw_triangle<unsigned short, raster16::unlisted_fog_free_key>);
    expect_generic_on_bad_input<unsigned short>(registry.triangle_map16, registry.line_map16);
}

// A triangle of flat top edge: row 1 covers x = 1 to 3, row 2 x = 1 and 2,
// row 3 x = 1, and row 4, whose edges lie at 0.5 and 1.0, nothing. Every
// member covers these pixels with tests that all pass, and the flat fill
// stores its colour packed.
TEST_F(raster16_instances, every_member_covers_the_rows_of_a_flat_top_triangle)
{
    const rasterizer_registry_t registry;
    live_handle_t<dd_surface_t> target = make_surface(8, 8, 16);
    live_handle_t<dd_surface_t> depth = make_surface(8, 8, 16);
    const live_handle_t<dd_surface_t> white = make_texture(4, 4, [](uint32_t, uint32_t) { return 0xFFFFFFFFu; });
    make_renderer(target);
    d3_renderer_thread_t& worker = *renderer().workers[0];
    worker.target = target.object();
    worker.zbuffer = depth.object();
    worker.clip_rect = {0, 0, 8, 8};
    const std::vector<std::pair<int, int>> rows = {{1, 1}, {2, 1}, {3, 1}, {1, 2}, {2, 2}, {1, 3}};
    for (const uint32_t second : {0xFFFF8040u, 0xFEFF8040u}) {
        const tl_vertex_t v[3] = {tl_vertex_t(0.5f, 0.5f, 0.25f, 1, 0xFFFF8040, 0, 0),
                                  tl_vertex_t(4.5f, 0.5f, 0.25f, 1, second, 1, 0),
                                  tl_vertex_t(0.5f, 4.5f, 0.25f, 1, 0xFFFF8040, 0, 1)};
        for (const auto& [key, function] : registry.triangle_map16) {
            if (key == 0)
                continue;
            worker.state = plain_state();
            worker.state.texture = white.object();
            worker.key = key;
            std::memset(target->pixels.host, 0, size_t(target->desc.lPitch) * 8);
            // Stored depths every compare of the table passes against 0.25.
            std::memset(depth->pixels.host, raster_key_t(key).zfunc == 4 ? 0x00 : 0xFF, size_t(depth->desc.lPitch) * 8);
            function(worker, v[0], v[1], v[2]);
            std::vector<std::pair<int, int>> drawn;
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 8; ++x)
                    if (reinterpret_cast<const uint16_t*>(target->pixels.host + target->desc.lPitch * y)[x] != 0)
                        drawn.emplace_back(x, y);
            EXPECT_EQ(drawn, rows) << std::hex << key << " " << second;
        }
    }
    const tl_vertex_t v[3] = {tl_vertex_t(0.5f, 0.5f, 0, 1, 0xFFFF8040, 0, 0),
                              tl_vertex_t(4.5f, 0.5f, 0, 1, 0x00000000, 0, 0),
                              tl_vertex_t(0.5f, 4.5f, 0, 1, 0x12345678, 0, 0)};
    worker.key = raster16::flat_fill_key;
    registry.triangle_map16.at(raster16::flat_fill_key)(worker, v[0], v[1], v[2]);
    for (const auto& [x, y] : rows)
        EXPECT_EQ(reinterpret_cast<const uint16_t*>(target->pixels.host + target->desc.lPitch * y)[x], 0xFC08);
}

TEST_F(raster16_instances, members_without_a_z_buffer_draw_the_generic_pixels)
{
    const rasterizer_registry_t registry;
    expect_generic_without_a_z_buffer<unsigned short>(registry.triangle_map16, registry.line_map16);
}

} // namespace
} // namespace windows_test
