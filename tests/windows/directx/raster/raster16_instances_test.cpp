// The 16-bit instances in a worker's registry: exactly the listed keys, the
// generic function's pixels on bad input and without a z buffer, and the
// rows of a flat-top triangle.

#include "tests/windows/directx/raster_harness.h"

#include "windows/directx/raster/raster16_keys.h"
#include "windows/directx/raster/triangle_frame.h"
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

// Vertices of every kind of value over a texture without texels: each
// member draws what the generic function draws, which keeps every write
// inside the clip rectangle.
TEST_F(raster16_instances, bad_input_draws_the_generic_pixels)
{
    textures.push_back(empty_texture());
    const uint32_t empty = uint32_t(textures.size() - 1);
    const float values[] = {NAN, INFINITY, -INFINITY, 1e30f, -1e30f, 0.0f, -3.0f, 40.0f};
    // Each value meets another at every vertex, once over each texture.
    const auto each_primitive = [&](uint32_t corners, const auto& check) {
        for (uint32_t n = 0; n < 16; ++n) {
            const float x = values[n % 8], w = values[(n * 3 + 1) % 8];
            harness_primitive_t primitive;
            primitive.vertices = {tl_vertex_t(x, 4, w, w, 0x80FFFFFF, x, w),
                                  tl_vertex_t(90, w, -w, 0.0f, 0x00000000, w, 1e9f),
                                  tl_vertex_t(w, 60, 2.0f, -1.0f, 0xFF123456, -1e9f, x)};
            primitive.vertices.resize(corners, tl_vertex_t(0, 0));
            primitive.fog_start = 1.0f;
            primitive.fog_end = w;
            primitive.texture = n < 8 ? empty : 1;
            check(primitive, n);
        }
    };
    rasterizer_registry_t registry;
    registry.triangle_map16.emplace(raster16::unlisted_fog_free_key,
                                    &raster::draw_triangle<unsigned short, raster16::unlisted_fog_free_key>);
    for (const auto& entry : registry.triangle_map16)
        each_primitive(3, [&](const harness_primitive_t& primitive, uint32_t seed) {
            ASSERT_TRUE(compare<unsigned short>(entry.first, entry.second, primitive, seed)) << std::hex << entry.first;
        });
    for (const auto& entry : registry.line_map16)
        each_primitive(2, [&](const harness_primitive_t& primitive, uint32_t seed) {
            ASSERT_TRUE(compare<unsigned short>(entry.first, entry.second, primitive, seed)) << std::hex << entry.first;
        });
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
