// The 32-bit instances in a worker's registry: exactly the listed keys, one
// body for each group of keys that differ in nothing their path uses, the
// generic function's pixels on bad input and without a z buffer, and the
// worked lines.

#include "tests/windows/directx/raster/raster_members_fixture.h"

#include "windows/directx/raster/raster32_keys.h"
#include "windows/directx/raster/triangle_frame.h"
#include "windows/directx/rasterizer_registry.h"

namespace windows_test {
namespace {

using namespace windows::win3d;

// Looks up drawing functions in a fresh rasterizer_registry_t and tests which keys the maps hold,
// which keys lead to the same function pointer, and what the functions draw. Most pixel tests hand
// the functions to inherited helpers that compare them with the generic function. The worked lines
// instead call a function directly on a worker prepared by worker_on() and read the surfaces back
// with pixel() and depth_at(). make_renderer() has to run before the worker is fetched, because
// the worker is taken from the renderer.
struct raster32_instances : raster_members_fixture_t {
    // A worker of one thread drawing into `target` and `depth`, the whole
    // surface its clip rectangle.
    d3_renderer_thread_t& worker_on(const live_handle_t<dd_surface_t>& target, const live_handle_t<dd_surface_t>& depth)
    {
        make_renderer(target);
        d3_renderer_thread_t& worker = *renderer().workers[0];
        worker.target = target.object();
        worker.zbuffer = depth.object();
        worker.clip_rect = {0, 0, int32_t(target->desc.dwWidth), int32_t(target->desc.dwHeight)};
        worker.state = plain_state();
        return worker;
    }
    static uint32_t pixel(const live_handle_t<dd_surface_t>& target, int x, int y)
    {
        // lPitch counts bytes, so the row offset is added to the byte pointer before the cast; x
        // then counts whole pixels.
        return reinterpret_cast<const uint32_t*>(target->pixels.host + target->desc.lPitch * y)[x];
    }
    static uint16_t depth_at(const live_handle_t<dd_surface_t>& depth, int x, int y)
    {
        // The depth surface keeps 16 bits a pixel beside a 32-bit target, hence the narrower cast.
        return reinterpret_cast<const uint16_t*>(depth->pixels.host + depth->desc.lPitch * y)[x];
    }
};

TEST_F(raster32_instances, only_listed_keys_are_entered)
{
    const rasterizer_registry_t registry;
    for (const auto& [key, function] : registry.triangle_map32)
        EXPECT_TRUE(key == 0 || raster32::in_triangle_map(key)) << std::hex << key;
    EXPECT_FALSE(registry.triangle_map32.contains(raster32::unlisted_fog_free_key));
    for (uint64_t key : raster32::triangle_keys)
        EXPECT_TRUE(registry.triangle_map32.contains(key)) << std::hex << key;
    // The 44 listed triangles and the entry for key 0, which the first loop lets through. The line
    // map likewise holds one entry more than its three listed keys.
    EXPECT_EQ(registry.triangle_map32.size(), 45u);
    EXPECT_EQ(registry.line_map32.size(), 4u);
    for (uint64_t key : raster32::line_keys)
        EXPECT_TRUE(registry.line_map32.contains(key)) << std::hex << key;
}

TEST_F(raster32_instances, groups_of_keys_share_one_body)
{
    const rasterizer_registry_t registry;
    const auto& map = registry.triangle_map32;
    // The first three keys differ from 0x4465077001 only in texture fields, which format 44h does
    // not use, and the last only in its vertex format. Equal pointers show that one function
    // serves all five.
    for (uint64_t key : {0x4465577023, 0x4465577063, 0x446557707B, 0x1C465077001})
        EXPECT_EQ(map.at(key), map.at(0x4465077001)) << std::hex << key;
    EXPECT_EQ(map.at(0x14400073005), map.at(0x1C400073005));
    EXPECT_EQ(map.at(0x14465043005), map.at(0x1C465043005));
    // These two differ in the alpha function, 4 against 7, which changes the pixels drawn, so they
    // must not be merged.
    EXPECT_NE(map.at(0x1C465043005), map.at(0x1C465073005));
}

// The keys of format 44h with texture bits draw untextured whatever
// texture is bound, as the generic function does.
TEST_F(raster32_instances, format_44h_keys_ignore_the_bound_texture)
{
    const rasterizer_registry_t registry;
    // Added before the loop below, so that the empty texture gets its turn with whatever else the
    // list holds.
    textures.push_back(empty_texture());
    harness_primitive_t primitive;
    primitive.vertices = {tl_vertex_t(3.5f, 4.5f, 0.25f, 1, 0x80FF8040, 9, 2),
                          tl_vertex_t(80.0f, 10.5f, 0.75f, 0.5f, 0x20104080, -3, 7),
                          tl_vertex_t(20.5f, 66.0f, 0.5f, 0.2f, 0xFF00FF00, 1, -40)};
    for (uint64_t key : {0x4465077001, 0x4465577023, 0x4465577063, 0x446557707B})
        for (uint32_t texture = 0; texture < textures.size(); ++texture) {
            primitive.texture = texture;
            EXPECT_TRUE(compare<unsigned int>(key, registry.triangle_map32.at(key), primitive, texture))
                << std::hex << key;
        }
}

TEST_F(raster32_instances, bad_input_draws_the_generic_pixels)
{
    rasterizer_registry_t registry;
    // The registry has no entry for this key, so the test adds one to its own copy, which is why
    // the copy is not const. The key then goes through the same check as the listed ones.
    registry.triangle_map32.emplace(raster32::unlisted_fog_free_key,
                                    &raster::draw_triangle<unsigned int, raster32::unlisted_fog_free_key>);
    expect_generic_on_bad_input<unsigned int>(registry.triangle_map32, registry.line_map32);
}

TEST_F(raster32_instances, members_without_a_z_buffer_draw_the_generic_pixels)
{
    const rasterizer_registry_t registry;
    expect_generic_without_a_z_buffer<unsigned int>(registry.triangle_map32, registry.line_map32);
}

// Black to white along x: colours 0, 64, 128, 191 and depths 0, 16384,
// 32768, 49151 at x = 0 to 3; the line's own alpha lands unblended.
TEST_F(raster32_instances, the_worked_lines)
{
    const rasterizer_registry_t registry;
    live_handle_t<dd_surface_t> target = make_surface(8, 4, 32);
    live_handle_t<dd_surface_t> depth = make_surface(8, 4, 16);
    d3_renderer_thread_t& worker = worker_on(target, depth);
    const auto clear = [&] {
        std::memset(target->pixels.host, 0, size_t(target->desc.lPitch) * 4);
        // Stored depth 0xFFFF lets whatever is drawn next pass a less-or-equal test, and colour 0
        // lets a nonzero pixel stand for a drawn one.
        std::memset(depth->pixels.host, 0xFF, size_t(depth->desc.lPitch) * 4);
    };
    clear();
    const line_fn_t plain = registry.line_map32.at(0x4400073005);
    plain(worker, tl_vertex_t(0, 0, 0.0f, 1, 0xFF000000), tl_vertex_t(4, 0, 1.0f, 1, 0xFFFFFFFF));
    // Four steps span 0 to 255, so the colours are 0, 63.75, 127.5 and 191.25, rounded to nearest.
    // Depth is scaled by 65535: 0.75 gives 49151.25 and is stored as 49151, where a scale of 65536
    // would give 49152.
    const uint32_t colors[] = {0xFF000000, 0xFF404040, 0xFF808080, 0xFFBFBFBF};
    const uint16_t depths[] = {0, 16384, 32768, 49151};
    for (int x = 0; x < 4; ++x) {
        EXPECT_EQ(pixel(target, x, 0), colors[x]) << x;
        EXPECT_EQ(depth_at(depth, x, 0), depths[x]) << x;
    }
    // x = 4 is the line's end point, which is left undrawn.
    EXPECT_EQ(pixel(target, 4, 0), 0u);

    // A line and its reverse cover different pixels.
    const auto drawn = [&](const tl_vertex_t& a, const tl_vertex_t& b) {
        clear();
        plain(worker, a, b);
        std::vector<std::pair<int, int>> pixels;
        // Scanning by row and then by column sets the order in which the expected pairs have to be
        // written.
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 8; ++x)
                if (pixel(target, x, y))
                    pixels.emplace_back(x, y);
        return pixels;
    };
    using pixels_t = std::vector<std::pair<int, int>>;
    const tl_vertex_t from(0, 0, 0.5f, 1, 0xFF102030), to(4, 2, 0.5f, 1, 0xFF203040);
    // y grows by half a row for each column: 0, 0.5, 1 and 1.5 become 0, 1, 1 and 2, halves going
    // up. Halves go up in the reverse direction too, so columns 1 to 3 keep their rows and only
    // the end left out changes, from (4, 2) to (0, 0).
    EXPECT_EQ(drawn(from, to), (pixels_t{{0, 0}, {1, 1}, {2, 1}, {3, 2}}));
    EXPECT_EQ(drawn(to, from), (pixels_t{{1, 1}, {2, 1}, {3, 2}, {4, 2}}));

    // Blended: (200, 100, 50, 128) over (0, 0, 0, 255).
    clear();
    for (int x = 0; x < 8; ++x)
        reinterpret_cast<uint32_t*>(target->pixels.host)[x] = 0xFF000000;
    registry.line_map32.at(0x1C465043005)(worker, tl_vertex_t(0, 0, 0.5f, 1, 0x803264C8),
                                          tl_vertex_t(4, 0, 0.5f, 1, 0x803264C8));
    // Over black, source alpha 128 of 255 scales blue 200 to 100.4, green 100 to 50.2 and red 50
    // to 25.1. Alpha is blended the same way: 128 * 128 / 255 + 255 * 127 / 255 is 191.25, stored
    // as 0xBF.
    EXPECT_EQ(pixel(target, 0, 0), 0xBF193264u);
    EXPECT_EQ(depth_at(depth, 3, 0), 32768);
}

} // namespace
} // namespace windows_test
