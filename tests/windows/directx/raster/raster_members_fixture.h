#pragma once

// Checks every member of a pixel type's maps shares: on bad input and
// without a z buffer, each draws what the generic function draws for its
// key.

#include "tests/windows/directx/raster_harness.h"

#include <map>

namespace windows_test {

struct raster_members_fixture_t : raster_harness_t {
    // Vertices of every kind of value over a texture without texels: each
    // member draws what the generic function draws, which keeps every
    // write inside the clip rectangle. Each value meets another at every
    // vertex, once over each texture.
    template <typename T>
    void expect_generic_on_bad_input(const std::map<uint64_t, triangle_fn_t>& triangles,
                                     const std::map<uint64_t, line_fn_t>& lines)
    {
        textures.push_back(empty_texture());
        const uint32_t empty = uint32_t(textures.size() - 1);
        const float values[] = {NAN, INFINITY, -INFINITY, 1e30f, -1e30f, 0.0f, -3.0f, 40.0f};
        const auto each_primitive = [&](uint64_t key, auto function, uint32_t corners) {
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
                ASSERT_TRUE(compare<T>(key, function, primitive, n)) << std::hex << key;
            }
        };
        for (const auto& [key, function] : triangles)
            each_primitive(key, function, 3);
        for (const auto& [key, function] : lines)
            each_primitive(key, function, 2);
    }

    // The harness always binds a z buffer; without one the members that
    // test or write depth continue in their depth-free frames, as the
    // generic function drops the depth fields.
    template <typename T>
    void expect_generic_without_a_z_buffer(const std::map<uint64_t, triangle_fn_t>& triangles,
                                           const std::map<uint64_t, line_fn_t>& lines)
    {
        using namespace windows::win3d;
        live_handle_t<dd_surface_t> target = make_surface(32, 24, 8 * sizeof(T));
        make_renderer(target);
        d3_renderer_thread_t& worker = *renderer().workers[0];
        worker.target = target.object();
        worker.zbuffer = nullptr;
        worker.clip_rect = {0, 0, 32, 24};
        const live_handle_t<dd_surface_t> texture =
            make_texture(16, 8, [](uint32_t u, uint32_t v) { return 0xC0000000 | u * 0x10 << 16 | v * 0x20; });
        const tl_vertex_t v[3] = {tl_vertex_t(1.5f, 0.5f, 0.25f, 1, 0x80FF8040, 0, 0),
                                  tl_vertex_t(30.0f, 4.5f, 0.75f, 1, 0x20104080, 3, 0),
                                  tl_vertex_t(6.5f, 22.0f, 0.5f, 1, 0xFF00FF00, 0, 2)};
        const size_t bytes = size_t(target->desc.lPitch) * 24;
        const auto same = [&](uint64_t key, const auto& generic, const auto& specialised) {
            if (key == 0)
                return;
            worker.state = plain_state();
            worker.state.set_vertex_format(uint32_t(key >> 32) & 0xFFF);
            worker.state.texture = texture.object();
            worker.key = key;
            std::memset(target->pixels.host, 0x5A, bytes);
            generic();
            const std::vector<uint8_t> expected(target->pixels.host, target->pixels.host + bytes);
            std::memset(target->pixels.host, 0x5A, bytes);
            specialised();
            EXPECT_TRUE(std::equal(expected.begin(), expected.end(), target->pixels.host)) << std::hex << key;
            EXPECT_FALSE(std::all_of(expected.begin(), expected.end(), [](uint8_t b) { return b == 0x5A; }))
                << std::hex << key;
        };
        for (const auto& entry : triangles)
            same(entry.first, [&] { draw_triangle<T, 0>(worker, v[0], v[1], v[2]); },
                 [&] { entry.second(worker, v[0], v[1], v[2]); });
        for (const auto& entry : lines)
            same(entry.first, [&] { draw_line<T, 0>(worker, v[0], v[1]); }, [&] { entry.second(worker, v[0], v[1]); });
    }
};

} // namespace windows_test
