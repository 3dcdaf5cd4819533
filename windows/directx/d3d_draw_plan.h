#pragma once

// How a D3DPRIMITIVETYPE and a vertex or index count become one of the
// renderer's primitive writers, and the triangle list a strip becomes.
//
// A count below the primitive's minimum draws nothing rather than wrapping
// into a huge count. Strips have no command of their own: a strip of n
// vertices goes as n - 2 listed triangles, (k, k+1, k+2) for even k and
// (k, k+2, k+1) for odd k, Direct3D's order, which keeps every triangle's
// winding and its first vertex (the flat-shading colour).

#include <cstdint>

namespace windows::win3d {

enum class draw_kind_t : uint8_t {
    points,
    lines,
    line_strip,
    triangles,
    triangle_strip,
    triangle_fan,
    unsupported,
};

struct draw_plan_t {
    draw_kind_t kind;
    // 0 when the count holds no whole primitive.
    uint32_t primitives;
};

// The command count field holds 16 bits: more indices are refused.
inline constexpr uint32_t max_draw_indices = 0xFFFF;

draw_plan_t plan_draw(uint32_t primitive_type, uint32_t count);

// Writes the 3 × `triangles` indices of a strip into `out`: over `indices`
// when given, else over the slots 0, 1, 2, ...
void expand_strip(uint32_t triangles, const uint16_t* indices, uint16_t* out);

// Whether a call draws its vertices in order or through an index list.
enum class draw_order_t : uint8_t {
    consecutive,
    indexed,
};

} // namespace windows::win3d
