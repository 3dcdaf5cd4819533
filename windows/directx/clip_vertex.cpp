/*
 * Takes queued screen vertices back to clip space, blends two such records at a cut, and projects
 * the results to screen again. Both conversions use the same scales, offsets and vertex format
 * from the state, so the state must not change between them.
 */
#include "windows/directx/clip_vertex.h"

#include <cstring>

namespace windows::win3d {

namespace {

// Both colours put the pair at word 6, neither at word 4.
uint32_t texture_word(uint32_t fvf) { return 4 + (fvf & fvf_diffuse ? 1 : 0) + (fvf & fvf_specular ? 1 : 0); }

} // namespace

void to_clip_vertex(clip_vertex& out, const float* in, const d3_render_state_t& state)
{
    const float rhw = in[3];
    out.w = 1.0f / rhw;
    // The inverse of to_screen_vertex: with offset and scale 320 and rhw 0.5, screen x 480 gives
    // (480 - 320) / 160 = 1, with w = 2.
    out.x = (in[0] - state.offset_x()) / (rhw * state.scale_x());
    out.y = (in[1] - state.offset_y()) / (rhw * state.scale_y());
    out.z = (in[2] - state.offset_z()) / (rhw * state.scale_z());
    if (state.fvf & fvf_diffuse) {
        uint32_t color;
        std::memcpy(&color, in + 4, 4);
        out.a = float(color >> 24);
        out.r = float((color >> 16) & 0xFF);
        out.g = float((color >> 8) & 0xFF);
        out.b = float(color & 0xFF);
    } else {
        out.a = out.r = out.g = out.b = 0;
    }
    if (state.fvf & 0xF00) {
        const uint32_t at = texture_word(state.fvf);
        out.u = in[at];
        out.v = in[at + 1];
    } else {
        out.u = out.v = 0;
    }
}

void to_screen_vertex(const clip_vertex& in, float* out, const d3_render_state_t& state)
{
    const float rhw = 1.0f / in.w;
    out[0] = (state.scale_x() * rhw) * in.x + state.offset_x();
    out[1] = (state.scale_y() * rhw) * in.y + state.offset_y();
    out[2] = (rhw * state.scale_z()) * in.z + state.offset_z();
    out[3] = rhw;
    uint32_t at = 4;
    if (state.fvf & fvf_diffuse) {
        const uint32_t color = uint32_t(truncate_to_int(in.b) & 0xFF) | uint32_t(truncate_to_int(in.g) & 0xFF) << 8 |
                               uint32_t(truncate_to_int(in.r) & 0xFF) << 16 |
                               uint32_t(truncate_to_int(in.a) & 0xFF) << 24;
        std::memcpy(out + at++, &color, 4);
    }
    // The clip record carries no specular, but its word must still be filled so that the texture
    // pair lands where the format expects it.
    if (state.fvf & fvf_specular) {
        const uint32_t none = 0;
        std::memcpy(out + at++, &none, 4);
    }
    if (state.fvf & 0xF00) {
        out[at] = in.u;
        out[at + 1] = in.v;
    }
}

void lerp_clip_vertex(clip_vertex& out, const clip_vertex& a, const clip_vertex& b, float t)
{
    const float* const from = &a.x;
    const float* const to = &b.x;
    float* const result = &out.x;
    // The ten floats from x to v are walked as one array, so the count must follow the struct.
    // Each element is read before it is written, so out may be a or b, as clip_line needs.
    for (int i = 0; i < 10; ++i)
        result[i] = (to[i] - from[i]) * t + from[i];
}

} // namespace windows::win3d
