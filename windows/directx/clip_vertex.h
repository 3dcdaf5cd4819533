#pragma once

// The clip-space record of the clippers and its conversions from and to the
// queued screen vertices, by the worker's queued format and its viewport
// matrix of the scene's start.

#include "windows/directx/render_state.h"

#include <cstdint>

namespace windows::win3d {

// Position in clip space, the diffuse channels as floats 0..255 and the
// first texture pair; specular has no place here.
struct clip_vertex {
    float x, y, z, w;
    float a, r, g, b;
    float u, v;
};

// Words of a rebuilt vertex at most: position, diffuse, specular, one pair.
inline constexpr uint32_t rebuilt_vertex_words = 8;

void to_clip_vertex(clip_vertex& out, const float* in, const d3_render_state_t& state);
// Writes 4 + diffuse + specular words, and 2 more with texture sets.
void to_screen_vertex(const clip_vertex& in, float* out, const d3_render_state_t& state);
// out = (b - a)·t + a on every float.
void lerp_clip_vertex(clip_vertex& out, const clip_vertex& a, const clip_vertex& b, float t);

} // namespace windows::win3d
