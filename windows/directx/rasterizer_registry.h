#pragma once

// A worker's rasteriser registry: per primitive kind and target depth, the
// draw function of each rasteriser key. Key 0 holds the generic function,
// which draws any key; the specialised instances add their own keys, and a
// key without one is entered with the generic function when first met.

#include <cstdint>
#include <map>

namespace windows::win3d {

class d3_renderer_thread_t;

// The draw functions of the three primitive kinds; a point is drawn as two
// triangles. The vertices are screen vertices of the worker's format,
// valid during the call only.
using line_fn_t = void (*)(d3_renderer_thread_t& worker, const float* a, const float* b);
using triangle_fn_t = void (*)(d3_renderer_thread_t& worker, const float* a, const float* b, const float* c);

struct rasterizer_registry_t {
    rasterizer_registry_t();

    std::map<uint64_t, line_fn_t> line_map16;
    std::map<uint64_t, line_fn_t> line_map32;
    std::map<uint64_t, triangle_fn_t> triangle_map16;
    std::map<uint64_t, triangle_fn_t> triangle_map32;
};

} // namespace windows::win3d
