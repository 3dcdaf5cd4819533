// A scene through the queue and real workers that selects every listed
// 16-bit key in turn: no key is reported missing, and the pixels equal
// those the generic functions draw for the same scene. The fog-free target
// that has no map entry, selected directly, is reported missing.

#include "tests/windows/directx/raster_harness.h"

#include "windows/directx/raster/raster16_keys.h"

#include <set>

namespace windows_test {
namespace {

using namespace windows::win3d;

struct raster16_scene : raster_harness_t {
    // The render and stage states that pack to `key` on a version-7 device
    // drawing into a 16-bit target with a z buffer.
    void select(uint64_t key)
    {
        d3_renderer_t& r = renderer();
        const raster_key_t f(key);
        r.set_render_state(rs_shademode, f.gouraud ? 2 : 1);
        r.set_render_state(rs_ditherenable, f.dither);
        r.set_render_state(rs_fogenable, f.fog);
        r.set_render_state(rs_zenable, 1);
        r.set_render_state(rs_zfunc, f.zfunc + 1);
        r.set_render_state(rs_zwriteenable, f.zwrite);
        r.set_render_state(rs_alphatestenable, 1);
        r.set_render_state(rs_alphafunc, f.alphafunc + 1);
        r.set_render_state(rs_alphablendenable, f.src_blend != 0);
        r.set_render_state(rs_srcblend, f.src_blend);
        r.set_render_state(rs_destblend, f.dest_blend);
        r.set_texture(0, f.textured ? texture : live_handle_t<dd_surface_t>());
        r.set_stage_state(0, tss_addressu, f.clamp_u ? 3 : 1);
        r.set_stage_state(0, tss_addressv, f.clamp_v ? 3 : 1);
        r.set_stage_state(0, tss_magfilter, f.bilinear ? 2 : 1);
        r.set_stage_state(0, tss_alphaop, f.alpha_class == 3 ? 2 : 4);
    }
    void vertex(uint32_t index, float x, float y, float z, uint32_t color, float u, float v)
    {
        const tl_vertex_t made(x, y, z, 1.0f / (1.0f + z), color, u, v);
        renderer().add_vertex(index, made.words, 255);
    }
    // Gouraud triangles over the fog start and wholly in front of it, a
    // triangle of three equal colours and one whose colours differ only in
    // alpha, shifted by `step` so that each key draws over the last.
    void draw_triangles(uint32_t step)
    {
        const float dx = float(step % 7) * 3, dy = float(step % 5) * 2;
        vertex(0, 2 + dx, 2 + dy, 0.1f, 0xFF3060C0, -0.3f, 0.1f);
        vertex(1, 70 + dx, 9 + dy, 0.9f, 0x40C0A020, 1.4f, 0.2f);
        vertex(2, 9 + dx, 60 + dy, 0.6f, 0xC0108010, 0.2f, 1.3f);
        vertex(3, 40 - dx, 12, 0.05f, 0x80FF8040, 0, 0);
        vertex(4, 80 - dx, 30, 0.1f, 0x20FF8040, 1, 0);
        vertex(5, 50 - dx, 50, 0.15f, 0x80FF8040, 0, 1);
        vertex(6, 30, 40 - dy, 0.3f, 0x90405060, 0.5f, 0.5f);
        vertex(7, 90, 66 - dy, 0.5f, 0x90405060, 2, 0.5f);
        vertex(8, 12, 70 - dy, 0.7f, 0x90405060, 0.5f, 3);
        const uint16_t indices[] = {0, 1, 2, 3, 4, 5, 6, 7, 8};
        renderer().draw_triangles(3, indices);
    }
    void draw_lines(uint32_t step)
    {
        const float d = float(step) * 4;
        vertex(0, 1, 3 + d, 0.2f, 0x80FF0000, 0, 0);
        vertex(1, 90, 40 + d, 0.7f, 0xF00000FF, 0, 0);
        vertex(2, 20 + d, 70, 0.4f, 0x60808080, 0, 0);
        vertex(3, 30 + d, 1, 0.4f, 0x60808080, 0, 0);
        const uint16_t indices[] = {0, 1, 2, 3};
        renderer().draw_lines(2, indices);
    }

