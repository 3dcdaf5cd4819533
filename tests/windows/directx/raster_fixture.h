#pragma once

// Host-memory targets for the rasterisers: a render target and a z buffer
// of either pixel type inside guard bands, a state block, textures with
// known texels, and vertices of the transformed, lit format 1C4h.

#include "tests/windows/directx/renderer_fixture.h"

#include "windows/directx/draw_functions.h"

#include <cstring>
#include <vector>

namespace windows_test {

using windows::win3d::d3_render_state_t;
using windows::win3d::raster_target_t;

// sx, sy, sz, rhw, diffuse, specular, tu, tv.
struct tl_vertex_t {
    float words[8];

    tl_vertex_t(float x, float y, float z = 0.5f, float rhw = 1.0f, uint32_t color = 0xFFFFFFFF, float u = 0,
                float v = 0)
        : words{x, y, z, rhw, 0, 0, u, v}
    {
        std::memcpy(&words[4], &color, 4);
    }
    operator const float*() const { return words; }
};

// Pixels of `width` × `height` with `guard` bytes of pattern on every side
// of every row, and `guard` rows of pattern above and below.
class guarded_plane_t {
public:
    static constexpr uint32_t guard = 64;
    static constexpr uint8_t pattern = 0xA5;

    guarded_plane_t(uint32_t plane_width, uint32_t plane_height, uint32_t pixel_bytes)
        : width(plane_width), height(plane_height), pitch(plane_width * pixel_bytes + 2 * guard),
          bytes(size_t(pitch) * (plane_height + 2 * guard), pattern)
    {
        for (uint32_t y = 0; y < height; ++y)
            std::memset(pixel_row(y), 0, width * pixel_bytes);
    }
    uint8_t* pixel_row(uint32_t y) { return bytes.data() + size_t(pitch) * (y + guard) + guard; }
    uint8_t* pixels() { return pixel_row(0); }
    // True while nothing outside the pixels changed.
    bool guards_intact() const
    {
        for (size_t at = 0; at < bytes.size(); ++at) {
            const size_t row = at / pitch, column = at % pitch;
            const bool inside = row >= guard && row < guard + height && column >= guard && column < pitch - guard;
            if (!inside && bytes[at] != pattern)
                return false;
        }
        return true;
    }
    template <typename T>
    T at(uint32_t x, uint32_t y)
    {
        T value;
        std::memcpy(&value, pixel_row(y) + x * sizeof(T), sizeof(T));
        return value;
    }
    template <typename T>
    void fill(T value)
    {
        for (uint32_t y = 0; y < height; ++y)
            for (uint32_t x = 0; x < width; ++x)
                std::memcpy(pixel_row(y) + x * sizeof(T), &value, sizeof(T));
    }

    const uint32_t width, height, pitch;
    std::vector<uint8_t> bytes;
};

template <typename T>
struct canvas_t {
    canvas_t(uint32_t width, uint32_t height) : target(width, height, sizeof(T)), depth(width, height, 2) {}

    // Worker `index` of `count` drawing into the clip rectangle, the whole
    // canvas unless set.
    raster_target_t where(uint32_t index = 0, uint32_t count = 1)
    {
        raster_target_t result;
        result.pixels = target.pixels();
        result.pitch = target.pitch;
        result.depth = depth.pixels();
        result.depth_pitch = depth.pitch;
        result.clip = clip.x1 ? clip : windows::win3d::clip_rect_t{0, 0, int32_t(target.width), int32_t(target.height)};
        result.index = index;
        result.count = count;
        return result;
    }
    // The covered pixels, as the order of rows and columns.
    std::vector<std::pair<int, int>> drawn(T blank = 0)
    {
        std::vector<std::pair<int, int>> result;
        for (uint32_t y = 0; y < target.height; ++y)
            for (uint32_t x = 0; x < target.width; ++x)
                if (target.at<T>(x, y) != blank)
                    result.emplace_back(int(x), int(y));
        return result;
    }
    bool guards_intact() const { return target.guards_intact() && depth.guards_intact(); }

    guarded_plane_t target;
    guarded_plane_t depth;
    windows::win3d::clip_rect_t clip{};
};

struct raster_fixture_t : renderer_fixture_t {
    // The version-7 defaults with format 1C4h, flat shading, no depth
    // test, no culling.
    static d3_render_state_t plain_state()
    {
        d3_render_state_t state;
        state.reset(7);
        state.set_vertex_format(0x1C4);
        state.render_state[windows::win3d::rs_shademode] = 1;
        state.render_state[windows::win3d::rs_cullmode] = 1;
        return state;
    }
    // A texture 0 texels wide and 8 high, as the surfaces may make it.
    live_handle_t<dd_surface_t> empty_texture()
    {
        live_handle_t<dd_surface_t> texture = make_surface(1, 8, 32);
        texture->desc.dwWidth = 0;
        return texture;
    }
    // A texture of `width` × `height` whose texel (u, v) is `texel(u, v)`,
    // its texel cache filled here and so up to date: the surface has no
    // pixel format to decode from.
    template <typename F>
    live_handle_t<dd_surface_t> make_texture(uint32_t width, uint32_t height, F texel)
    {
        live_handle_t<dd_surface_t> texture = make_surface(width, height, 32);
        uint32_t shift = 0;
        while ((1u << shift) < width)
            ++shift;
        texture->texel_shift = shift;
        texture->texels.assign(size_t(height) << shift, 0xDEADBEEF);
        for (uint32_t v = 0; v < height; ++v)
            for (uint32_t u = 0; u < width; ++u)
                texture->texels[(size_t(v) << shift) + u] = texel(u, v);
        texture->texels_dirty = 0;
        return texture;
    }
};

} // namespace windows_test
