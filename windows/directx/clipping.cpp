// The clippers of a worker. A primitive with every outcode zero, or any
// primitive while clipping is off, reaches its draw function as the queued
// vertices themselves. Otherwise it is cut in homogeneous clip space,
// rebuilt from the screen vertices through the scene's viewport matrix,
// and projected again into scratch vertices of the call. x and y are cut
// at 1.001 times the bound, so the draw functions confine pixels to their
// rectangle; near and far have no margin.

#include "windows/directx/clip_vertex.h"
#include "windows/directx/renderer_thread.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace windows::win3d {

namespace {

constexpr float margin = 1.001f;
constexpr float w_margin = -0.00001f;
// A triangle and one more vertex for each of the 13 planes.
constexpr uint32_t max_polygon = 16;

// Planes in the order they are taken: w, x low, x high, y low, y high,
// near, far, then user planes 0 to 5.
enum plane_t : uint32_t { plane_w, plane_x_low, plane_x_high, plane_y_low, plane_y_high, plane_near, plane_far, plane_user };

struct plane_set_t {
    uint32_t planes[13];
    uint32_t count = 0;
};

// The planes of an outcode mask, the w plane first.
plane_set_t planes_of(uint32_t mask, uint32_t user_enabled)
{
    plane_set_t set;
    static constexpr uint8_t bits[] = {CLIP_W_NONPOSITIVE, CLIP_X_LOW, CLIP_X_HIGH, CLIP_Y_LOW,
                                       CLIP_Y_HIGH,        CLIP_Z_NEAR, CLIP_Z_FAR};
    for (uint32_t plane = plane_w; plane < plane_user; ++plane)
        if (mask & bits[plane])
            set.planes[set.count++] = plane;
    if (mask & CLIP_USER)
        for (uint32_t i = 0; i < 6; ++i)
            if (user_enabled & (1u << i))
                set.planes[set.count++] = plane_user + i;
    return set;
}

float distance(uint32_t plane, const clip_vertex& v, const d3_render_state_t& state, bool triangle)
{
    switch (plane) {
    case plane_w: return triangle ? v.w + w_margin : v.w;
    case plane_x_low: return v.w * margin + v.x;
    case plane_x_high: return v.w * margin - v.x;
    case plane_y_low: return v.w * margin + v.y;
    case plane_y_high: return v.w * margin - v.y;
    case plane_near: return v.z;
    case plane_far: return v.w - v.z;
    default: {
        const float* const p = state.clip_planes[plane - plane_user];
        return ((p[0] * v.x + p[1] * v.y) + p[2] * v.z) + p[3];
    }
    }
}

// One Sutherland–Hodgman step; the size of the output, 0 when an edge
// crosses with equal distances at both ends. Vertices with distances that
// are not numbers can make more crossings than a convex polygon has, so the
// output never grows past its array.
uint32_t clip_polygon(const clip_vertex* source, uint32_t size, clip_vertex* out, uint32_t plane,
                      const d3_render_state_t& state)
{
    if (size == 0)
        return 0;
    uint32_t made = 0;
    const clip_vertex* previous = &source[size - 1];
    float previous_distance = distance(plane, *previous, state, true);
    for (uint32_t i = 0; i < size; ++i) {
        const clip_vertex& current = source[i];
        const float current_distance = distance(plane, current, state, true);
        if ((previous_distance < 0) != (current_distance < 0)) {
            const float difference = current_distance - previous_distance;
            if (difference == 0)
                return 0;
            if (made < max_polygon)
                lerp_clip_vertex(out[made++], *previous, current, std::fabs(previous_distance / difference));
        }
        if (current_distance >= 0 && made < max_polygon)
            out[made++] = current;
        previous = &current;
        previous_distance = current_distance;
    }
    return made;
}

} // namespace