    // The scene with every listed key, by `workers` workers; the target's
    // and z buffer's bytes, guard columns included. `viewport` reaches past
    // the target when set.
    std::vector<uint8_t> scene(int32_t workers, bool generic_only, uint32_t viewport = 0)
    {
        const live_handle_t<dd_surface_t> target = make_surface(96, 72, 16, 8, 0x5A);
        const live_handle_t<dd_surface_t> depth = make_surface(96, 72, 16, 8, 0x5A);
        target->zbuffer = depth;
        texture = make_texture(16, 16, [](uint32_t u, uint32_t v) {
            return uint32_t((u * 37 + v * 11) & 0xFF) << 24 | u * 16 << 16 | v * 16 << 8 | (u ^ v) * 16;
        });
        process().destroy_renderer();
        d3_renderer_t& made = make_renderer(target, workers);
        made.rasterizers = {};
        if (generic_only)
            reduce_to_generic(made);
        set_viewport(0, 0, viewport ? viewport : 96, viewport ? viewport : 72);
        made.begin_scene(target, 1);
        made.set_vertex_format(0x1C4);
        made.set_render_state(rs_cullmode, 1);
        made.set_render_state(rs_alpharef, 0x40);
        made.set_render_state(rs_fogcolor, 0x00C0D0E0);
        const float fog_start = 1.3f, fog_end = 1.9f;
        uint32_t word;
        std::memcpy(&word, &fog_start, 4);
        made.set_render_state(rs_fogtablestart, word);
        std::memcpy(&word, &fog_end, 4);
        made.set_render_state(rs_fogtableend, word);
        made.clear_target(0xFF204060);
        made.clear_zbuffer(0x3F400000);
        uint32_t step = 0;
        for (uint64_t key : raster16::triangle_keys) {
            select(key);
            draw_triangles(step++);
        }
        step = 0;
        for (uint64_t key : raster16::line_keys) {
            select(key);
            draw_lines(step++);
        }
        finish_scene();
        std::vector<uint8_t> bytes(target->pixels.host, target->pixels.host + target->desc.lPitch * 72);
        bytes.insert(bytes.end(), depth->pixels.host, depth->pixels.host + depth->desc.lPitch * 72);
        return bytes;
    }

    live_handle_t<dd_surface_t> texture;
};

TEST_F(raster16_scene, every_listed_key_is_found_and_draws_the_generic_pixels)
{
    for (int32_t workers : {1, 3, 7}) {
        const std::vector<uint8_t> members = scene(workers, false);
        for (const auto& worker : renderer().workers)
            EXPECT_TRUE(worker->missing.empty()) << std::hex << worker->missing.begin()->first;
        EXPECT_TRUE(members == scene(workers, true)) << workers << " workers";
        // The keys drew: the target holds many colours besides the clear's.
        std::set<uint16_t> colors;
        for (size_t at = 0; at + 1 < members.size() / 2; at += 2)
            colors.insert(uint16_t(members[at] | members[at + 1] << 8));
        EXPECT_GT(colors.size(), 500u);
    }
}

TEST_F(raster16_scene, a_viewport_beyond_the_target_leaves_the_guard_columns)
{
    const std::vector<uint8_t> members = scene(3, false, 4000);
    EXPECT_TRUE(members == scene(3, true, 4000));
    for (uint32_t y = 0; y < 2 * 72; ++y)
        for (uint32_t k = 0; k < 8; ++k)
            ASSERT_EQ(members[(192 + 8) * y + 192 + k], 0x5A) << y;
}

TEST_F(raster16_scene, the_unlisted_fog_free_target_selected_directly_is_missing)
{
    const live_handle_t<dd_surface_t> target = make_surface(96, 72, 16);
    const live_handle_t<dd_surface_t> depth = make_surface(96, 72, 16);
    target->zbuffer = depth;
    texture = make_texture(4, 4, [](uint32_t, uint32_t) { return 0xFFFFFFFFu; });
    d3_renderer_t& made = make_renderer(target, 2);
    made.rasterizers = {};
    set_viewport(0, 0, 96, 72);
    made.begin_scene(target, 1);
    made.set_vertex_format(0x1C4);
    select(raster16::unlisted_fog_free_key);
    draw_triangles(0);
    finish_scene();
    for (const auto& worker : made.workers) {
        EXPECT_EQ(worker->key, raster16::unlisted_fog_free_key);
        EXPECT_EQ(worker->missing, (std::map<uint64_t, uint32_t>{{raster16::unlisted_fog_free_key, kind_triangle}}));
    }
}

} // namespace
} // namespace windows_test
