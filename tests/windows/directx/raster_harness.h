#pragma once

// The differential harness of the rasterisers. For a key and a primitive,
// every worker i of n draws once through the generic draw function with
// the worker's `key` set to the key, into one copy of a target and z
// buffer, and once through a candidate draw function into another. Both
// copies, guard bands included, must be equal byte for byte, and the
// drawing of n workers must equal that of one. Primitives come from a
// seeded generator that favours the cases where rasterisers go wrong:
// sub-pixel, degenerate and sliver triangles, huge and non-finite
// coordinates, primitives cut by every edge of the clip rectangle, equal
// colours, fog straddling its start, rhw 0 or negative, depths outside
// 0..1, every cull mode, alpha references of 0, 80h and 1FFh, and texture
// coordinates far outside 0..1. A mismatch prints the seed, the key and the
// vertices, and writes both images and their difference as PNG files.

#include "tests/windows/directx/raster_fixture.h"

#include "lib/bitmap.h"
#include "lib/png_streamer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <string_view>

namespace windows_test {

using windows::win3d::line_fn_t;
using windows::win3d::triangle_fn_t;

// About 2,000 primitives per key in release, fewer under the sanitizers.
#if __has_feature(address_sanitizer)
inline constexpr uint32_t harness_primitives = 200;
#else
inline constexpr uint32_t harness_primitives = 2000;
#endif

// A primitive of the generator: two vertices for a line, three for a
// triangle, with the state values that are no part of the key.
struct harness_primitive_t {
    std::vector<tl_vertex_t> vertices;
    uint32_t cull = 1;
    uint32_t alpha_ref = 0;
    float fog_start = 0, fog_end = 1;
    uint32_t texture = 0;
};

class raster_harness_t : public raster_fixture_t {
public:
    static constexpr uint32_t width = 96, height = 72, guard_rows = 4, guard_bytes = 64;

    void SetUp() override
    {
        raster_fixture_t::SetUp();
        std::mt19937 random(1);
        const uint32_t sizes[][2] = {{1, 1}, {48, 40}, {64, 64}, {256, 256}};
        for (const auto& size : sizes)
            textures.push_back(make_texture(size[0], size[1], [&](uint32_t, uint32_t) { return uint32_t(random()); }));
    }

    // Draws `primitive` with `key` through the generic function and through
    // `candidate` (a triangle or line function of pixel type T) for 1 to 7
    // workers; false, after the report, on the first difference.
    template <typename T, typename F>
    bool compare(uint64_t key, F candidate, const harness_primitive_t& primitive, uint32_t seed)
    {
        std::vector<uint8_t> single;
        for (uint32_t workers = 1; workers <= 7; ++workers) {
            const auto generic = draw<T>(workers, key, generic_function<T, F>(), primitive, seed);
            const auto tried = draw<T>(workers, key, candidate, primitive, seed);
            if (generic != tried)
                return report<T>(key, primitive, seed, workers, generic, tried, "candidate");
            if (workers == 1)
                single = generic;
            else if (generic != single)
                return report<T>(key, primitive, seed, workers, single, generic, "worker count");
        }
        return true;
    }

    // `count` generated primitives of a kind for a key, each drawn by 1 to 7
    // workers; the drawings of one worker are kept as hashes.
    template <typename T, typename F>
    void check_key(uint64_t key, F candidate, uint32_t seed, uint32_t count = harness_primitives)
    {
        std::mt19937 random(seed ^ uint32_t(key) ^ uint32_t(key >> 32));
        std::vector<uint32_t> seeds(count);
        for (uint32_t& primitive_seed : seeds)
            primitive_seed = uint32_t(random());
        std::vector<size_t> single(count);
        const uint32_t corners = std::is_same_v<F, line_fn_t> ? 2 : 3;
        for (uint32_t workers = 1; workers <= 7; ++workers)
            for (uint32_t n = 0; n < count; ++n) {
                const harness_primitive_t primitive = generate(seeds[n], corners);
                const auto generic = draw<T>(workers, key, generic_function<T, F>(), primitive, seeds[n]);
                const auto tried = draw<T>(workers, key, candidate, primitive, seeds[n]);
                ASSERT_TRUE(generic == tried ||
                            report<T>(key, primitive, seeds[n], workers, generic, tried, "candidate"));
                const size_t hash = std::hash<std::string_view>()(
                    std::string_view(reinterpret_cast<const char*>(generic.data()), generic.size()));
                if (workers == 1) {
                    single[n] = hash;
                } else if (hash != single[n]) {
                    const auto one = draw<T>(1, key, generic_function<T, F>(), primitive, seeds[n]);
                    ASSERT_TRUE(report<T>(key, primitive, seeds[n], workers, one, generic, "worker count"));
                }
            }
    }