void d3_renderer_thread_t::clip_point(uint32_t vertex)
{
    ++points;
    const float* const in = vertex_at(vertex);
    if (state.render_state[rs_clipping] != 0) {
        const float rhw = in[3];
        const float w = 1.0f / rhw;
        if (w <= 0)
            return;
        const float x = (in[0] - state.offset_x()) / (rhw * state.scale_x());
        const float y = (in[1] - state.offset_y()) / (rhw * state.scale_y());
        const float z = (in[2] - state.offset_z()) / (rhw * state.scale_z());
        if (x < -w || x > w || y < -w || y > w || z < 0 || z > w)
            return;
    }
    // The draw functions read no more than the first eight words.
    float corners[4][rebuilt_vertex_words] = {};
    const uint32_t words = std::min(state.vertex_size, rebuilt_vertex_words);
    static constexpr float offsets[4][2] = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};
    for (int i = 0; i < 4; ++i) {
        std::memcpy(corners[i], in, 4 * words);
        corners[i][0] = in[0] + offsets[i][0];
        corners[i][1] = in[1] + offsets[i][1];
    }
    if (!point_fn)
        return;
    point_fn(*this, corners[0], corners[1], corners[2]);
    point_fn(*this, corners[0], corners[2], corners[3]);
}

void d3_renderer_thread_t::clip_line(uint32_t first, uint32_t second)
{
    ++lines;
    const uint8_t flags_a = clip_flags_of(first);
    const uint8_t flags_b = clip_flags_of(second);
    if (state.render_state[rs_clipping] == 0 || (flags_a | flags_b) == 0) {
        if (line_fn)
            line_fn(*this, vertex_at(first), vertex_at(second));
        return;
    }
    if (flags_a & flags_b & 0x7F)
        return;
    clip_vertex a, b;
    to_clip_vertex(a, vertex_at(first), state);
    to_clip_vertex(b, vertex_at(second), state);
    const plane_set_t set = planes_of(flags_a | flags_b, state.render_state[rs_clipplaneenable]);
    for (uint32_t i = 0; i < set.count; ++i) {
        const float distance_a = distance(set.planes[i], a, state, false);
        const float distance_b = distance(set.planes[i], b, state, false);
        if (distance_a < 0 && distance_b < 0)
            return;
        if (distance_a >= 0 && distance_b >= 0)
            continue;
        const float difference = distance_a - distance_b;
        if (difference == 0)
            return;
        const float t = std::fabs(distance_b / difference);
        lerp_clip_vertex(distance_a < 0 ? a : b, b, a, t);
    }
    float out[2][rebuilt_vertex_words];
    to_screen_vertex(a, out[0], state);
    to_screen_vertex(b, out[1], state);
    if (line_fn)
        line_fn(*this, out[0], out[1]);
}

void d3_renderer_thread_t::clip_triangle(uint32_t first, uint32_t second, uint32_t third)
{
    ++triangles;
    const uint8_t flags[3] = {clip_flags_of(first), clip_flags_of(second), clip_flags_of(third)};
    uint32_t mask = flags[0] | flags[1] | flags[2];
    if (state.render_state[rs_clipping] == 0 || mask == 0) {
        if (triangle_fn)
            triangle_fn(*this, vertex_at(first), vertex_at(second), vertex_at(third));
        ++triangles_drawn;
        return;
    }
    clip_vertex polygons[2][max_polygon];
    to_clip_vertex(polygons[0][0], vertex_at(first), state);
    to_clip_vertex(polygons[0][1], vertex_at(second), state);
    to_clip_vertex(polygons[0][2], vertex_at(third), state);
    uint32_t size = 3;
    uint32_t source = 0;
    // Past w ≤ 0 the outcodes say nothing: every plane is tested.
    if (mask & CLIP_W_NONPOSITIVE) {
        size = clip_polygon(polygons[0], size, polygons[1], plane_w, state);
        source = 1;
        mask = 0xFF & ~CLIP_W_NONPOSITIVE;
    }
    const plane_set_t set = planes_of(mask, state.render_state[rs_clipplaneenable]);
    for (uint32_t i = 0; i < set.count && size != 0; ++i) {
        size = clip_polygon(polygons[source], size, polygons[source ^ 1], set.planes[i], state);
        source ^= 1;
    }
    if (size == 0)
        return;
    float out[max_polygon][rebuilt_vertex_words];
    for (uint32_t i = 0; i < size; ++i)
        to_screen_vertex(polygons[source][i], out[i], state);
    if (size < 3)
        return;
    if (triangle_fn)
        for (uint32_t i = 1; i + 1 < size; ++i)
            triangle_fn(*this, out[0], out[i], out[i + 1]);
    triangles_drawn += size - 2;
}

} // namespace windows::win3d
