// Scripted scenes through the queue and real workers, drawn by the
// registry's generic functions: every worker count from 1 to 7 gives the
// same bytes, and the pixels whose values are known have them.

#include "tests/windows/directx/raster_harness.h"

#include <gtest/gtest.h>

namespace windows_test {
namespace {

using namespace windows::win3d;

// Each draw call builds fresh surfaces and a fresh renderer, plays one fixed scene through the
// queue and returns the raw bytes of the target and its depth buffer. The scene is two textured
// triangles sharing an edge, then an untextured line and point over them. Copies of the bytes stay
// in last_target and last_depth, so the pixel readers describe the latest draw and need one to
// have run. Comparisons between worker counts rest on the surfaces starting from the same fill.
struct scenes : raster_harness_t {
    void vertex(uint32_t index, float x, float y, float z, uint32_t color, float u = 0, float v = 0)
    {
        // The fourth word shrinks with depth, 1 / 1.6 = 0.625 at z = 0.6, so the triangles'
        // corners differ in it.
        const tl_vertex_t made(x, y, z, 1.0f / (1.0f + z), color, u, v);
        renderer().add_vertex(index, made.words, 255);
    }
    static uint32_t bits(float value)
    {
        uint32_t word;
        std::memcpy(&word, &value, 4);
        return word;
    }
    // Draws the scene with `workers` workers; the target's and depth's bytes.
    std::pair<std::vector<uint8_t>, std::vector<uint8_t>> draw(int32_t workers, uint32_t target_bits,
                                                               bool generic_only = false, uint32_t viewport = 0)
    {
        const live_handle_t<dd_surface_t> target = make_surface(64, 48, target_bits, 8, 0x5A);
        const live_handle_t<dd_surface_t> depth = make_surface(64, 48, 16, 8, 0x5A);
        // Attached before begin_scene, so that the scene finds its depth buffer through the
        // target.
        target->zbuffer = depth;
        const live_handle_t<dd_surface_t> texture =
            make_texture(8, 8, [](uint32_t u, uint32_t v) { return 0x80000000 | u * 32 << 16 | v * 32 << 8 | 0x40; });
        // The worker count is set when a renderer is created, so the one from an earlier draw has
        // to go first.
        process().destroy_renderer();
        d3_renderer_t& made = make_renderer(target, workers);
        // Takes out the recording functions that make_renderer installed, which would leave the
        // surfaces untouched.
        made.rasterizers = {};
        if (generic_only)
            reduce_to_generic(made);
        set_viewport(0, 0, viewport ? viewport : 64, viewport ? viewport : 48);
        made.begin_scene(target, 1);
        made.set_vertex_format(0x1C4);
        made.set_render_state(rs_cullmode, 1);
        made.set_render_state(rs_shademode, 2);
        made.set_render_state(rs_zenable, 1);
        made.set_render_state(rs_zfunc, 4);
        made.set_render_state(rs_zwriteenable, 1);
        made.set_render_state(rs_ditherenable, 1);
        made.clear_target(0xFF204060);
        // The depth travels as the bits of a float, not as a converted integer.
        made.clear_zbuffer(bits(1.0f));

        made.set_texture(0, texture);
        made.set_stage_state(0, tss_magfilter, 2);
        vertex(0, 2, 2, 0.2f, 0xFFFF0000, 0, 0);
        vertex(1, 60, 6, 0.6f, 0xFF00FF00, 1, 0);
        vertex(2, 10, 44, 0.9f, 0xFF0000FF, 0, 1);
        vertex(3, 50, 40, 0.1f, 0x80FFFFFF, 1, 1);
        const uint16_t triangles[] = {0, 1, 2, 1, 3, 2};
        made.draw_triangles(2, triangles);

        // An empty handle unbinds the texture, so the line and the point keep their plain vertex
        // colours and can be checked exactly.
        made.set_texture(0, live_handle_t<dd_surface_t>());
        // Comparison 8 passes at any depth, where 4 passes for less or equal.
        made.set_render_state(rs_zfunc, 8);
        vertex(4, 0.5f, 46, 0.0f, 0xFF102030);
        vertex(5, 30.5f, 46, 0.0f, 0xFF102030);
        vertex(6, 62, 1, 0.0f, 0xFFC08040);
        const uint16_t line[] = {4, 5};
        made.draw_lines(1, line);
        const uint16_t point[] = {6};
        made.draw_points(1, point);
        // The workers may write to the surfaces until this returns, so the bytes are read after
        // it.
        finish_scene();

        const auto bytes_of = [](const live_handle_t<dd_surface_t>& surface) {
            // Copies whole rows by pitch, including the 8 guard bytes: 264 * 48 = 12672 bytes for
            // a 32-bit target. Stray writes into the padding therefore show up in comparisons too.
            return std::vector<uint8_t>(surface->pixels.host,
                                        surface->pixels.host + surface->desc.lPitch * surface->desc.dwHeight);
        };
        last_target = bytes_of(target);
        last_depth = bytes_of(depth);
        last_pitch = uint32_t(target->desc.lPitch);
        return {bytes_of(target), bytes_of(depth)};
    }
    uint32_t pixel32(uint32_t x, uint32_t y)
    {
        uint32_t value;
        std::memcpy(&value, last_target.data() + last_pitch * y + 4 * x, 4);
        return value;
    }
    uint16_t pixel16(uint32_t x, uint32_t y)
    {
        uint16_t value;
        std::memcpy(&value, last_target.data() + last_pitch * y + 2 * x, 2);
        return value;
    }
    std::vector<uint8_t> last_target, last_depth;
    uint32_t last_pitch = 0;
};

TEST_F(scenes, every_worker_count_draws_the_same_bytes)
{
    for (uint32_t target_bits : {16u, 32u}) {
        const auto reference = draw(1, target_bits);
        for (int32_t workers = 2; workers <= 7; ++workers)
            EXPECT_TRUE(draw(workers, target_bits) == reference) << workers << " workers, " << target_bits << " bits";
        // The reduced set of drawing functions has to match the full one byte for byte.
        EXPECT_TRUE(draw(4, target_bits, true) == reference) << "key 0 alone, " << target_bits << " bits";
    }
}

TEST_F(scenes, known_pixels_have_their_values)
{
    draw(3, 32);
    EXPECT_EQ(pixel32(63, 47), 0xFF204060u) << "the clear";
    EXPECT_EQ(pixel32(62, 1), 0xFFC08040u) << "the point";
    EXPECT_EQ(pixel32(10, 46), 0xFF102030u) << "the line";
    EXPECT_EQ(pixel32(31, 46), 0xFF204060u) << "the line's end pixel";
    // An interpolated, textured colour is not worked out here; the pixel must merely differ from
    // the clear.
    EXPECT_NE(pixel32(30, 20), 0xFF204060u) << "the triangles";
    draw(2, 16);
    // Red 0xC0 is 192 / 8 = 24 in five bits, and 24 shifted left by 11 is 0xC000. Green and blue
    // are masked out.
    EXPECT_EQ(pixel16(62, 1) & 0xF800, 0xC000) << "the point, dithered";
}

TEST_F(scenes, a_viewport_beyond_the_target_draws_nothing_past_it)
{
    for (uint32_t target_bits : {16u, 32u}) {
        // The viewport becomes 4000 by 4000 over a surface of 64 by 48.
        draw(3, target_bits, false, 4000);
        // The 8 bytes at the end of every row.
        const uint32_t row_bytes = 64 * target_bits / 8;
        for (uint32_t y = 0; y < 48; ++y)
            for (uint32_t k = 0; k < 8; ++k) {
                ASSERT_EQ(last_target[last_pitch * y + row_bytes + k], 0x5A) << y;
                // Depth is 16 bits whatever the target has, so its rows are 128 bytes of pixels
                // and 8 of guard.
                ASSERT_EQ(last_depth[(128 + 8) * y + 128 + k], 0x5A) << y;
            }
    }
}

} // namespace
} // namespace windows_test