    // A primitive of `corners` vertices from one seed.
    harness_primitive_t generate(uint32_t seed, uint32_t corners)
    {
        std::mt19937 random(seed);
        const auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(random); };
        const auto pick = [&](uint32_t n) { return uint32_t(random() % n); };
        harness_primitive_t primitive;
        primitive.cull = pick(5);
        const uint32_t refs[] = {0, 0x80, 0x1FF};
        primitive.alpha_ref = refs[pick(3)];
        primitive.texture = pick(uint32_t(textures.size()));
        const uint32_t shape = pick(8);
        const float special[] = {NAN, INFINITY, -INFINITY, 1e30f, -1e30f, 1e9f};
        const float cx = uniform(0, width), cy = uniform(0, height);
        const float extent = shape == 1 ? 0.7f : shape == 2 ? 300.0f : 40.0f;
        const uint32_t color = uint32_t(random());
        float max_w = 0;
        for (uint32_t k = 0; k < corners; ++k) {
            float x = cx + uniform(-extent, extent), y = cy + uniform(-extent, extent);
            if (shape == 3 && k == 2) {
                // A degenerate or sliver triangle along its first edge.
                const tl_vertex_t& a = primitive.vertices[0];
                const tl_vertex_t& b = primitive.vertices[1];
                const float t = uniform(-0.5f, 1.5f);
                x = a.words[0] + t * (b.words[0] - a.words[0]) + uniform(-1e-6f, 1e-6f);
                y = a.words[1] + t * (b.words[1] - a.words[1]);
            }
            if (shape == 4 && pick(3) == 0)
                (pick(2) ? x : y) = special[pick(6)];
            if (shape == 5)
                // Cut by the edges of the clip rectangle.
                (pick(2) ? x : y) = pick(2) ? uniform(-8, 8) : uniform(width - 8.0f, width + 8.0f);
            const float z = shape == 6 ? uniform(-1.5f, 2.5f) : uniform(0, 1);
            float rhw = uniform(0.01f, 1.0f);
            if (shape == 6)
                rhw = pick(2) ? 0.0f : -uniform(0, 1);
            max_w = std::max(max_w, 1.0f / rhw);
            uint32_t diffuse = uint32_t(random());
            if (shape == 7)
                diffuse = pick(2) ? color : (color & 0xFFFFFF) | uint32_t(random()) << 24;
            const float range = pick(4) == 0 ? 40.0f : 1.0f;
            primitive.vertices.emplace_back(x, y, z, rhw, diffuse, uniform(-range, range), uniform(-range, range));
        }
        primitive.fog_start = pick(4) == 0 ? max_w : uniform(0, max_w + 1);
        primitive.fog_end = primitive.fog_start + (pick(5) == 0 ? -uniform(0, 4) : uniform(0, 40));
        if (reshape)
            reshape(primitive);
        return primitive;
    }

    // Scene mode: the registries of every worker reduced to their generic
    // functions, so that a scene drawn with full maps can be compared with
    // the same scene drawn by key 0 alone.
    static void reduce_to_generic(d3_renderer_t& renderer)
    {
        for (const auto& worker : renderer.workers) {
            const auto keep_generic = [](auto& map) {
                std::erase_if(map, [](const auto& entry) { return entry.first != 0; });
            };
            keep_generic(worker->registry.line_map16);
            keep_generic(worker->registry.line_map32);
            keep_generic(worker->registry.triangle_map16);
            keep_generic(worker->registry.triangle_map32);
        }
    }

    std::vector<live_handle_t<dd_surface_t>> textures;
    // Drawings that changed the target, so that a test can tell that its
    // primitives drew something.
    uint64_t changed = 0;
    // Applied to every generated primitive, where a test narrows the
    // generator to one family.
    std::function<void(harness_primitive_t&)> reshape;

private:
    // The planes every drawing refills: the target of each pixel type and
    // the z buffer, each `guard_rows` rows longer than the workers see.
    live_handle_t<dd_surface_t> target16, target32, depth;

    template <typename T, typename F>
    static F generic_function()
    {
        if constexpr (std::is_same_v<F, line_fn_t>)
            return &windows::win3d::draw_line<T, 0>;
        else
            return &windows::win3d::draw_triangle<T, 0>;
    }

    // Random prior contents, the same for both copies of one comparison: a
    // window of one random block, chosen by the seed.
    void fill(const live_handle_t<dd_surface_t>& surface, uint32_t seed)
    {
        const size_t bytes = size_t(surface->desc.lPitch) * (height + guard_rows);
        if (prior.size() < 2 * bytes) {
            std::mt19937 random(5);
            prior.resize(2 * bytes);
            for (uint8_t& byte : prior)
                byte = uint8_t(random());
        }
        std::memcpy(surface->pixels.host, prior.data() + seed % bytes, bytes);
    }
    std::vector<uint8_t> prior;

