// The 16-bit instances in a worker's registry, each drawing what the generic
// function draws for its key under the differential harness.

#include "tests/windows/directx/raster_harness.h"

#include "windows/directx/raster/raster16_keys.h"
#include "windows/directx/rasterizer_registry.h"

namespace windows_test {
namespace {

using namespace windows::win3d;

struct raster16_instances : raster_harness_t {};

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

TEST_F(raster16_instances, every_entered_triangle_draws_the_generic_pixels)
{
    const rasterizer_registry_t registry;
    for (const auto& [key, function] : registry.triangle_map16)
        if (key != 0)
            check_key<unsigned short>(key, function, 16);
    EXPECT_GT(changed, uint64_t(harness_primitives));
}

TEST_F(raster16_instances, both_lines_draw_the_generic_pixels)
{
    const rasterizer_registry_t registry;
    EXPECT_EQ(registry.line_map16.size(), 3u);
    for (uint64_t key : raster16::line_keys)
        check_key<unsigned short>(key, registry.line_map16.at(key), 17);
    EXPECT_GT(changed, uint64_t(harness_primitives));
}

TEST_F(raster16_instances, the_flat_fill_packs_its_first_vertex_colour)
{
    const rasterizer_registry_t registry;
    harness_primitive_t primitive;
    primitive.vertices = {tl_vertex_t(0.5f, 0.5f, 0, 1, 0xFFFF8040, 0, 0),
                          tl_vertex_t(4.5f, 0.5f, 0, 1, 0x00000000, 0, 0),
                          tl_vertex_t(0.5f, 4.5f, 0, 1, 0x12345678, 0, 0)};
    ASSERT_TRUE(compare<unsigned short>(raster16::flat_fill_key, registry.triangle_map16.at(raster16::flat_fill_key),
                                        primitive, 1));
}

// The harness always binds a z buffer; without one the members that test
// or write depth continue in their depth-free frames, as the generic
// function drops the depth fields.
TEST_F(raster16_instances, members_without_a_z_buffer_draw_the_generic_pixels)
{
    const rasterizer_registry_t registry;
    live_handle_t<dd_surface_t> target = make_surface(32, 24, 16);
    make_renderer(target);
    d3_renderer_thread_t& worker = *renderer().workers[0];
    worker.target = target.object();
    worker.zbuffer = nullptr;
    worker.clip_rect = {0, 0, 32, 24};
    const live_handle_t<dd_surface_t> texture =
        make_texture(16, 8, [](uint32_t u, uint32_t v) { return 0xFF000000 | u * 0x10 << 16 | v * 0x20; });
    const tl_vertex_t v[3] = {tl_vertex_t(1.5f, 0.5f, 0.25f, 1, 0x80FF8040, 0, 0),
                              tl_vertex_t(30.0f, 4.5f, 0.75f, 1, 0x20104080, 0, 0),
                              tl_vertex_t(6.5f, 22.0f, 0.5f, 1, 0xFF00FF00, 0, 0)};
    const size_t bytes = size_t(target->desc.lPitch) * 24;
    for (const auto& [key, function] : registry.triangle_map16) {
        if (key == 0)
            continue;
        worker.state = plain_state();
        worker.state.texture = texture.object();
        worker.key = key;
        std::memset(target->pixels.host, 0x5A, bytes);
        draw_triangle<unsigned short, 0>(worker, v[0], v[1], v[2]);
        const std::vector<uint8_t> generic(target->pixels.host, target->pixels.host + bytes);
        std::memset(target->pixels.host, 0x5A, bytes);
        function(worker, v[0], v[1], v[2]);
        EXPECT_TRUE(std::equal(generic.begin(), generic.end(), target->pixels.host)) << std::hex << key;
        EXPECT_NE(generic[size_t(target->desc.lPitch) * 8 + 16], 0x5A) << std::hex << key;
    }
    for (uint64_t key : raster16::line_keys) {
        worker.state = plain_state();
        worker.key = key;
        std::memset(target->pixels.host, 0x5A, bytes);
        draw_line<unsigned short, 0>(worker, v[0], v[1]);
        const std::vector<uint8_t> generic(target->pixels.host, target->pixels.host + bytes);
        std::memset(target->pixels.host, 0x5A, bytes);
        registry.line_map16.at(key)(worker, v[0], v[1]);
        EXPECT_TRUE(std::equal(generic.begin(), generic.end(), target->pixels.host)) << std::hex << key;
        EXPECT_FALSE(std::all_of(generic.begin(), generic.end(), [](uint8_t b) { return b == 0x5A; }));
    }
}

} // namespace
} // namespace windows_test
