#pragma once

// A scene through the queue and real workers that selects each key of a
// list in turn, for the specialised rasterisers of either pixel type: the
// render and stage states that pack to a key, primitives that reach the
// flat-colour partners and both sides of the fog start, and the scene's
// bytes drawn with full maps or with the generic functions alone.

#include "tests/windows/directx/raster_harness.h"

#include <set>
#include <span>

namespace windows_test {

struct raster_scene_fixture_t : raster_harness_t {
    // The render and stage states that pack to `key` on a version-7 device
    // drawing into a target with a z buffer.
    void select(uint64_t key)
    {
        using namespace windows::win3d;
        d3_renderer_t& r = renderer();
        const raster_key_t f(key);
        format = f.vertex_format;
        r.set_vertex_format(format);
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
        // Alpha modulated, from the texture alone, or from the diffuse
        // colour alone (the second argument, the current colour).
        r.set_stage_state(0, tss_alphaop, f.alpha_class == 3 ? 2 : f.alpha_class == 2 ? 3 : 4);
    }
    // A vertex in the words of the selected format.
    void vertex(uint32_t index, float x, float y, float z, uint32_t color, float u, float v)
    {
        const windows::win3d::vertex_layout_t layout(format);
        const tl_vertex_t made(x, y, z, 1.0f / (1.0f + z), color, u, v);
        float words[8];
        std::memcpy(words, made.words, sizeof words);
        words[layout.texture_word] = u;
        words[layout.texture_word + 1] = v;
        renderer().add_vertex(index, words, 255);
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

    // A target of `bits` per pixel with a z buffer, guard columns of 5Ah
    // on both, and a renderer of `workers` workers drawing into them.
    d3_renderer_t& open_scene(uint32_t bits, int32_t workers, bool generic_only, uint32_t viewport = 0)
    {
        using namespace windows::win3d;
        target = make_surface(96, 72, bits, 8, 0x5A);
        depth = make_surface(96, 72, 16, 8, 0x5A);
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
        made.set_render_state(rs_cullmode, 1);
        made.set_render_state(rs_alpharef, 0x40);
        made.set_render_state(rs_fogcolor, 0x00C0D0E0);
        const float fog_start = 1.3f, fog_end = 1.9f;
        uint32_t word;
        std::memcpy(&word, &fog_start, 4);
        made.set_render_state(rs_fogtablestart, word);
        std::memcpy(&word, &fog_end, 4);
        made.set_render_state(rs_fogtableend, word);
        return made;
    }

    // The scene with every key of both lists; the target's and z buffer's
    // bytes, guard columns included. `viewport` reaches past the target
    // when set.
    std::vector<uint8_t> scene(uint32_t bits, std::span<const uint64_t> triangle_keys,
                               std::span<const uint64_t> line_keys, int32_t workers, bool generic_only,
                               uint32_t viewport = 0)
    {
        d3_renderer_t& made = open_scene(bits, workers, generic_only, viewport);
        made.clear_target(0xFF204060);
        made.clear_zbuffer(0x3F400000);
        uint32_t step = 0;
        for (uint64_t key : triangle_keys) {
            select(key);
            draw_triangles(step++);
        }
        step = 0;
        for (uint64_t key : line_keys) {
            select(key);
            draw_lines(step++);
        }
        finish_scene();
        std::vector<uint8_t> bytes(target->pixels.host, target->pixels.host + target->desc.lPitch * 72);
        bytes.insert(bytes.end(), depth->pixels.host, depth->pixels.host + depth->desc.lPitch * 72);
        return bytes;
    }

    // With 1, 3 and 7 workers: no key is reported missing, the pixels
    // equal the generic functions', and the keys drew: the target holds
    // many colours besides the clear's.
    void expect_every_key_found_and_generic(uint32_t bits, std::span<const uint64_t> triangle_keys,
                                            std::span<const uint64_t> line_keys)
    {
        for (int32_t workers : {1, 3, 7}) {
            const std::vector<uint8_t> members = scene(bits, triangle_keys, line_keys, workers, false);
            for (const auto& worker : renderer().workers)
                EXPECT_TRUE(worker->missing.empty()) << std::hex << worker->missing.begin()->first;
            EXPECT_TRUE(members == scene(bits, triangle_keys, line_keys, workers, true)) << workers << " workers";
            std::set<uint32_t> colors;
            const size_t size = bits / 8, end = size_t(target->desc.lPitch) * 72;
            for (size_t at = 0; at + size <= end; at += size) {
                uint32_t color = 0;
                std::memcpy(&color, members.data() + at, size);
                colors.insert(color);
            }
            EXPECT_GT(colors.size(), 500u) << workers << " workers";
        }
    }

    // A viewport far beyond the target: the same pixels as the generic
    // functions, and the guard columns of the target and z buffer intact.
    void expect_guard_columns_kept(uint32_t bits, std::span<const uint64_t> triangle_keys,
                                   std::span<const uint64_t> line_keys)
    {
        const std::vector<uint8_t> members = scene(bits, triangle_keys, line_keys, 3, false, 4000);
        EXPECT_TRUE(members == scene(bits, triangle_keys, line_keys, 3, true, 4000));
        const size_t target_row = 96 * bits / 8, depth_row = 96 * 2;
        for (uint32_t y = 0; y < 72; ++y)
            for (uint32_t k = 0; k < 8; ++k) {
                ASSERT_EQ(members[(target_row + 8) * y + target_row + k], 0x5A) << y;
                ASSERT_EQ(members[(target_row + 8) * 72 + (depth_row + 8) * y + depth_row + k], 0x5A) << y;
            }
    }

    // The fog-free target without a map entry, selected directly, is drawn
    // by the generic function and recorded missing with the kind `code`.
    void expect_unlisted_missing(uint32_t bits, uint64_t key, uint32_t code)
    {
        d3_renderer_t& made = open_scene(bits, 2, false);
        select(key);
        draw_triangles(0);
        finish_scene();
        for (const auto& worker : made.workers) {
            EXPECT_EQ(worker->key, key);
            EXPECT_EQ(worker->missing, (std::map<uint64_t, uint32_t>{{key, code}}));
        }
    }

    live_handle_t<dd_surface_t> target, depth, texture;
    uint32_t format = 0x1C4;
};

} // namespace windows_test