    // Both planes of one drawing, guard bands included, as one byte run.
    template <typename T, typename F>
    std::vector<uint8_t> draw(uint32_t workers, uint64_t key, F function, const harness_primitive_t& primitive,
                              uint32_t seed)
    {
        live_handle_t<dd_surface_t>& target = sizeof(T) == 2 ? target16 : target32;
        if (!target.object()) {
            target = make_surface(width, height + guard_rows, 8 * sizeof(T), guard_bytes);
            target->desc.dwHeight = height;
        }
        if (!depth.object()) {
            depth = make_surface(width, height + guard_rows, 16, guard_bytes);
            depth->desc.dwHeight = height;
        }
        fill(target, seed);
        fill(depth, seed + 1);
        if (!process().renderer || process().renderer->workers.size() != workers) {
            process().destroy_renderer();
            make_renderer(target, int32_t(workers));
        }
        for (const auto& worker : renderer().workers) {
            worker->target = target.object();
            worker->zbuffer = depth.object();
            worker->state = plain_state();
            worker->state.set_vertex_format(uint32_t(key >> 32) & 0xFFF);
            worker->state.render_state[windows::win3d::rs_cullmode] = primitive.cull;
            worker->state.render_state[windows::win3d::rs_alpharef] = primitive.alpha_ref;
            worker->state.render_state[windows::win3d::rs_fogcolor] = 0x00A0B0C0;
            std::memcpy(&worker->state.render_state[windows::win3d::rs_fogtablestart], &primitive.fog_start, 4);
            std::memcpy(&worker->state.render_state[windows::win3d::rs_fogtableend], &primitive.fog_end, 4);
            worker->state.texture = textures[primitive.texture].object();
            worker->clip_rect = {2, 3, int32_t(width) - 5, int32_t(height) - 2};
            worker->key = key;
            const std::vector<tl_vertex_t>& v = primitive.vertices;
            if constexpr (std::is_same_v<F, line_fn_t>)
                function(*worker, v[0], v[1]);
            else
                function(*worker, v[0], v[1], v[2]);
        }
        const size_t target_bytes = size_t(target->desc.lPitch) * (height + guard_rows);
        if (std::memcmp(target->pixels.host, prior.data() + seed % target_bytes, target_bytes) != 0)
            ++changed;
        std::vector<uint8_t> bytes(target->pixels.host,
                                   target->pixels.host + size_t(target->desc.lPitch) * (height + guard_rows));
        bytes.insert(bytes.end(), depth->pixels.host,
                     depth->pixels.host + size_t(depth->desc.lPitch) * (height + guard_rows));
        return bytes;
    }

    template <typename T>
    bool report(uint64_t key, const harness_primitive_t& primitive, uint32_t seed, uint32_t workers,
                const std::vector<uint8_t>& expected, const std::vector<uint8_t>& actual, const char* what)
    {
        std::fprintf(stderr, "Mismatch (%s) with %u workers: seed %u, key %llX, cull %u, alpharef %Xh, fog %g..%g\n",
                     what, workers, seed, static_cast<unsigned long long>(key), primitive.cull, primitive.alpha_ref,
                     double(primitive.fog_start), double(primitive.fog_end));
        for (const tl_vertex_t& v : primitive.vertices) {
            uint32_t color;
            std::memcpy(&color, &v.words[4], 4);
            std::fprintf(stderr, "  (%.9g, %.9g) z %.9g rhw %.9g color %08X uv %.9g %.9g\n", double(v.words[0]),
                         double(v.words[1]), double(v.words[2]), double(v.words[3]), color, double(v.words[6]),
                         double(v.words[7]));
        }
        const uint32_t pitch = width * sizeof(T) + guard_bytes, rows = height + guard_rows;
        const auto image = [&](const std::vector<uint8_t>& bytes, const std::vector<uint8_t>* other) {
            zul::argb_bitmap_t picture(pitch / sizeof(T), rows);
            for (uint32_t y = 0; y < rows; ++y)
                for (uint32_t x = 0; x < pitch / sizeof(T); ++x) {
                    uint32_t pixel = 0;
                    std::memcpy(&pixel, bytes.data() + size_t(pitch) * y + x * sizeof(T), sizeof(T));
                    if (other) {
                        uint32_t second = 0;
                        std::memcpy(&second, other->data() + size_t(pitch) * y + x * sizeof(T), sizeof(T));
                        pixel = pixel == second ? 0xFF000000 : 0xFFFFFFFF;
                    } else if (sizeof(T) == 2) {
                        pixel = 0xFF000000 | (pixel & 0xF800) << 8 | (pixel & 0x07E0) << 5 | (pixel & 0x1F) << 3;
                    } else {
                        pixel |= 0xFF000000;
                    }
                    picture.row(y)[x] = pixel;
                }
            return picture;
        };
        const std::filesystem::path folder = std::filesystem::temp_directory_path();
        const std::string stem = "raster_" + std::to_string(seed) + "_";
        zul::png_streamer_t((folder / (stem + "expected.png")).c_str(), image(expected, nullptr));
        zul::png_streamer_t((folder / (stem + "actual.png")).c_str(), image(actual, nullptr));
        zul::png_streamer_t((folder / (stem + "difference.png")).c_str(), image(expected, &actual));
        std::fprintf(stderr, "  images: %s\n", (folder / (stem + "*.png")).c_str());
        return false;
    }
};

} // namespace windows_test
